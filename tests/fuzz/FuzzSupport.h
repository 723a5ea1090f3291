#pragma once
// What the fuzz targets share: the silencing of the log, and a per-process
// scratch file for readers that only take a path.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/ccLog.h"

namespace fuzzsupport {

// Rejected inputs log a line each, to the log file and to standard output:
// an unattended run would fill the disk with them. Both go nowhere here;
// libFuzzer reports on standard error.
inline void silenceLog() {
    cocos2d::logdetail::setLogFilePathForTesting("/dev/null");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    fflush(stdout);
    dup2(null, STDOUT_FILENO);
    close(null);
}

// The scratch file lives in memory (/dev/shm) when it can.

inline std::string scratchPath(const char* name) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/" + name + "_" + std::to_string(getpid());
}

inline bool writeFile(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

}  // namespace fuzzsupport
