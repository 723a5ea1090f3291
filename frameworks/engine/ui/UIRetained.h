#pragma once
// A pointer that holds a reference to what it points at for as long as it
// keeps it. Widgets keep their own child nodes (renderers, thumbs,
// containers) this way, so a script that takes such a child away leaves the
// widget working on a node that is still its own; and a touch entry holds
// its widget this way, so a listener that drops the last reference to the
// widget cannot free it while the entry still runs.
#include "base/CCRef.h"

namespace cocos2d {
namespace ui {

template <class T>
class Retained {
public:
    Retained() = default;
    explicit Retained(T* p) { reset(p); }
    ~Retained() { reset(nullptr); }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

    Retained& operator=(T* p) {
        reset(p);
        return *this;
    }
    operator T*() const { return _p; }
    T* operator->() const { return _p; }
    T* get() const { return _p; }

private:
    void reset(T* p) {
        // The new one first: it may be the one held now.
        if (p) p->retain();
        if (_p) _p->release();
        _p = p;
    }
    T* _p = nullptr;
};

}  // namespace ui
}  // namespace cocos2d
