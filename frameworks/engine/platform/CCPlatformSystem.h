#pragma once
// The engine's calls to the system that the standard library has no form
// for: opening the log file without following a link planted in its place,
// asking whether a file may be read, and the wall clock and local calendar
// time the log stamps its lines with. Everything else the engine reads goes
// through FileUtils and the standard streams; its sockets are in CCSocket.h.
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace cocos2d {
namespace platform {

// Creates or truncates `path` for reading and writing (mode 0644, close on
// exec), refusing a symbolic link in its place; null when it cannot be opened.
FILE* openTruncatedNoFollow(const char* path);

// True when the calling process may read `path`.
bool isReadableFile(const char* path);

// The wall clock in seconds and nanoseconds since 1970.
void wallClock(int64_t* seconds, long* nanoseconds);

// `seconds` since 1970 as local calendar time; safe from any thread.
void localCalendarTime(time_t seconds, struct tm* local);

}  // namespace platform
}  // namespace cocos2d
