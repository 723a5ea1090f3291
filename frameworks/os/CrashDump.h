#pragma once
// Crash dumps: when the client dies of a fatal signal it leaves a minidump of
// the crashing thread in its current folder, readable by minidump tools and
// by lldb, so a crash on a player's machine can be looked at afterwards.
#include <cstddef>
#include <ctime>

namespace os {

// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that run
// on an alternate signal stack (so a stack overflow is caught too), keeping
// the handlers that were there. Everything the handler needs is prepared
// here: when it runs it allocates nothing, takes no lock and calls only
// async-signal-safe functions.
//
// On a crash the handler writes "<prefix>-YYYYMMDD-HHMMSS-D.dmp" in the
// current folder, in local time, D being the first digit 0..8 whose file does
// not exist yet (else "9", replaced), with mode 0600. It then puts back the
// previous handler of that signal and lets the signal happen again, so the
// process dies of the same signal or the previous handler runs.
//
// Call it from the main thread; the alternate stack is that thread's. A second
// call while installed does nothing and returns true; false means the
// handlers could not be installed.
bool installCrashHandler();

// Puts back the handlers and the alternate stack that were there before.
void uninstallCrashHandler();

bool crashHandlerInstalled();

// The dumps' name prefix, taken from the executable at install; empty before.
const char* crashDumpPrefix();

// The file name of exePath (what follows its last '/') without its
// extension, which starts at the file name's last '.'; a dot in a folder name
// or leading the file name cuts nothing. Writes at most outSize - 1 chars and
// a NUL into out (nothing when outSize is 0); returns the untruncated length.
size_t dumpNamePrefix(const char* exePath, char* out, size_t outSize);

// Makes the handler take `t` (seconds since the epoch) as the time of the
// crash, for the name and the dump's time stamp; 0 goes back to the clock.
// When set before install, the local-time table is also built from `t`.
void setCrashClockForTest(std::time_t t);

// Writes through a null pointer: the shell's way to check the crash path.
void crashForTest();

}  // namespace os
