/*
 * Holds a texture reference with the rectangle and trim values needed to show part of it. Changes
 * of texture go through setTexture, the destructor's included, so retains and releases stay
 * paired.
 */
#include "2d/CCSpriteFrame.h"

#include "renderer/CCTexture2D.h"

namespace cocos2d {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // Untrimmed: no offset, and the original size is the rectangle's own, so a sprite showing it
    // fills its content size.
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* f = new SpriteFrame();
    if (f->initWithTexture(texture, rect, rotated, offset, originalSize)) {
        f->autorelease();
        return f;
    }
    delete f;
    return nullptr;
}

SpriteFrame::~SpriteFrame() { setTexture(nullptr); }

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    setTexture(texture);
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    // Setting the same texture again leaves its count alone.
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();  // through the texture: stamps its last use
    _texture = texture;
}

}  // namespace cocos2d
