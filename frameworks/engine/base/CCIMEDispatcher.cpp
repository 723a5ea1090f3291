/*
 * Routes typed text to at most one attached delegate and keyboard notifications to the registered
 * ones. A delegate's constructor and destructor keep the shared registry current, and its attach
 * and detach calls forward to the dispatcher, which asks for consent, moves _attached, notifies,
 * then switches the view's keyboard.
 */
#include "base/CCIMEDispatcher.h"

#include <algorithm>

#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "platform/CCGLView.h"

namespace cocos2d {

namespace {
const std::string kEmpty;

// Looks the director up without creating it, since a delegate may be destroyed before a director
// exists or after it is gone; without a view the request is dropped.
void setKeyboard(bool open) {
    Director* d = Director::getInstanceIfCreated();
    if (d && d->getOpenGLView()) d->getOpenGLView()->setIMEKeyboardState(open);
}
}  // namespace

// Runs before any derived part exists, so addDelegate may only store the pointer and must make no
// virtual call on it.
IMEDelegate::IMEDelegate() { IMEDispatcher::sharedDispatcher()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() { return kEmpty; }

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Never destroyed: delegates that are static objects may outlive any
    // other order of teardown.
    static IMEDispatcher* instance = new IMEDispatcher();
    return instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    if (std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end())
        _delegates.push_back(delegate);
}

// Asks no consent, unlike a detach: a dying delegate cannot refuse.
void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
    if (_attached == delegate) {
        // The delegate is being destroyed: no virtual call reaches it now.
        _attached = nullptr;
        setKeyboard(false);
    }
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    // The lookup compares addresses only, so an unregistered pointer is turned away before any
    // virtual call is made through it.
    if (!delegate || std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) return false;
    if (_attached == delegate) return true;
    // Both sides must agree before anything changes: if either the current holder or the newcomer
    // refuses, the current attachment stays as it was.
    if (_attached && !_attached->canDetachWithIME()) return false;
    if (!delegate->canAttachWithIME()) return false;
    IMEDelegate* old = _attached;
    // Switched before the old delegate is told, so its callback already sees the new one as
    // attached.
    _attached = delegate;
    if (old) old->didDetachWithIME();
    // The detach notification may have destroyed the new delegate.
    if (_attached != delegate) return false;
    delegate->didAttachWithIME();
    setKeyboard(true);
    return _attached == delegate;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    // Cleared first, so the callback finds nobody attached.
    _attached = nullptr;
    delegate->didDetachWithIME();
    setKeyboard(false);
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len) {
    if (!_attached || !text || len == 0) return;
    _attached->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attached) _attached->deleteBackward();
}

const std::string& IMEDispatcher::getContentText() { return _attached ? _attached->getContentText() : kEmpty; }

// Each entry is looked up again by address before use. If A's callback destroys B, B's lookup
// fails and it is skipped; a delegate created during the pass is not in the snapshot and waits for
// the next notification.
template <class F>
void IMEDispatcher::forEachDelegate(F&& f) {
    const std::vector<IMEDelegate*> snapshot = _delegates;
    for (IMEDelegate* d : snapshot) {
        if (std::find(_delegates.begin(), _delegates.end(), d) != _delegates.end()) f(d);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillShow(info); });
}
void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidShow(info); });
}
void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardWillHide(info); });
}
void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    forEachDelegate([&](IMEDelegate* d) { d->keyboardDidHide(info); });
}

}  // namespace cocos2d
