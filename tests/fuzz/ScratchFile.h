#pragma once
// A per-process file the fuzz targets write each input to, for readers that
// only take a path; in memory (/dev/shm) when it can be.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzzsupport {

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
