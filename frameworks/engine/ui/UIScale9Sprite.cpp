/*
 * Cuts one sprite frame into nine child sprites and keeps them fitted to the node's size. Loading
 * a frame replaces the slices, records the frame's size and the cap insets, and sets the content
 * size to the frame's own. fitImage then derives positions and scales from those records and the
 * current content size, so a later resize moves and scales the slices without cutting them again.
 */
#include "ui/UIScale9Sprite.h"

#include <algorithm>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "renderer/CCTexture2D.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace extension {

Scale9Sprite* Scale9Sprite::create() {
    auto* s = new Scale9Sprite();
    s->init();
    s->autorelease();
    return s;
}

Scale9Sprite::~Scale9Sprite() = default;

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
    Texture2D* texture = spriteFrame->getTexture();
    const Rect rect = spriteFrame->getRect();
    // Checked before the old slices are removed, so a rejected frame leaves the current image as
    // it was.
    if (!texture || rect.size.width <= 0 || rect.size.height <= 0) return false;
    for (Retained<Sprite>& s : _slices) {
        if (s) removeChild(s, true);
        s = nullptr;
    }
    _original = rect.size;
    _capInsets = capInsets;
    // One non-positive side replaces the whole rectangle, origin included: a 30 by 60 frame gets a
    // centre of 10 by 20 at (10, 20).
    if (_capInsets.size.width <= 0 || _capInsets.size.height <= 0)
        _capInsets = Rect(rect.size.width / 3, rect.size.height / 3, rect.size.width / 3, rect.size.height / 3);
    // Source columns and rows within the frame (rows from the texture's top).
    const float xs[4] = {0, _capInsets.origin.x, _capInsets.origin.x + _capInsets.size.width, rect.size.width};
    const float ys[4] = {0, _capInsets.origin.y, _capInsets.origin.y + _capInsets.size.height, rect.size.height};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect sub(rect.origin.x + xs[col], rect.origin.y + ys[row], xs[col + 1] - xs[col],
                           ys[row + 1] - ys[row]);
            Sprite* s = Sprite::createWithTexture(texture, sub, spriteFrame->isRotated());
            s->setAnchorPoint(Vec2::ZERO);
            addChild(s, 0, row * 3 + col);
            _slices[row * 3 + col] = s;
        }
    Node::setContentSize(_original);
    fitImage();
    return true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    fitImage();
}

void Scale9Sprite::fitImage() {
    // A node without a frame can still be resized; there is nothing to place yet.
    if (!_slices[0]) return;
    const float left = _capInsets.origin.x, right = _original.width - left - _capInsets.size.width;
    const float top = _capInsets.origin.y, bottom = _original.height - top - _capInsets.size.height;
    // When the size is smaller than the two borders together, the middle shrinks to zero while the
    // corners keep their full size.
    const float midW = std::max(0.0f, _contentSize.width - left - right);
    const float midH = std::max(0.0f, _contentSize.height - top - bottom);
    // With 10-unit borders and a 30 by 30 frame stretched to 100 by 50, the middle is 80 by 30:
    // columns start at 0, 10 and 90, rows at 40, 10 and 0, and the centre slice scales by 8 and 3.
    const float x[3] = {0, left, left + midW};
    const float y[3] = {bottom + midH, bottom, 0};  // node y of the rows, top row first
    const float scaleX[3] = {1, _capInsets.size.width > 0 ? midW / _capInsets.size.width : 0, 1};
    const float scaleY[3] = {1, _capInsets.size.height > 0 ? midH / _capInsets.size.height : 0, 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Sprite* s = _slices[row * 3 + col];
            s->setPosition(Vec2(x[col], y[row]));
            s->setScaleX(scaleX[col]);
            s->setScaleY(scaleY[row]);
        }
}

}  // namespace extension
}  // namespace cocos2d
