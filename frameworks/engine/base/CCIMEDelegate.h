#pragma once
#include <cstddef>
#include <string>

#include "base/ccTypes.h"

namespace cocos2d {

// Where the on-screen keyboard was and will be, and how long it moves.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0;
};

// Something that takes typed text. Every delegate is known to the dispatcher
// for its whole life; at most one is attached and receives the text.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // True when this delegate is attached afterwards.
    virtual bool attachWithIME();
    // True when this delegate is not attached afterwards.
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    // UTF-8 text, `len` bytes.
    virtual void insertText(const char* /*text*/, size_t /*len*/) {}
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    // The desktop has no on-screen keyboard and never raises these.
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

protected:
    IMEDelegate();
};

}  // namespace cocos2d
