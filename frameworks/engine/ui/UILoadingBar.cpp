/*
 * Draws the left part of a bar image by cropping the sprite's texture rectangle to the percentage.
 * loadTexture records the uncropped size and rectangle, and both cropping and scaling work from
 * these.
 */
#include "ui/UILoadingBar.h"

#include <algorithm>

#include "2d/CCSprite.h"

namespace cocos2d {
namespace ui {

LoadingBar::LoadingBar() { _ignoreSize = true; }

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    auto* b = new LoadingBar();
    if (b->init()) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    LoadingBar* b = create();
    if (b) {
        b->loadTexture(textureName);
        b->setPercent(percentage);
    }
    return b;
}

void LoadingBar::initRenderer() {
    _barRenderer = Sprite::create();
    // The anchor pins the left edge, so a smaller crop shortens the bar from the right.
    _barRenderer->setAnchorPoint(Vec2(0, 0.5f));
    addProtectedChild(_barRenderer, -1, -1);
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty() || !_barRenderer) return;
    if (!loadSpriteImage(_barRenderer, texture, texType)) return;
    // Both values must be read before updateBar crops the sprite.
    _barTextureSize = _barRenderer->getContentSize();
    _barFullRect = _barRenderer->getTextureRect();
    updateBar();
    updateContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

void LoadingBar::setPercent(float percent) {
    _percent = std::min(100.0f, std::max(0.0f, percent));
    updateBar();
}

void LoadingBar::updateBar() {
    // Without an image the percentage just waits in _percent until loadTexture calls this.
    if (_barTextureSize.width <= 0 || !_barRenderer) return;
    Rect r = _barFullRect;
    // Starting from the full rectangle keeps crops from adding up: a width of 200 gives 50 at 25
    // percent, then 100 at 50 percent.
    r.size.width = _barFullRect.size.width * _percent / 100.0f;
    _barRenderer->setTextureRect(r, _barRenderer->isTextureRectRotated(), r.size);
}

Size LoadingBar::getVirtualRendererSize() const { return _barTextureSize; }
Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

void LoadingBar::onSizeChanged() {
    if (!_barRenderer) return;
    _barRenderer->setPosition(Vec2(0, _contentSize.height / 2));
    if (!_ignoreSize && _barTextureSize.width > 0 && _barTextureSize.height > 0) {
        _barRenderer->setScaleX(_contentSize.width / _barTextureSize.width);
        _barRenderer->setScaleY(_contentSize.height / _barTextureSize.height);
    } else {
        _barRenderer->setScale(1.0f);
    }
}

}  // namespace ui
}  // namespace cocos2d
