#include "renderer/CCRenderer.h"

#include "platform/CCGLView.h"
#include "renderer/CCGL.h"

namespace cocos2d {

void Renderer::beginFrame(GLView* view, const Color4F& clearColor) {
    _view = view;
    if (!view) return;
    GL::beginFrame();
    const Size& frame = view->getFrameSize();
    float zoom = view->getFrameZoomFactor();
    GLBox full;
    full.width = static_cast<int>(frame.width * zoom);
    full.height = static_cast<int>(frame.height * zoom);
    GL::setViewport(full);
    GL::clear(clearColor);
}

void Renderer::render() {
    GL::flush();
    GL::endFrame();
    ++_frames;
}

}  // namespace cocos2d
