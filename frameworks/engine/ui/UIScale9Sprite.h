#pragma once
// An image stretched to the node's content size from a sprite frame, with
// cap insets kept for the frame.
#include "2d/CCNode.h"

namespace cocos2d {

class Sprite;
class SpriteFrame;

namespace extension {

class Scale9Sprite : public Node {
public:
    static Scale9Sprite* create();
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect());
    // False, with a log line, for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    void setContentSize(const Size& size) override;
    const Rect& getCapInsets() const { return _capInsets; }
    Sprite* getImage() const { return _image; }

private:
    void fitImage();
    Sprite* _image = nullptr;
    Rect _capInsets;
};

}  // namespace extension
}  // namespace cocos2d
