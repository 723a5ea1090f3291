#pragma once
#include "base/CCRef.h"
#include "base/ccTypes.h"

namespace cocos2d {

class Texture2D;

// A rectangle of a texture as a sprite shows it: the rectangle in the texture
// (points are pixels), whether it is stored turned a quarter clockwise, the
// offset of the trimmed rectangle's centre from the untrimmed picture's
// centre, and the untrimmed size.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    ~SpriteFrame() override;
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSize; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture and releases the old one through its own type.
    void setTexture(Texture2D* texture);

protected:
    SpriteFrame() = default;

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace cocos2d
