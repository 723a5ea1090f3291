#pragma once
// Holds a PlatformMutex for one scope, trying for a short while before it
// sleeps on it. The network threads hold their locks for well under a
// microsecond, far less than a sleep and a wake-up cost.
#include "lib/platform/PlatformSync.h"

class BriefLock {
public:
    explicit BriefLock(PlatformMutex& mutex) : m_mutex(mutex) {
        for (int i = 0; i < kTries; ++i) {
            if (m_mutex.tryLock()) return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        m_mutex.lock();
    }
    ~BriefLock() { m_mutex.unlock(); }
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

private:
    static constexpr int kTries = 200;
    PlatformMutex& m_mutex;
};
