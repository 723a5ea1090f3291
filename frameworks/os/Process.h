#pragma once
// Process-level services that the desktop shell expects of its platform:
// where the executable is, its console, a monotonic clock, the process's id,
// and starting and reaping the helper programs it hands work to.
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

// A process id (pid_t).
using ProcessId = int;

ProcessId currentProcessId();

// False only when no process of that id exists; a process we may not signal
// still counts as there.
bool processExists(long pid);

// Starts `file`, looked up on PATH, with `argv` (argv[0] first, ending with a
// null) and this process's environment; no shell is involved. 0 and the
// child's id in `pid`, or the error number.
int spawnProcess(const char* file, char* const argv[], ProcessId* pid);

// Collects the child if it has ended, without waiting; true when it has, or
// when it is no child of ours to wait for.
bool reapChild(ProcessId pid);

}  // namespace os
