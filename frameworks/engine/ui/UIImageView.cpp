/*
 * Shows one sprite centred in a widget: loadTexture fills the sprite and updates the widget's
 * size, and onSizeChanged fits the sprite to that size.
 */
#include "ui/UIImageView.h"

#include "2d/CCSprite.h"

namespace cocos2d {
namespace ui {

ImageView::ImageView() { _ignoreSize = true; }

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    auto* v = new ImageView();
    if (v->init()) {
        v->autorelease();
        return v;
    }
    delete v;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    ImageView* v = create();
    if (v) v->loadTexture(imageFileName, texType);
    return v;
}

void ImageView::initRenderer() {
    _imageRenderer = Sprite::create();
    addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    loadSpriteImage(_imageRenderer, fileName, texType);
    updateContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

Size ImageView::getVirtualRendererSize() const { return _imageRenderer ? _imageRenderer->getContentSize() : Size(); }
Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

void ImageView::onSizeChanged() {
    if (!_imageRenderer) return;
    _imageRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    const Size r = _imageRenderer->getContentSize();
    // With a custom size each axis is stretched on its own: a 100x50 image in a 200x200 widget
    // gets scales 2 and 4. Testing for positive sizes keeps an empty sprite from causing a
    // division by zero.
    if (!_ignoreSize && r.width > 0 && r.height > 0) {
        _imageRenderer->setScaleX(_contentSize.width / r.width);
        _imageRenderer->setScaleY(_contentSize.height / r.height);
    } else {
        _imageRenderer->setScale(1.0f);
    }
}

}  // namespace ui
}  // namespace cocos2d
