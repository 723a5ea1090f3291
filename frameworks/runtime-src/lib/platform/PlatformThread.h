#pragma once
// One worker thread with a single owner, who starts it and joins it.
//
// What belongs here: the kernel's thread ids and whatever a long-lived
// worker needs from the system; a short helper (a name lookup) may be a
// plain standard thread.
#include <thread>

typedef unsigned int (*PlatformThreadFunc)(void* argument);

class PlatformThread {
public:
    PlatformThread() = default;
    // Joins a thread still held: a thread never outlives the object that owns it.
    ~PlatformThread();
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // False when this object already holds a thread. A stack size of 0 is the
    // default; the standard thread takes no other, so the value is ignored.
    bool start(PlatformThreadFunc function, void* argument, unsigned int stackSize = 0);
    // Waits for the thread to end; true when one was held and has ended.
    bool join();
    // The thread is joined rather than let go: nothing here runs detached.
    void release();
    bool isRunning() const { return m_thread.joinable(); }
    // The result of the thread's function, after join.
    unsigned int exitCode() const { return m_exitCode; }
    // Kernel id of the held thread (0 when none).
    unsigned long id() const { return m_id; }

    // Kernel id of the calling thread.
    static unsigned long currentId();
    // Priorities are the scheduler's business here; kept so callers need no change.
    bool setPriority(int priority);

private:
    std::thread m_thread;
    unsigned long m_id = 0;
    unsigned int m_exitCode = 0;
};
