#pragma once
// SDL's testsprite2 (Debian package libsdl2-tests) as the plain peer of the
// sprite benchmarks: the same number of sprites in a 960 x 640 window of the
// same X server, its OpenGL renderer, vsync off.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

constexpr const char* kTestspriteDir = "/usr/libexec/installed-tests/SDL2";

inline bool haveTestsprite() { return access((std::string(kTestspriteDir) + "/testsprite2").c_str(), X_OK) == 0; }

// testsprite2 prints its frames per second every five seconds and keeps
// drawing after its iterations; it is stopped once its reports cover `frames` frames.
inline double testspriteFps(int n, int frames) {
    int out[2];
    if (pipe(out) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (chdir(kTestspriteDir) != 0) _exit(127);
        setenv("SDL_RENDER_VSYNC", "0", 1);
        const std::string count = std::to_string(n), iterations = std::to_string(frames);
        execl("./testsprite2", "testsprite2", "--renderer", "opengl", "--geometry", "960x640", "--iterations",
              iterations.c_str(), count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return 0;
    }
    FILE* in = fdopen(out[0], "r");
    char line[256];
    double sum = 0, seen = 0;
    int reports = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (seen < frames && std::chrono::steady_clock::now() < until && fgets(line, sizeof(line), in)) {
        const char* at = strstr(line, "frames per second");
        if (!at) continue;
        const char* num = strstr(line, "INFO: ");
        const double fps = atof(num ? num + 6 : line);
        sum += fps;
        seen += fps * 5;
        ++reports;
    }
    kill(pid, SIGTERM);
    fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return reports ? sum / reports : 0;
}

}  // namespace bench
