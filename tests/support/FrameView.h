#pragma once
// A view of the director's and frames drawn into it through the renderer,
// read back from the GL layer's record: headless while a ScopedHeadless
// lives, or a real window.
#include <vector>

#include "2d/CCNode.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"

namespace testsupport {

// Makes a view of this title and size, holds it and sets it on the director.
// With `window`, nullptr (and nothing held) where no real window could be made.
inline cocos2d::GLView* openView(const char* title, const cocos2d::Rect& rect, bool window = false) {
    cocos2d::GLView* view = cocos2d::GLView::createWithRect(title, rect);
    if (window && (!view || view->isHeadless())) return nullptr;
    view->retain();
    cocos2d::Director::getInstance()->setOpenGLView(view);
    return view;
}

// Takes the view off the director and lets it go (a window closes).
inline void closeView(cocos2d::GLView* view) {
    cocos2d::Director::getInstance()->setOpenGLView(nullptr);
    view->release();
}

// One frame of `node` on a black ground; the record of the frame.
inline const std::vector<cocos2d::GLRecord>& drawFrame(cocos2d::GLView* view, cocos2d::Node* node,
                                                       const cocos2d::Mat4& transform = cocos2d::Mat4::IDENTITY) {
    cocos2d::Renderer* r = cocos2d::Director::getInstance()->getRenderer();
    r->beginFrame(view, cocos2d::Color4F(0, 0, 0, 1));
    node->visit(r, transform, 0);
    r->render();
    return cocos2d::GL::getRecord();
}

// The fixture's part: a view and a root node to draw, made in SetUp by
// openFrame and given back in TearDown by closeFrame.
class FrameView {
protected:
    // False where `window` asks for a real window and none could be made;
    // then view_ and root_ stay null.
    bool openFrame(const char* title, const cocos2d::Rect& rect, bool window = false) {
        view_ = openView(title, rect, window);
        if (!view_) return false;
        root_ = new cocos2d::Node();
        return true;
    }
    void closeFrame() {
        root_->release();
        root_ = nullptr;
        closeView(view_);
        view_ = nullptr;
    }
    const std::vector<cocos2d::GLRecord>& frame() { return drawFrame(view_, root_); }

    cocos2d::GLView* view_ = nullptr;
    cocos2d::Node* root_ = nullptr;
};

}  // namespace testsupport
