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

}  // namespace xui
}  // namespace cocos2d
