#pragma once
#include <string>

#include "2d/CCNode.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

// A textured quad. The quad shows `_rect` of the texture (turned a quarter
// when rotated) placed inside the untrimmed content size at
// (content - rect) / 2 + offset, the offset negated along a flipped axis.
// A sprite without a texture draws nothing.
class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // The frame of that name (or alias) in the sprite frame cache.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite();
    ~Sprite() override;
    std::string getDescription() const override;

    // No texture: the sprite is valid and draws nothing until it gets one.
    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;

    virtual void setTexture(Texture2D* texture);
    // The texture the loader gives for `filename`, with the rectangle of its whole size.
    virtual void setTexture(const std::string& filename);
    virtual Texture2D* getTexture() const { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The one place a file name becomes a texture: the director's texture
    // cache's (null and a log line when it cannot be loaded).
    static Texture2D* textureForFile(const std::string& filename);

protected:
    // Premultiplied textures blend with ONE, ONE_MINUS_SRC_ALPHA and have
    // their colour scaled by opacity; others blend by their alpha.
    void updateBlendFunc();
    void updateColor() override;
    void setTextureCoords(const Rect& rect);
    void setVertexRect(const Rect& rect) { _rect = rect; }

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _opacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
};

}  // namespace cocos2d
