/*
 * Sets the contract between an edit box and the platform code behind it. The box owns the
 * implementation and forwards its calls here, and the implementation uses its pointer back to the
 * box to add children and report edit events.
 */
#pragma once

#include <string>

#include "base/ccTypes.h"

namespace cocos2d {
namespace xui {

class XEditBox;

// What an edit box asks of the platform that shows and edits its text.
class XEditBoxImpl {
public:
    explicit XEditBoxImpl(XEditBox* owner) : _editBox(owner) {}
    // Virtual because the box deletes the implementation through a pointer to this base.
    virtual ~XEditBoxImpl();

    // Must return true before the box will keep the object; on false the box discards it and its
    // own set-up fails.
    virtual bool initWithSize(const Size& size) = 0;
    virtual const std::string& getText() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setFont(const std::string& fontName, int fontSize) = 0;
    virtual void setFontColor(const Color3B& color) = 0;
    virtual void setPlaceHolder(const std::string& text) = 0;
    virtual void setPlaceholderFont(const std::string& fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color3B& color) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() const = 0;
    virtual void setInputMode(int mode) = 0;
    virtual void setInputFlag(int flag) = 0;
    virtual void setReturnType(int type) = 0;
    virtual int getReturnType() const = 0;
    virtual bool isInputOpen() const = 0;
    virtual void openInput() = 0;
    virtual void onExit() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchor) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    virtual void setAlignment(int horizontal, int vertical) = 0;

    XEditBox* getEditBox() const { return _editBox; }

protected:
    // A plain pointer that holds no reference: the box owns this object, so a counted reference
    // back would keep both alive for good.
    XEditBox* _editBox;
};

}  // namespace xui
}  // namespace cocos2d
