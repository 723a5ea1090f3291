#include "platform/CCInputBoxDialog.h"

#include <GLFW/glfw3.h>

#include "2d/CCLayer.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "platform/CCGLView.h"
#include "renderer/CCRenderer.h"

namespace cocos2d {

namespace {

bool s_dialogOpen = false;

// Removes the last UTF-8 character.
void popCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Nodes of the dialog are never autoreleased: the pool is not drained while
// the dialog is open, so each frame frees its own.
void box(Node* parent, float x, float y, float w, float h, Color3B color) {
    auto* l = new LayerColor();
    l->init();
    l->setColor(color);
    l->setContentSize(Size(w, h));
    l->setPosition(x, y);
    parent->addChild(l);
    l->release();
}

// Text as one block per character (no glyphs: the dialog must not depend on
// font files); spaces leave a gap. Returns the x after the last cell.
float blockText(Node* parent, const std::string& text, float x, float y, float cell, Color3B color) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // one block per UTF-8 character
        if (c != ' ') box(parent, x, y, cell * 0.7f, cell, color);
        x += cell;
    }
    return x;
}

// The whole of the dialog's look: a dimmed window, a panel with the title
// bar, the prompt, and the entry field with its caret.
void drawInputBoxDialog(Renderer* renderer, GLView* view, const std::string& title, const std::string& prompt,
                        const std::string& text) {
    const Size win = view->getDesignResolutionSize();
    Node* root = new Node();
    box(root, 0, 0, win.width, win.height, Color3B(40, 40, 40));
    const float w = win.width * 0.8f, h = 120.0f;
    const float x = (win.width - w) / 2, y = (win.height - h) / 2;
    box(root, x, y, w, h, Color3B(200, 200, 200));
    box(root, x, y + h - 24, w, 24, Color3B(40, 80, 160));
    blockText(root, title, x + 8, y + h - 18, 10, Color3B::WHITE);
    blockText(root, prompt, x + 8, y + h - 50, 10, Color3B(20, 20, 20));
    box(root, x + 8, y + 16, w - 16, 30, Color3B::WHITE);
    const float end = blockText(root, text, x + 14, y + 24, 10, Color3B::BLACK);
    box(root, end, y + 21, 2, 20, Color3B::BLACK);  // caret

    renderer->beginFrame(view, Color4F(0, 0, 0, 1));
    root->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    root->release();
}

}  // namespace

int runInputBoxDialog(const std::string& title, const std::string& prompt, std::string& text) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view || view->isHeadless()) {
        log("InputBox: no window to show the dialog in, cancelled");
        return 0;
    }
    if (s_dialogOpen) {
        log("InputBox: a dialog is already open, cancelled");
        return 0;
    }
    s_dialogOpen = true;
    view->retain();

    std::string edited = text;
    bool done = false;
    int answer = 0;
    view->setModalKeyHandler([&](ModalKey key, const std::string& typed) {
        if (done) return;
        switch (key) {
        case ModalKey::TEXT: edited += typed; break;
        case ModalKey::BACKSPACE: popCharacter(edited); break;
        case ModalKey::ENTER: done = true; answer = 1; break;
        case ModalKey::ESCAPE: done = true; answer = 0; break;
        }
    });
    while (!done) {
        if (view->windowShouldClose()) break;
        drawInputBoxDialog(director->getRenderer(), view, title, prompt, edited);
        view->swapBuffers();
        // Sleeps until the user does something; the timeout only keeps the
        // window redrawn after exposure.
        glfwWaitEventsTimeout(0.1);
    }
    view->setModalKeyHandler(nullptr);
    view->release();
    s_dialogOpen = false;
    if (answer == 1) text = edited;
    return answer;
}

}  // namespace cocos2d
