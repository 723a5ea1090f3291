#include "platform/CCInputBoxDialog.h"

#include <GLFW/glfw3.h>

#include "2d/CCLabel.h"
#include "2d/CCLayer.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "os/Win32InputBox.h"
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
// the dialog is open, so the dialog frees its own.
void box(Node* parent, float x, float y, float w, float h, Color3B color) {
    auto* l = new LayerColor();
    l->init();
    l->setColor(color);
    l->setContentSize(Size(w, h));
    l->setPosition(x, y);
    parent->addChild(l);
    l->release();
}

// A label the dialog owns outright (see box()), in the default system font.
Label* text(Node* parent, const std::string& value, float x, float y, float size, Color3B color) {
    auto* l = new Label();
    l->setSystemFontSize(size);
    l->setAnchorPoint(Vec2(0, 0.5f));
    l->setTextColor(Color4B(color.r, color.g, color.b, 255));
    l->setString(value);
    l->setPosition(x, y);
    parent->addChild(l);
    l->release();
    return l;
}

// The whole of the dialog's look: a dimmed window, a panel with the title
// bar, the prompt, and the entry field with its caret. Built once; each
// frame only the entry's text and the caret move.
class InputBoxDialog {
public:
    InputBoxDialog(GLView* view, const std::string& title, const std::string& prompt) {
        const Size win = view->getDesignResolutionSize();
        _root = new Node();
        box(_root, 0, 0, win.width, win.height, Color3B(40, 40, 40));
        const float w = win.width * 0.8f, h = 120.0f;
        const float x = (win.width - w) / 2, y = (win.height - h) / 2;
        box(_root, x, y, w, h, Color3B(200, 200, 200));
        box(_root, x, y + h - 24, w, 24, Color3B(40, 80, 160));
        text(_root, title, x + 8, y + h - 12, 14, Color3B::WHITE);
        text(_root, prompt, x + 8, y + h - 44, 14, Color3B(20, 20, 20));
        box(_root, x + 8, y + 16, w - 16, 30, Color3B::WHITE);
        _textX = x + 14;
        _entry = text(_root, "", _textX, y + 31, 16, Color3B::BLACK);
        auto* caret = new LayerColor();
        caret->init();
        caret->setColor(Color3B::BLACK);
        caret->setContentSize(Size(2, 20));
        caret->setPosition(_textX, y + 21);
        _root->addChild(caret);
        caret->release();
        _caret = caret;
    }
    ~InputBoxDialog() { _root->release(); }

    void draw(Renderer* renderer, GLView* view, const std::string& value) {
        if (value != _entry->getString()) {
            _entry->setString(value);
            _caret->setPositionX(_textX + _entry->getContentSize().width);
        }
        renderer->beginFrame(view, Color4F(0, 0, 0, 1));
        _root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

private:
    Node* _root = nullptr;
    Label* _entry = nullptr;
    Node* _caret = nullptr;
    float _textX = 0;
};

}  // namespace

int runInputBoxDialog(const std::string& title, const std::string& prompt, std::string& text) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view || view->isHeadless()) {
        log("InputBox: no window to show the dialog in, cancelled");
        return CWin32InputBox::kCancelled;
    }
    if (s_dialogOpen) {
        log("InputBox: a dialog is already open, cancelled");
        return CWin32InputBox::kCancelled;
    }
    s_dialogOpen = true;
    view->retain();

    std::string edited = text;
    bool done = false;
    int answer = CWin32InputBox::kCancelled;
    view->setModalKeyHandler([&](ModalKey key, const std::string& typed) {
        if (done) return;
        switch (key) {
        case ModalKey::TEXT: edited += typed; break;
        case ModalKey::BACKSPACE: popCharacter(edited); break;
        case ModalKey::ENTER: done = true; answer = CWin32InputBox::kConfirmed; break;
        case ModalKey::ESCAPE: done = true; answer = CWin32InputBox::kCancelled; break;
        }
    });
    InputBoxDialog dialog(view, title, prompt);
    while (!done) {
        if (view->windowShouldClose()) break;
        dialog.draw(director->getRenderer(), view, edited);
        view->swapBuffers();
        // Sleeps until the user does something; the timeout only keeps the
        // window redrawn after exposure.
        glfwWaitEventsTimeout(0.1);
    }
    view->setModalKeyHandler(nullptr);
    view->release();
    s_dialogOpen = false;
    if (answer == CWin32InputBox::kConfirmed) text = edited;
    return answer;
}

}  // namespace cocos2d
