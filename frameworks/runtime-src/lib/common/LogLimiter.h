#pragma once
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Keeps one failing source from flooding the log with the same line: the
// first of a run of identical lines is written, the repeats are only
// counted, and the count goes out as one line ("last message repeated N
// times: <line>") when a different line comes, when a repeat arrives after
// the interval, when flushIfDue finds the interval over, or when the
// limiter goes. A flood costs one line per interval. Safe from any thread.
class LogLimiter {
public:
    // Milliseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static constexpr int64_t kDefaultIntervalMs = 1000;

    explicit LogLimiter(int64_t intervalMs = kDefaultIntervalMs, Clock clock = nullptr);
    ~LogLimiter();
    LogLimiter(const LogLimiter&) = delete;
    LogLimiter& operator=(const LogLimiter&) = delete;

    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logv(const char* format, va_list args);

    // Writes the count of held repeats once the interval since the last
    // written line is over. Costs one atomic load while nothing is held.
    void flushIfDue() {
        if (_held.load(std::memory_order_relaxed) != 0) flushHeld(false);
    }
    // Writes the count of held repeats now.
    void flush() { flushHeld(true); }

private:
    static constexpr size_t kText = 2048;
    void flushHeld(bool force);
    void writeCountLocked();

    const int64_t _intervalMs;
    const Clock _clock;
    std::mutex _mutex;
    char _last[kText] = {};
    size_t _lastLength = 0;
    bool _haveLast = false;
    int64_t _lastWrite = 0;
    std::atomic<int> _held{0};
};

// The one limiter of the network path's error lines (select, connect and
// main threads alike).
LogLimiter& networkErrorLog();
