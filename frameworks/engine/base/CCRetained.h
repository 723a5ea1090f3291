#pragma once
// Holding references for as long as a pointer or a scope needs them.
//
// A widget keeps the child nodes it made and goes on using (renderers,
// thumbs, labels, inner containers) in a Retained: a script may take such a
// child away (removeAllChildren, removeChild) and the widget then works on a
// detached node that is still alive, never on freed memory. A touch entry or
// any step that calls a listener and goes on after it takes a Hold on its
// object: the listener may drop the object's last reference.
#include "base/CCRef.h"

namespace cocos2d {

template <class T>
class Retained {
public:
    Retained() = default;
    explicit Retained(T* p) { *this = p; }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;
    ~Retained() {
        if (_ref) _ref->release();
    }

    // The new one is retained first: it may be the one held now. The
    // reference is also kept as a Ref pointer, taken where the pointer is
    // set, so the destructor needs no complete type and headers keep their
    // forward declarations.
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

// One reference held for a scope.
class Hold {
public:
    explicit Hold(Ref* r) : _r(r) { _r->retain(); }
    ~Hold() { _r->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* _r;
};

}  // namespace cocos2d
