/*
 * Keeps one quad in step with the node's size and displayed colour: size and colour changes
 * rewrite its corners or colours at once, and draw just submits it.
 */
#include "2d/CCLayer.h"

#include "base/CCDirector.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"

namespace cocos2d {

LayerColor* LayerColor::create() {
    auto* l = new LayerColor();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool LayerColor::init() {
    // Position then places the bottom-left corner, and a later setAnchorPoint does not shift it.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ZERO);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    _realColor = Color3B::BLACK;
    _realOpacity = 255;
    // The real values were assigned directly, so these calls carry them through updateColor into
    // the quad; a white, opaque parent leaves them unscaled (255 * 255 / 255 = 255).
    updateDisplayedColor(Color3B::WHITE);
    updateDisplayedOpacity(255);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string LayerColor::getDescription() const { return "<LayerColor | Tag = " + std::to_string(_tag) + ">"; }

void LayerColor::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateVertices();
}

void LayerColor::updateVertices() {
    const float w = _contentSize.width, h = _contentSize.height;
    _quad.bl.vertices = Vec3(0, 0, 0);
    _quad.br.vertices = Vec3(w, 0, 0);
    _quad.tl.vertices = Vec3(0, h, 0);
    _quad.tr.vertices = Vec3(w, h, 0);
}

void LayerColor::updateColor() {
    // Opacity goes into alpha alone, with RGB left unmultiplied, to suit the default
    // ALPHA_NON_PREMULTIPLIED blend.
    const Color4B c(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!renderer) return;
    _quadCommand.init(_globalZOrder, nullptr, _glProgram, _blendFunc, &_quad, 1, transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace cocos2d
