/*
 * Parents sprites that share one texture and adds no drawing of its own. Both addChild overrides
 * ask acceptsChild, which compares the child's texture with the batch's at that moment; a later
 * setTexture does not look at the children again. The texture therefore comes before the children,
 * as it does with the two factories.
 */
#include "2d/CCSpriteBatchNode.h"

#include "2d/CCSprite.h"
#include "base/ccLog.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCTexture2D.h"

namespace cocos2d {

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    auto* b = new SpriteBatchNode();
    if (b->initWithFile(fileImage, capacity)) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* tex, ssize_t capacity) {
    auto* b = new SpriteBatchNode();
    if (b->initWithTexture(tex, capacity)) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    if (_texture) _texture->release();
}

bool SpriteBatchNode::initWithTexture(Texture2D* tex, ssize_t capacity) {
    if (!tex) {
        log("SpriteBatchNode::initWithTexture");
        return false;
    }
    // Children are drawn by the renderer's batching; the capacity is only a hint.
    (void)capacity;
    setTexture(tex);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    // An empty name skips the loader and ends in the same log line as a failed load.
    Texture2D* tex = fileImage.empty() ? nullptr : Sprite::textureForFile(fileImage);
    if (!tex) {
        log("SpriteBatchNode::initWithFile %s", fileImage.c_str());
        return false;
    }
    return initWithTexture(tex, capacity);
}

// Holds one reference, given back at the next change or in the destructor. A new texture also
// resets the blend function, so setBlendFunc has to come after it.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _blendFunc = _texture && _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

bool SpriteBatchNode::acceptsChild(Node* child) const {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::addChild only sprites can be children");
        return false;
    }
    if (sprite->getTexture() != _texture) {
        log("SpriteBatchNode::addChild the sprite does not use the batch's texture");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    // Null skips the check and is left to Node::addChild. A refused child is not added, and the
    // caller learns of it only from the log.
    if (child && !acceptsChild(child)) return;
    Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (child && !acceptsChild(child)) return;
    Node::addChild(child, zOrder, name);
}

}  // namespace cocos2d
