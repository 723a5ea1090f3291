#pragma once
#include <string>

#include "2d/CCNode.h"
#include "platform/CCPlatformTypes.h"
#include "renderer/CCGLTypes.h"

namespace cocos2d {

class Texture2D;

// A parent for sprites of one texture. Its children draw as any sprite does;
// the renderer's batching makes a run of them one draw call.
class SpriteBatchNode : public Node {
public:
    static const int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    ~SpriteBatchNode() override;

    bool initWithTexture(Texture2D* tex, ssize_t capacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity);

    using Node::addChild;
    // Only sprites of the batch's texture are taken.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }

protected:
    SpriteBatchNode() = default;
    bool acceptsChild(Node* child) const;

    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace cocos2d
