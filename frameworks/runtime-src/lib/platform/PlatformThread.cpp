#include "lib/platform/PlatformThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

PlatformThread::~PlatformThread() { join(); }

bool PlatformThread::start(PlatformThreadFunc function, void* argument, unsigned int /*stackSize*/) {
    if (m_thread.joinable() || !function) return false;
    // The new thread reports its kernel id before it runs the function, so
    // id() is valid as soon as start returns.
    std::mutex mutex;
    std::condition_variable cond;
    unsigned long tid = 0;
    bool ready = false;
    m_exitCode = 0;
    m_thread = std::thread([this, function, argument, &mutex, &cond, &tid, &ready] {
        {
            // Notified under the lock: start() destroys the condition as soon
            // as it sees `ready`.
            std::lock_guard<std::mutex> lock(mutex);
            tid = currentId();
            ready = true;
            cond.notify_one();
        }
        m_exitCode = function(argument);
    });
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&ready] { return ready; });
    m_id = tid;
    return true;
}

bool PlatformThread::join() {
    if (!m_thread.joinable()) return false;
    if (m_thread.get_id() == std::this_thread::get_id()) return false;  // a thread cannot wait for itself
    m_thread.join();
    m_id = 0;
    return true;
}

void PlatformThread::release() { join(); }

unsigned long PlatformThread::currentId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

bool PlatformThread::setPriority(int /*priority*/) { return m_thread.joinable(); }
