#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/CCIMEDelegate.h"

namespace cocos2d {

// The registry of text delegates (main thread only). Typed characters and
// Backspace go to the attached delegate; the keyboard notifications go to
// every delegate, and only a caller such as a test raises them.
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();
    // The attached delegate's text, or an empty string.
    const std::string& getContentText();
    bool isAnyDelegateAttachedWithIME() const { return _attached != nullptr; }

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    friend class IMEDelegate;
    IMEDispatcher() = default;
    void addDelegate(IMEDelegate* delegate);
    void removeDelegate(IMEDelegate* delegate);
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);
    // Calls `f` on a copy of the list of delegates that are still registered
    // when their turn comes: a notification may create or destroy delegates.
    template <class F>
    void forEachDelegate(F&& f);

    std::vector<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

}  // namespace cocos2d
