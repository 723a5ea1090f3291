#pragma once
// Process-level services that the desktop shell expects of its platform.
#include <cstdint>
#include <string>

namespace os {

// Folder of the running executable, '/'-separated, with a trailing '/'.
// Read from /proc/self/exe once; "./" when that link cannot be read.
const std::string& executableDir();

// Full path of the running executable.
const std::string& executablePath();

// The desktop build opens a console window for its standard streams. Here the
// process already has its terminal, so both calls keep the streams as they are.
bool allocConsole();
void freeConsole();

// Monotonic clock in seconds, for frame pacing and intervals.
double monotonicSeconds();

}  // namespace os
