#pragma once
// The engine's file calls that the standard library has no form for: opening
// the log file without following a link planted in its place, and asking
// whether a file may be read. Everything else the engine reads goes through
// FileUtils and the standard streams.
#include <cstdio>

namespace cocos2d {
namespace platform {

// Creates or truncates `path` for reading and writing (mode 0644, close on
// exec), refusing a symbolic link in its place; null when it cannot be opened.
FILE* openTruncatedNoFollow(const char* path);

// True when the calling process may read `path`.
bool isReadableFile(const char* path);

}  // namespace platform
}  // namespace cocos2d
