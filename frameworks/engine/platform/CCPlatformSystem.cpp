/*
 * Thin wrappers over POSIX file and clock calls that keep no state between them.
 */
#include "platform/CCPlatformSystem.h"

#include <fcntl.h>
#include <unistd.h>

namespace cocos2d {
namespace platform {

FILE* openTruncatedNoFollow(const char* path) {
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb+");
    // fdopen takes over the descriptor only when it succeeds, so on failure it is closed here;
    // afterwards fclose on the stream closes both.
    if (!f) close(fd);
    return f;
}

bool isReadableFile(const char* path) { return access(path, R_OK) == 0; }

void wallClock(int64_t* seconds, long* nanoseconds) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    *seconds = static_cast<int64_t>(ts.tv_sec);
    *nanoseconds = ts.tv_nsec;
}

void localCalendarTime(time_t seconds, struct tm* local) { localtime_r(&seconds, local); }

}  // namespace platform
}  // namespace cocos2d
