#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/CCMat4.h"
#include "renderer/CCGLTypes.h"

namespace cocos2d {

class GLProgram;
class Node;
class Texture2D;
struct GLRecord;

// One unit of the frame's drawing, added by a node's draw and executed by the
// renderer in global-Z order. Commands are owned by the node that adds them
// and must stay alive until the frame is rendered.
class RenderCommand {
public:
    enum class Type { UNKNOWN, QUAD_COMMAND, CUSTOM_COMMAND, GROUP_COMMAND };

    virtual ~RenderCommand() = default;
    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    // The node the record names for this command.
    void setOwner(const Node* node) { _owner = node; }
    const Node* getOwner() const { return _owner; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}
    Type _type;
    float _globalOrder = 0;
    const Node* _owner = nullptr;
};

// Quads drawn with one texture, program and blend. Consecutive quad commands
// with the same texture, program and blend are one draw call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand() : RenderCommand(Type::QUAD_COMMAND) {}
    // Quads in the node's space: the renderer transforms them by `mv` into
    // its batch.
    void init(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& mv);
    // Quads the node wrote in the coordinates they are drawn in (it applied
    // its model-view itself): the renderer draws them where they lie, with no
    // copy of its own, which is what many quads a node (particles) gain by.
    void initInPlace(float globalOrder, Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                     const V3F_C4B_T2F_Quad* quads, size_t quadCount);
    bool isInPlace() const { return _inPlace; }

    Texture2D* getTexture() const { return _texture; }
    uint32_t getTextureId() const { return _textureId; }
    GLProgram* getProgram() const { return _program; }
    const BlendFunc& getBlendType() const { return _blend; }
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    size_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _mv; }
    bool sameMaterial(const QuadCommand& o) const {
        return _textureId == o._textureId && _program == o._program && _blend == o._blend;
    }

private:
    Texture2D* _texture = nullptr;
    uint32_t _textureId = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blend;
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    size_t _quadCount = 0;
    Mat4 _mv;
    bool _inPlace = false;
};

// Runs `func` at its place in the order, after the pending batch is drawn.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}
    void init(float globalOrder) { _globalOrder = globalOrder; }
    void execute() const {
        if (func) func();
    }
    std::function<void()> func;
    // Optional: adds what the command draws to its record entry.
    std::function<void(GLRecord&)> describe;
};

// Commands added between the renderer's pushGroup and popGroup of this
// group's queue run together at the group's place in the order.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;
    void init(float globalOrder) { _globalOrder = globalOrder; }
    int getRenderQueueID() const { return _renderQueueID; }

private:
    int _renderQueueID;
};

}  // namespace cocos2d
