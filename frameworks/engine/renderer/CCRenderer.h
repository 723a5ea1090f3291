#pragma once
#include "base/ccTypes.h"

namespace cocos2d {

class GLView;

// Collects the frame's drawing during the scene visit and executes it on the
// view through the GL layer (OpenGL in a window, the recorder headless).
class Renderer {
public:
    // Starts a frame on `view`: full viewport, cleared to `clearColor`.
    void beginFrame(GLView* view, const Color4F& clearColor);
    // Executes what the visit collected.
    void render();

    GLView* getView() const { return _view; }
    unsigned int getDrawnFrames() const { return _frames; }

private:
    GLView* _view = nullptr;
    unsigned int _frames = 0;
};

}  // namespace cocos2d
