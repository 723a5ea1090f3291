/*
 * Formats each message into a fixed buffer, compares it with the last one kept, and then either
 * writes it or counts it as a repeat. One mutex guards the kept text and the write time, while the
 * count is atomic so that flushIfDue can check it without the lock. writeCountLocked expects its
 * caller to hold that mutex.
 */
#include "lib/common/LogLimiter.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/ccLog.h"

namespace {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LogLimiter::LogLimiter(int64_t intervalMs, Clock clock)
    : _intervalMs(intervalMs), _clock(clock ? clock : steadyMs) {}

LogLimiter::~LogLimiter() { flush(); }

void LogLimiter::log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

void LogLimiter::logv(const char* format, va_list args) {
    char text[kText];
    va_list copy;
    // Formatting uses up the list it reads, and writeLogLine needs `args` unread when the message
    // is too long.
    va_copy(copy, args);
    const int n = vsnprintf(text, sizeof(text), format, copy);
    va_end(copy);
    if (n < 0) return;
    std::lock_guard<std::mutex> lock(_mutex);
    const size_t length = static_cast<size_t>(n);
    if (length >= sizeof(text)) {
        // Too long to compare whole: never merged with anything.
        if (_held.load(std::memory_order_relaxed) != 0) writeCountLocked();
        _haveLast = false;
        cocos2d::writeLogLine(format, args);
        _lastWrite = _clock();
        return;
    }
    const int64_t now = _clock();
    if (_haveLast && length == _lastLength && std::memcmp(text, _last, length) == 0) {
        _held.fetch_add(1, std::memory_order_relaxed);
        // The current repeat is already counted. With an interval of 1000 and a line written at 0,
        // repeats at 300, 700 and 1000 give one "repeated 3 times" line at 1000.
        if (now - _lastWrite >= _intervalMs) writeCountLocked();
        return;
    }
    // Must run before the copy below, because the count line prints the old text from `_last`.
    if (_held.load(std::memory_order_relaxed) != 0) writeCountLocked();
    std::memcpy(_last, text, length + 1);
    _lastLength = length;
    _haveLast = true;
    cocos2d::log("%s", text);
    _lastWrite = now;
}

void LogLimiter::flushHeld(bool force) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_held.load(std::memory_order_relaxed) == 0) return;
    if (force || _clock() - _lastWrite >= _intervalMs) writeCountLocked();
}

void LogLimiter::writeCountLocked() {
    const int held = _held.exchange(0, std::memory_order_relaxed);
    if (held == 0) return;
    cocos2d::log("last message repeated %d %s: %s", held, held == 1 ? "time" : "times", _last);
    _lastWrite = _clock();
}

LogLimiter& networkErrorLog() {
    // Never destroyed: threads of the network path may log during exit.
    static LogLimiter* limiter = new LogLimiter();
    return *limiter;
}
