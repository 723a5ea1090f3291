// Downloads 200 files of 64 KiB from the local test server with an
// HttpDownloader driven one tick per frame, and compares the total time with
// the curl command-line tool fetching the same 200 files in one process.
// Prints figures only; nothing is asserted.
//
//   bench_http [rounds]      (default 3)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HttpDownloader.h"
#include "HttpTask.h"
#include "UtilEx.h"
#include "base/CCAutoreleasePool.h"
#include "base/ccLog.h"

extern char** environ;

namespace {

constexpr int kFiles = 200;
constexpr size_t kFileSize = 64 * 1024;
constexpr int kMaxFrames = 2000000;
constexpr double kFrameSeconds = 1.0 / 60.0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string sourceDir() {
    std::string here = __FILE__;  // .../bench/bench_http.cpp
    for (int i = 0; i < 2; ++i) here = here.substr(0, here.find_last_of('/'));
    return here;
}

std::string makeTempDir(const char* tag) {
    std::string tmpl = std::string("/tmp/bench_http_") + tag + "_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

long long fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

class LocalServer {
public:
    explicit LocalServer(const std::string& folder) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::string script = sourceDir() + "/tools/testserver/httpserver.py";
        std::vector<std::string> args = {"python3", script, "--max-seconds", "1800", folder};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&_pid, "python3", &fa, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        _stdin = in[1];
        _stdout = out[0];
        std::string line;
        for (int i = 0; i < 200 && _pid > 0 && line.find('\n') == std::string::npos; ++i) {
            pollfd p{_stdout, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            ssize_t n = ::read(_stdout, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        if (line.compare(0, 5, "PORT ") == 0) _port = std::atoi(line.c_str() + 5);
    }
    ~LocalServer() {
        if (_stdin >= 0) ::close(_stdin);
        if (_pid > 0) {
            int status = 0;
            bool gone = false;
            for (int i = 0; i < 300 && !gone; ++i) {
                gone = waitpid(_pid, &status, WNOHANG) == _pid;
                if (!gone) usleep(10 * 1000);
            }
            if (!gone) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
            }
        }
        if (_stdout >= 0) ::close(_stdout);
    }
    int port() const { return _port; }

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    int _port = 0;
};

struct TaskRun {
    double seconds = 0.0;
    double worstFrame = 0.0;  // seconds of work in the longest frame, padding excluded
    long frames = 0;
    int ok = 0;
};

// One HttpDownloader for all 200, driven only by the per-frame pass. With
// `paced` each frame is padded to 1/60 s, as a game running at 60 fps would.
TaskRun runTask(const std::vector<std::string>& urls, const std::string& outDir, bool paced, bool toMemory = false) {
    TaskRun run;
    HttpDownloader* d = HttpDownloader::create();
    if (!d) return run;
    d->retain();
    int finished = 0;
    d->setCallback([&](const std::string&, const std::string&, const std::string&, int size) {
        ++finished;
        if (size == static_cast<int>(kFileSize)) ++run.ok;
    });
    auto t0 = Clock::now();
    for (size_t i = 0; i < urls.size(); ++i)
        d->addRequest(urls[i], toMemory ? std::string() : outDir + "/" + std::to_string(i) + ".bin", 60);
    auto frameStart = t0;
    for (long f = 0; f < kMaxFrames && finished < static_cast<int>(urls.size()); ++f) {
        auto work = Clock::now();
        HttpManager::getInstance()->release();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        run.worstFrame = std::max(run.worstFrame, secondsSince(work));
        ++run.frames;
        if (paced) {
            frameStart += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
            std::this_thread::sleep_until(frameStart);
        }
    }
    run.seconds = secondsSince(t0);
    d->release();
    HttpManager::destroyInstance();
    return run;
}

// The curl tool in one process: "-o file url" pairs, sequential by default,
// or with --parallel (at most 50 at a time, curl's default).
double runCurl(const std::vector<std::string>& urls, const std::string& outDir, bool parallel, int* ok) {
    std::vector<std::string> args = {"curl", "-q", "--silent", "--no-progress-meter", "--show-error", "--fail"};
    if (parallel) args.push_back("--parallel");
    for (size_t i = 0; i < urls.size(); ++i) {
        args.push_back("-o");
        args.push_back(outDir + "/" + std::to_string(i) + ".bin");
        args.push_back(urls[i]);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto t0 = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = secondsSince(t0);
    *ok = 0;
    for (size_t i = 0; i < urls.size(); ++i)
        if (fileSize(outDir + "/" + std::to_string(i) + ".bin") == static_cast<long long>(kFileSize)) ++*ok;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    signal(SIGPIPE, SIG_IGN);
    cocos2d::logdetail::setLogFilePathForTesting("/dev/null");
    HttpManager::globalInit();

    const std::string served = makeTempDir("served");
    const std::string out = makeTempDir("out");
    if (served.empty() || out.empty()) {
        fprintf(stderr, "cannot make temporary folders\n");
        return 1;
    }
    std::string bytes(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
        for (size_t k = 0; k < kFileSize; ++k) bytes[k] = static_cast<char>((k * 31 + static_cast<size_t>(i)) & 0xFF);
        if (!writeFile(served + "/f" + std::to_string(i) + ".bin", bytes)) {
            fprintf(stderr, "cannot write the served files\n");
            return 1;
        }
    }
    LocalServer server(served);
    if (server.port() <= 0) {
        fprintf(stderr, "the local HTTP server did not start\n");
        return 1;
    }
    std::vector<std::string> urls;
    for (int i = 0; i < kFiles; ++i)
        urls.push_back("http://127.0.0.1:" + std::to_string(server.port()) + "/files/f" + std::to_string(i) + ".bin");

    printf("%d files of %zu bytes from 127.0.0.1, %d rounds, seconds (frames)\n", kFiles, kFileSize, rounds);
    printf("  task       one HttpDownloader, one tick per frame, frames back to back, files\n");
    printf("  task@60fps the same with every frame padded to 1/60 s\n");
    printf("  task/mem   frames back to back, bodies kept in memory (no files)\n");
    printf("  curl       the curl tool, one process, one file after another\n");
    printf("  curl-par   the curl tool, one process, --parallel (50 at a time)\n");
    printf("  worst      the longest frame of the task@60fps run, ms of work (padding excluded)\n");
    printf("%-6s %16s %16s %16s %10s %10s %8s\n", "round", "task", "task@60fps", "task/mem", "curl", "curl-par", "worst");
    std::vector<double> tFree, tPaced, tMem, tCurl, tCurlPar, tWorst;
    bool allOk = true;
    auto clean = [&] {
        UtilEx::removeFile(out);
        UtilEx::makeDirectory(out);
    };
    for (int r = 0; r < rounds; ++r) {
        clean();
        TaskRun free = runTask(urls, out, false);
        clean();
        TaskRun paced = runTask(urls, out, true);
        clean();
        TaskRun mem = runTask(urls, out, false, true);
        clean();
        int okCurl = 0, okPar = 0;
        double curl = runCurl(urls, out, false, &okCurl);
        clean();
        double curlPar = runCurl(urls, out, true, &okPar);
        allOk = allOk && free.ok == kFiles && paced.ok == kFiles && mem.ok == kFiles && okCurl == kFiles &&
                okPar == kFiles && curl > 0 && curlPar > 0;
        printf("%-6d %9.3f (%4ld) %9.3f (%4ld) %9.3f (%4ld) %10.3f %10.3f %8.2f\n", r + 1, free.seconds, free.frames,
               paced.seconds, paced.frames, mem.seconds, mem.frames, curl, curlPar, paced.worstFrame * 1000.0);
        tFree.push_back(free.seconds);
        tPaced.push_back(paced.seconds);
        tMem.push_back(mem.seconds);
        tCurl.push_back(curl);
        tCurlPar.push_back(curlPar);
        tWorst.push_back(paced.worstFrame);
    }
    const double mFree = median(tFree), mPaced = median(tPaced), mMem = median(tMem), mCurl = median(tCurl),
                 mPar = median(tCurlPar);
    const double worst = *std::max_element(tWorst.begin(), tWorst.end());
    printf("%-6s %9.3f %6s %9.3f %6s %9.3f %6s %10.3f %10.3f %8.2f\n", "median", mFree, "", mPaced, "", mMem, "", mCurl,
           mPar, median(tWorst) * 1000.0);
    printf("ours (task) %.3f s, peer (curl) %.3f s, ratio %.2fx time\n", mFree, mCurl, mFree / mCurl);
    printf("worst frame of the 60 fps runs %.2f ms (median of the rounds' worst %.2f ms)\n", worst * 1000.0,
           median(tWorst) * 1000.0);
    printf("ratio task / curl            %.2f\n", mFree / mCurl);
    printf("ratio task@60fps / curl      %.2f\n", mPaced / mCurl);
    printf("ratio task/mem / curl        %.2f\n", mMem / mCurl);
    printf("ratio task / curl-par        %.2f\n", mFree / mPar);
    if (!allOk) printf("note: some downloads did not arrive whole; the figures above are not comparable\n");

    UtilEx::removeFile(out);
    UtilEx::removeFile(served);
    return allOk ? 0 : 1;
}
