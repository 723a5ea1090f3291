#pragma once
// A sprite frame drawn in nine slices: the corners keep their size, the
// edges stretch along their side and the centre both ways, so the image fills
// the node's content size. The cap insets are the centre slice's rectangle
// within the frame (a zero rectangle: the middle third each way).
#include "2d/CCNode.h"
#include "base/CCRetained.h"

namespace cocos2d {

class Sprite;
class SpriteFrame;

namespace extension {

class Scale9Sprite : public Node {
public:
    static Scale9Sprite* create();
    ~Scale9Sprite() override;
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect());
    // False, with a log line, for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    void setContentSize(const Size& size) override;
    const Rect& getCapInsets() const { return _capInsets; }
    // The slices, left to right in rows from the top; null before a frame.
    Sprite* getSlice(int index) const { return index >= 0 && index < 9 ? _slices[index].get() : nullptr; }

private:
    void fitImage();
    Retained<Sprite> _slices[9];
    Rect _capInsets;
    Size _original;
};

}  // namespace extension
}  // namespace cocos2d
