#pragma once
#include <string>

#include "2d/CCNode.h"
#include "base/CCRetained.h"

namespace cocos2d {

class Sprite;
class SpriteFrame;
class Texture2D;

namespace xui {

// One texture region stretched to any size with its borders kept: the cap
// insets cut the region into nine slices (plain engine sprites, children of
// this node); corners keep their size, edges stretch one way, the centre both.
// Zero insets mean thirds both ways. The slices are laid out again before the
// next draw after any change.
class XScale9Sprite : public Node {
public:
    static XScale9Sprite* create();
    static XScale9Sprite* create(const std::string& file);
    static XScale9Sprite* create(const std::string& file, const Rect& rect);
    static XScale9Sprite* create(const Rect& capInsets, const std::string& file);
    static XScale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static XScale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static XScale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static XScale9Sprite* createWithSpriteFrameName(const std::string& name);
    static XScale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static XScale9Sprite* createWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets,
                                            bool rotated = false);

    XScale9Sprite();
    ~XScale9Sprite() override;

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets, bool rotated = false);
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual bool updateWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets, bool rotated);

    XScale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setCapInsets(const Rect& capInsets);
    void setInsetLeft(float value);
    void setInsetTop(float value);
    void setInsetRight(float value);
    void setInsetBottom(float value);
    Texture2D* getTexture() const { return _texture; }
    const Rect& getTextureRect() const { return _textureRect; }
    bool isTextureRectRotated() const { return _textureRectRotated; }
    void setGrey(bool grey);
    bool isGrey() const { return _grey; }

protected:
    bool hasAllSlices() const;
    void updatePositions();
    void clearSlices();

    bool _grey = false;
    bool _textureRectRotated = false;
    bool _positionsDirty = false;
    bool _opacityModifyRGB = false;
    Rect _textureRect;
    Rect _capInsets;
    // Retained: rebuilding the slices from it (new insets) first removes the
    // slices, which may hold its last other reference.
    Texture2D* _texture = nullptr;
    Retained<Sprite> _topLeft;
    Retained<Sprite> _top;
    Retained<Sprite> _topRight;
    Retained<Sprite> _left;
    Retained<Sprite> _centre;
    Retained<Sprite> _right;
    Retained<Sprite> _bottomLeft;
    Retained<Sprite> _bottom;
    Retained<Sprite> _bottomRight;
};

}  // namespace xui
}  // namespace cocos2d
