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

    // What a script's retain, release and autorelease do. A script gives back
    // only what it took: each object counts the retains scripts made on it,
    // and a script's release or autorelease goes through against one of them
    // and is refused with a log line otherwise. A release beyond them would
    // take a reference native code holds (a parent's, the pool's, or the one
    // a dispatch holds across a listener call), and the object would be freed
    // while still in use.
    void retainFromScript();
    virtual void releaseFromScript();
    Ref* autoreleaseFromScript();
    unsigned int getScriptRetainCount() const { return _scriptRetains; }

    virtual ~Ref();

    static int32_t getReferenceTotal();

protected:
    Ref();
    // Gives one of the scripts' retains back for a release of kind `what`;
    // false, with the refusal logged, when scripts hold none.
    bool takeScriptRetain(const char* what);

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

private:
    // Retains scripts made and have not given back; main thread only.
    unsigned int _scriptRetains = 0;
};

}  // namespace cocos2d
