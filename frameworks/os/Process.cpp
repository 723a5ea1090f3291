/*
 * Answers questions about the running process and starts and collects helper programs. The
 * executable's location is looked up on first use and kept for the rest of the run.
 */
#include "os/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <type_traits>

extern char** environ;

namespace os {

namespace {
struct ExeInfo {
    std::string path;
    std::string dir;
    ExeInfo() {
        char buf[PATH_MAX];
        // readlink adds no NUL, hence the explicit length below. "/opt/game/client" gives the
        // folder "/opt/game/"; on failure `path` stays empty.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        if (n <= 0) {
            dir = "./";
            return;
        }
        path.assign(buf, static_cast<size_t>(n));
        auto slash = path.find_last_of('/');
        dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    }
};
const ExeInfo& exeInfo() {
    static const ExeInfo info;
    return info;
}
}  // namespace

const std::string& executableDir() { return exeInfo().dir; }
const std::string& executablePath() { return exeInfo().path; }

bool allocConsole() { return true; }
void freeConsole() {}

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

static_assert(std::is_same<ProcessId, pid_t>::value, "ProcessId is the system's pid_t");

ProcessId currentProcessId() { return getpid(); }

// Signal 0 delivers nothing and only runs the checks, so EPERM still means the process is there.
bool processExists(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

int spawnProcess(const char* file, char* const argv[], ProcessId* pid) {
    return posix_spawnp(pid, file, nullptr, nullptr, argv, environ);
}

// With WNOHANG, 0 means still running; the child's id or -1 both count as done.
bool reapChild(ProcessId pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }

}  // namespace os
