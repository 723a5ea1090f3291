#pragma once

#include "XEditBoxImpl.h"
#include "base/CCRetained.h"

namespace cocos2d {
class Label;

namespace xui {

// The desktop edit box: two labels show the text (or its mask) and the
// placeholder; a tap edits the text in the modal input dialog, which the main
// thread waits in. Nothing is edited in place.
class XEditBoxImplWin : public XEditBoxImpl {
public:
    explicit XEditBoxImplWin(XEditBox* owner) : XEditBoxImpl(owner) {}

    bool initWithSize(const Size& size) override;
    const std::string& getText() const override { return _text; }
    void setText(const std::string& text) override;
    void setFont(const std::string& fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceHolder(const std::string& text) override;
    void setPlaceholderFont(const std::string& fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setMaxLength(int maxLength) override { _maxLength = maxLength; }
    int getMaxLength() const override { return _maxLength; }
    void setInputMode(int mode) override { _inputMode = mode; }
    void setInputFlag(int flag) override { _inputFlag = flag; }
    void setReturnType(int type) override { _returnType = type; }
    int getReturnType() const override { return _returnType; }
    bool isInputOpen() const override { return false; }
    void openInput() override;
    void onExit() override {}
    void setPosition(const Vec2&) override {}
    void setVisible(bool) override {}
    void setContentSize(const Size& size) override { _contentSize = size; }
    void setAnchorPoint(const Vec2&) override {}
    void visit() override {}
    void onEnter() override {}
    void setAlignment(int horizontal, int vertical) override;

    Label* getLabel() const { return _label; }
    Label* getPlaceHolderLabel() const { return _labelPlaceHolder; }

private:
    Retained<Label> _label;
    Retained<Label> _labelPlaceHolder;
    int _inputMode = 6;
    int _inputFlag = 4;
    int _returnType = 0;
    std::string _text;
    std::string _placeHolder;
    int _maxLength = -1;
    Size _editSize;
    Size _contentSize;
};

}  // namespace xui
}  // namespace cocos2d
