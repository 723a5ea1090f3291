#pragma once
// The HTTP task family: downloads, GET requests and uploads on the libcurl
// multi interface. No task has a thread of its own; transfers advance only
// when the task is ticked (update), by the per-frame HttpManager pass, by the
// scripts, or by whichever thread owns a task made with its plain constructor.
#include <cstddef>
#include <list>

#include "base/CCRef.h"

class HttpTask : public cocos2d::Ref {
public:
    HttpTask() = default;
    ~HttpTask() override = default;

    // One tick of the task's transfers; the base has none.
    virtual void update() {}

    // The longest wait of one tick, in milliseconds.
    int getSelectTimeout() const { return _selectTimeout; }

protected:
    // Held around a tick: a handler may drop the last reference to its own
    // task, and the task must then outlive the tick that is running it.
    class KeepAlive {
    public:
        explicit KeepAlive(cocos2d::Ref* ref) : _ref(ref) { _ref->retain(); }
        ~KeepAlive() { _ref->release(); }
        KeepAlive(const KeepAlive&) = delete;
        KeepAlive& operator=(const KeepAlive&) = delete;

    private:
        cocos2d::Ref* _ref;
    };

    int _selectTimeout = 1;
};

// The tasks made by the create() functions. Each entry holds one reference;
// the per-frame pass drops the tasks nobody else holds and ticks the others.
// Main thread only.
class HttpManager {
public:
    // libcurl's process-wide set-up. The shell calls it once at launch,
    // before any thread exists; later calls (the tasks make one too, for
    // programs that skipped it) do nothing.
    static bool globalInit();

    static HttpManager* getInstance();
    // Releases every listed task once and deletes the list. Called from
    // inside the pass (a handler tearing things down), it takes effect when
    // the pass ends, so the walk never runs over a freed list.
    static void destroyInstance();
    static bool hasInstance();

    // The per-frame pass. A nested call from a handler does nothing: the
    // outer pass is still walking the list.
    void release();

    // Lists a task and takes one reference on it.
    void add(HttpTask* task);
    size_t size() const { return _tasks.size(); }
    bool contains(const HttpTask* task) const;

private:
    HttpManager() = default;
    ~HttpManager();

    std::list<HttpTask*> _tasks;
    bool _inPass = false;
    bool _destroyRequested = false;
};
