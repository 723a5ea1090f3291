#include "ui/UIScale9Sprite.h"

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace extension {

Scale9Sprite* Scale9Sprite::create() {
    auto* s = new Scale9Sprite();
    s->init();
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    auto* s = new Scale9Sprite();
    if (s->initWithSpriteFrame(spriteFrame, capInsets)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) {
        log("Scale9Sprite::initWithSpriteFrame");
        return false;
    }
    Sprite* image = Sprite::createWithSpriteFrame(spriteFrame);
    if (!image) return false;
    if (_image) removeChild(_image, true);
    _image = image;
    _capInsets = capInsets;
    addChild(_image, 0, -1);
    Node::setContentSize(_image->getContentSize());
    fitImage();
    return true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    fitImage();
}

void Scale9Sprite::fitImage() {
    if (!_image) return;
    const Size own = _image->getContentSize();
    _image->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    if (own.width > 0 && own.height > 0) {
        _image->setScaleX(_contentSize.width / own.width);
        _image->setScaleY(_contentSize.height / own.height);
    }
}

}  // namespace extension
}  // namespace cocos2d
