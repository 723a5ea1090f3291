#include "renderer/CCRenderer.h"

#include <GL/glew.h>

#include <cstdio>
#include <string>

#include "platform/CCGLView.h"

namespace cocos2d {

void Renderer::beginFrame(GLView* view, const Color4F& clearColor) {
    _view = view;
    if (!view) return;
    if (view->isHeadless()) {
        view->clearRecordedCommands();
        char text[96];
        snprintf(text, sizeof(text), "clear %.3f %.3f %.3f %.3f", clearColor.r, clearColor.g, clearColor.b,
                 clearColor.a);
        view->record(text);
        return;
    }
    const Size& frame = view->getFrameSize();
    float zoom = view->getFrameZoomFactor();
    glViewport(0, 0, static_cast<GLsizei>(frame.width * zoom), static_cast<GLsizei>(frame.height * zoom));
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::render() {
    if (_view && !_view->isHeadless()) glFlush();
    ++_frames;
}

}  // namespace cocos2d
