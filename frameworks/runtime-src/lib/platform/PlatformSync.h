#pragma once
// Locks, events and semaphores with the timeouts and results the network
// library and the loader threads were written against.
//
// What belongs here: every lock, event and semaphore the libraries above
// wait on; they are made of the standard library's, so no system header is
// needed.
#include <atomic>
#include <condition_variable>
#include <mutex>

// A critical section: recursive, so a thread that holds it may take it again.
class PlatformMutex {
public:
    PlatformMutex() = default;
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    void lock() { m_mutex.lock(); }
    // True when the lock was taken.
    bool tryLock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

    // Lets std::lock_guard and std::unique_lock hold it.
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a PlatformMutex for one scope.
class PlatformAutoLock {
public:
    explicit PlatformAutoLock(PlatformMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~PlatformAutoLock() { m_mutex.unlock(); }
    PlatformAutoLock(const PlatformAutoLock&) = delete;
    PlatformAutoLock& operator=(const PlatformAutoLock&) = delete;

private:
    PlatformMutex& m_mutex;
};

// Wait results shared by events and semaphores.
enum PlatformWaitResult { PLATFORM_WAIT_SIGNALLED = 0, PLATFORM_WAIT_TIMEOUT = 1, PLATFORM_WAIT_FAILED = -1 };

// An auto-reset event, created unsignalled: one wait consumes one set.
class PlatformEvent {
public:
    PlatformEvent() = default;
    PlatformEvent(const PlatformEvent&) = delete;
    PlatformEvent& operator=(const PlatformEvent&) = delete;

    void set();
    // 0 when signalled, 1 on timeout; a timeout of 0 only tests.
    int wait(int timeoutMs);
    int wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};

// A counting semaphore with the system's ceiling of 999999. Taking and giving
// a count is one atomic operation while nobody waits; the lock and condition
// are only for waiting. The thread queues between the network threads pass
// every job through two of these.
class PlatformSemaphore {
public:
    static constexpr long kMaxCount = 999999;

    explicit PlatformSemaphore(long initialCount = 0);
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // Raises the count by one; false when that would pass the ceiling.
    bool release();
    // 0 when a count was taken, 1 on timeout; a timeout of 0 only tries.
    int wait(int timeoutMs);
    int wait();

private:
    bool tryTake();

    std::atomic<long> m_count;
    std::atomic<int> m_waiters{0};
    std::mutex m_mutex;
    std::condition_variable m_cond;
};
