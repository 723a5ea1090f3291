#pragma once
#include "base/CCRef.h"

namespace cocos2d {
namespace xui {

// A widget's pointer to a child it made and keeps using (a picture, a label,
// an inner container): it holds a reference on the child for as long as it
// points to it. A script may take the child away (removeAllChildren,
// removeChild) and the widget then goes on with the detached child, never
// with freed memory.
//
// The reference is also kept as a Ref pointer, taken where the child is set,
// so that the destructor needs no complete type: headers keep their forward
// declarations.
template <class T>
class Retained {
public:
    Retained() = default;
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;
    ~Retained() {
        if (_ref) _ref->release();
    }

    Retained& operator=(T* p) {
        Ref* held = p;
        if (held) held->retain();
        if (_ref) _ref->release();
        _p = p;
        _ref = held;
        return *this;
    }

    T* get() const { return _p; }
    operator T*() const { return _p; }
    T* operator->() const { return _p; }

private:
    T* _p = nullptr;
    Ref* _ref = nullptr;
};

// Holds a reference on an object for the scope: a listener called inside
// may remove the widget from the scene, which would otherwise free it under
// the code that goes on after the call.
class Hold {
public:
    explicit Hold(Ref* r) : _r(r) { _r->retain(); }
    ~Hold() { _r->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* _r;
};

}  // namespace xui
}  // namespace cocos2d
