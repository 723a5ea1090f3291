#include "lib/platform/PlatformSync.h"

#include <chrono>

void PlatformEvent::set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cond.notify_one();
}

int PlatformEvent::wait(int timeoutMs) {
    if (timeoutMs < 0) return wait();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; }))
        return PLATFORM_WAIT_TIMEOUT;
    m_signalled = false;
    return PLATFORM_WAIT_SIGNALLED;
}

int PlatformEvent::wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
    return PLATFORM_WAIT_SIGNALLED;
}

PlatformSemaphore::PlatformSemaphore(long initialCount)
    : m_count(initialCount < 0 ? 0 : (initialCount > kMaxCount ? kMaxCount : initialCount)) {}

bool PlatformSemaphore::tryTake() {
    long c = m_count.load();
    while (c > 0)
        if (m_count.compare_exchange_weak(c, c - 1)) return true;
    return false;
}

bool PlatformSemaphore::release() {
    long c = m_count.load();
    do {
        if (c >= kMaxCount) return false;
    } while (!m_count.compare_exchange_weak(c, c + 1));
    // A waiter counts itself before it looks at the count, and this side
    // raised the count before it looks at the waiters (both sequentially
    // consistent), so one of the two always sees the other.
    if (m_waiters.load() > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cond.notify_one();
    }
    return true;
}

int PlatformSemaphore::wait(int timeoutMs) {
    if (timeoutMs < 0) return wait();
    if (tryTake()) return PLATFORM_WAIT_SIGNALLED;
    if (timeoutMs == 0) return PLATFORM_WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waiters.fetch_add(1);
    const bool taken = m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return tryTake(); });
    m_waiters.fetch_sub(1);
    return taken ? PLATFORM_WAIT_SIGNALLED : PLATFORM_WAIT_TIMEOUT;
}

int PlatformSemaphore::wait() {
    if (tryTake()) return PLATFORM_WAIT_SIGNALLED;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waiters.fetch_add(1);
    m_cond.wait(lock, [this] { return tryTake(); });
    m_waiters.fetch_sub(1);
    return PLATFORM_WAIT_SIGNALLED;
}
