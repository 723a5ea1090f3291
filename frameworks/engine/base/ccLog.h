#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace cocos2d {

// Every line of the engine and the game goes through here: it is stamped with
// the local time and the milliseconds since the previous line, then written to
// standard output, the debug console and "./dorv.log". Safe from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The older spelling some engine code still uses.
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

void writeLogLine(const char* format, va_list args);

namespace logdetail {
// Room for the text of a line before its newline; the buffer adds the newline and NUL.
constexpr size_t kLineBuffer = 16384;
constexpr size_t kTextRoom = kLineBuffer - 3;

// Builds one line into `buf` (kLineBuffer bytes) for the wall-clock moment
// `nowTicks` (100 ns units since 1970), given the previous line's moment.
// Returns the length up to and including the line feed.
size_t formatLine(char* buf, int64_t nowTicks, int64_t lastTicks, const char* format, va_list args);

// Wall clock in 100 ns ticks since 1970.
int64_t wallClockTicks();

// Where the file goes, for tests that must not touch the working directory.
void setLogFilePathForTesting(const char* path);
}  // namespace logdetail

}  // namespace cocos2d
