#pragma once
#include <atomic>
#include <cstdint>

namespace cocos2d {

// Reference-counted base of every engine object. Besides the per-object count
// it keeps a process-wide total of all live counts, which the scripts read to
// watch for leaks; objects are made and freed on loader threads too, so the
// total is atomic while each object's own count belongs to one thread at a time.
class Ref {
public:
    void retain();
    // Not virtual on purpose: only releases through a derived pointer run a
    // derived release (textures stamp their last use that way).
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

    static int32_t getReferenceTotal();

protected:
    Ref();

public:
    unsigned int _referenceCount;
    // Process-wide object id used by the Lua glue; never reused, never reset.
    unsigned int _ID;
    // Id under which the object was pushed to Lua; 0 until then.
    int _luaID;
    // Releases the autorelease pool still owes this object. Only the main
    // thread autoreleases, so an object made and freed on a loader thread
    // never looks at the pool.
    unsigned int _autoreleasePending = 0;
};

}  // namespace cocos2d
