#pragma once
// The network core's lock. It is taken for every frame sent and held for well
// under a microsecond, so it is a spin lock: taking it is one compare and
// swap, and giving it back a plain store, where a system mutex pays a second
// atomic exchange (which waits for every store before it) and two calls.
// Recursive like the critical section it replaces: the thread that holds it
// may take it again (a handler closed under it frees its buffers under it).
// A waiter spins briefly, then yields, then sleeps in short naps, so a
// holder that lost its processor does not cost the waiter a core.
#include <atomic>
#include <chrono>
#include <thread>

// One spin-wait step: lets a sibling hardware thread run meanwhile.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class BriefMutex {
public:
    BriefMutex() = default;
    BriefMutex(const BriefMutex&) = delete;
    BriefMutex& operator=(const BriefMutex&) = delete;

    void lock() {
        const void* me = self();
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return;
        }
        for (int round = 0;; ++round) {
            const void* none = nullptr;
            if (m_owner.load(std::memory_order_relaxed) == nullptr &&
                m_owner.compare_exchange_weak(none, me, std::memory_order_acquire, std::memory_order_relaxed)) {
                m_depth = 1;
                return;
            }
            pauseFor(round);
        }
    }

    bool tryLock() {
        const void* me = self();
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return true;
        }
        const void* none = nullptr;
        if (!m_owner.compare_exchange_strong(none, me, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_depth = 1;
        return true;
    }

    void unlock() {
        if (--m_depth == 0) m_owner.store(nullptr, std::memory_order_release);
    }

private:
    // Only the holder writes its own mark, so reading it back means holding.
    static const void* self() {
        static thread_local char mark;
        return &mark;
    }

    static void pauseFor(int round) {
        if (round < kSpins) {
            cpuRelax();
        } else if (round < kSpins + kYields) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    static constexpr int kSpins = 200;
    static constexpr int kYields = 100;
    std::atomic<const void*> m_owner{nullptr};
    int m_depth = 0;  // the holder's own
};

// Holds a BriefMutex for one scope.
class BriefLock {
public:
    explicit BriefLock(BriefMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~BriefLock() { m_mutex.unlock(); }
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

private:
    BriefMutex& m_mutex;
};
