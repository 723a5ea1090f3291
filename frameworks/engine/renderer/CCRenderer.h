#pragma once
#include <cstddef>
#include <vector>

#include "base/ccTypes.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

class GLView;

// Collects the frame's commands during the scene visit and executes them
// through the GL layer (OpenGL in a window, the recorder headless).
// Commands run by global Z, stable in the order they were added; runs of quad
// commands with equal texture, program and blend become one draw call, and
// the pending batch is drawn before any custom or group command runs, so
// state changes made by custom commands bracket exactly the draws between them.
class Renderer {
public:
    Renderer();
    ~Renderer();

    // Starts a frame on `view`: the whole frame cleared to `clearColor`, then
    // the viewport of the design resolution.
    void beginFrame(GLView* view, const Color4F& clearColor);
    void addCommand(RenderCommand* command);
    // Later commands go into `renderQueueID` (a group's queue) until popGroup.
    void pushGroup(int renderQueueID);
    void popGroup();
    // Executes and forgets what the frame collected.
    void render();

    GLView* getView() const { return _view; }
    unsigned int getDrawnFrames() const { return _frames; }
    // Draw calls and quads of the last render.
    size_t getDrawCalls() const { return _drawCalls; }
    size_t getDrawnQuads() const { return _drawnQuads; }

    // For group commands.
    int createRenderQueue();
    void releaseRenderQueue(int id);

private:
    void visitQueue(int queue);
    void appendQuads(const QuadCommand& cmd);
    void flush();
    void recordCommand(const RenderCommand& cmd, const V3F_C4B_T2F_Quad* quads, size_t quadCount);

    GLView* _view = nullptr;
    unsigned int _frames = 0;
    std::vector<std::vector<RenderCommand*>> _queues;  // 0 is the main queue
    std::vector<int> _freeQueues;
    std::vector<int> _groupStack;
    // The pending batch: runs of quads drawn in one call, each either where a
    // command's in-place quads lie or (quads null) in _batch, which holds the
    // transformed quads of the other commands.
    struct Run {
        const V3F_C4B_T2F_Quad* quads;
        size_t at;
        size_t count;
    };
    std::vector<V3F_C4B_T2F_Quad> _batch;
    std::vector<Run> _runs;
    std::vector<GL::QuadRun> _glRuns;
    size_t _batchQuads = 0;
    const QuadCommand* _batchMaterial = nullptr;
    size_t _drawCalls = 0;
    size_t _drawnQuads = 0;
    bool _recording = false;
};

}  // namespace cocos2d
