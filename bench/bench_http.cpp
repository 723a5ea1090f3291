// Downloads many files from a local nginx with an HttpDownloader driven one
// tick per frame, and compares the total time with the curl command-line
// tool fetching the same files in one process: one file after another on a
// kept connection, and --parallel with at most 32 at a time (our connection
// cap per host). Two sizes: 200 x 64 KiB and 20 x 4 MiB. Ours runs with its
// frames back to back and with every frame padded to 1/60 s.
//
// nginx runs as the invoking user, from <build>/nginx (its configuration,
// pid, temp and log paths, the served files and the downloads all live
// there), on 127.0.0.1 and a port found free just before it starts, in the
// foreground as this program's child; it is stopped on every way out,
// including this program's death (the kernel sends it SIGTERM).
//
// Each round runs ours and both peers back to back; the table gives the
// median of the rounds and the range of the paired ratios (peer time / our
// time: above 1.00x ours is faster). The first round also checks that every
// downloaded file, ours and curl's, equals the served one. Prints figures
// only; nothing is asserted about time.
//
//   bench_http [rounds]      (default 7)
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

constexpr int kMaxFrames = 2000000;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kParallelMax = 32;  // the downloader's connection cap per host
// nginx's temp folders, all under <build>/nginx/temp ("body": client_body_temp_path).
constexpr const char* kTempPaths[] = {"body", "proxy", "fastcgi", "uwsgi", "scgi"};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// <build>: the folder above the one holding this program (build/bin/bench_http).
std::string buildDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    for (int i = 0; i < 2; ++i) path = path.substr(0, path.find_last_of('/'));
    return path;
}

// A folder every user can enter and read, whatever the umask.
bool makeOpenDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return ::chmod(path.c_str(), 0755) == 0;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fchmod(fileno(f), 0644) == 0 && ok;
    return fclose(f) == 0 && ok;
}

bool readFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

std::string fileBytes(int index, size_t size) {
    std::string bytes(size, '\0');
    for (size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>((k * 31 + (k >> 12) + static_cast<size_t>(index)) & 0xFF);
    return bytes;
}

int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// The real uid of every process whose parent is `pid` (nginx's workers).
std::vector<long> childUids(pid_t pid) {
    std::vector<long> uids;
    DIR* proc = opendir("/proc");
    if (!proc) return uids;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + e->d_name + "/status");
        std::string line;
        long ppid = -1, uid = -1;
        while (std::getline(status, line)) {
            if (line.compare(0, 5, "PPid:") == 0) ppid = std::atol(line.c_str() + 5);
            if (line.compare(0, 4, "Uid:") == 0) uid = std::atol(line.c_str() + 4);
        }
        if (ppid == pid) uids.push_back(uid);
    }
    closedir(proc);
    return uids;
}

// nginx in the foreground, as the invoking user, under <build>/nginx.
class Nginx {
public:
    explicit Nginx(const std::string& prefix) : _prefix(prefix) {}
    ~Nginx() { stop(); }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // Starts it on a port found free just now; another program may take the
    // port in between, so a start that fails is tried again on a new port.
    bool start(std::string* why) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            _port = freePort();
            if (_port <= 0) {
                *why = "no free port";
                return false;
            }
            if (!writeConfig(why)) return false;
            if (spawn(why) && waitReady(why)) return true;
            stop();
        }
        return false;
    }

    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            gone = waitpid(_pid, &status, WNOHANG) == _pid;
            if (!gone) usleep(10 * 1000);
        }
        if (!gone) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
        }
        _pid = -1;
    }

    pid_t pid() const { return _pid; }
    int port() const { return _port; }
    std::string errorLog() const { return _prefix + "/error.log"; }

private:
    bool writeConfig(std::string* why) {
        for (const char* d : {"", "/temp"}) makeOpenDir(_prefix + d);
        std::ostringstream c;
        c << "daemon off;\n";
        // A master started by root hands its workers to "nobody", who could
        // neither write the temp paths nor, maybe, read the files: keep them
        // as the invoking user. Anyone else's workers are that user already
        // (nginx refuses the directive without root).
        if (geteuid() == 0) {
            passwd* pw = getpwuid(geteuid());
            group* gr = getgrgid(getegid());
            if (!pw || !gr) {
                *why = "cannot name the invoking user";
                return false;
            }
            c << "user " << pw->pw_name << " " << gr->gr_name << ";\n";
        }
        c << "worker_processes 1;\n"
             "pid nginx.pid;\n"
             "lock_file nginx.lock;\n"
             "error_log error.log warn;\n"
             "events { worker_connections 256; }\n"
             "http {\n"
             "  access_log off;\n"
             "  default_type application/octet-stream;\n"
             "  sendfile on;\n"
             "  keepalive_requests 100000;\n";
        for (const char* t : kTempPaths)
            c << "  " << (strcmp(t, "body") == 0 ? "client_body" : t) << "_temp_path temp/" << t << ";\n";
        c << "  server {\n"
             "    listen 127.0.0.1:"
          << _port
          << ";\n"
             "    root www;\n"
             "  }\n"
             "}\n";
        if (!writeFile(_prefix + "/nginx.conf", c.str())) {
            *why = "cannot write " + _prefix + "/nginx.conf";
            return false;
        }
        return true;
    }

    bool spawn(std::string* why) {
        std::vector<std::string> args = {"nginx", "-p", _prefix, "-c", "nginx.conf", "-e", errorLog()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const char* paths[] = {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"};
        const char* exe = nullptr;
        for (const char* p : paths)
            if (access(p, X_OK) == 0) exe = p;
        if (!exe) {
            *why = "nginx is not installed (tools/bootstrap.sh installs nginx-light)";
            return false;
        }
        _pid = fork();
        if (_pid == 0) {
            // Whatever way this program ends, nginx goes with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            execv(exe, argv.data());
            _exit(127);
        }
        if (_pid < 0) {
            *why = "cannot fork";
            return false;
        }
        return true;
    }

    bool waitReady(std::string* why) {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                *why = "nginx exited at start; see " + errorLog();
                return false;
            }
            if (accepts(_port)) return true;
            usleep(10 * 1000);
        }
        *why = "nginx did not listen within 5 s; see " + errorLog();
        return false;
    }

    std::string _prefix;
    pid_t _pid = -1;
    int _port = 0;
};

Nginx* s_nginx = nullptr;
// The figures; stdout itself takes the library's log lines, sent to /dev/null.
FILE* g_report = stdout;

void stopOnSignal(int sig) {
    if (s_nginx && s_nginx->pid() > 0) kill(s_nginx->pid(), SIGTERM);
    signal(sig, SIG_DFL);
    raise(sig);
}

struct Workload {
    const char* name;
    int files;
    size_t size;
};

struct TaskRun {
    double seconds = 0.0;
    double worstFrame = 0.0;  // seconds of work in the longest frame, padding excluded
    long frames = 0;
    int ok = 0;
};

// One HttpDownloader for all files, driven only by the per-frame pass. With
// `paced` each frame is padded to 1/60 s, as a game running at 60 fps would.
TaskRun runOurs(const std::vector<std::string>& urls, const std::string& outDir, size_t size, bool paced) {
    TaskRun run;
    HttpDownloader* d = HttpDownloader::create();
    if (!d) return run;
    d->retain();
    int finished = 0;
    d->setCallback([&](const std::string&, const std::string&, const std::string&, int got) {
        ++finished;
        if (got == static_cast<int>(size)) ++run.ok;
    });
    auto t0 = Clock::now();
    auto frameStart = t0;
    for (long f = 0; f < kMaxFrames && finished < static_cast<int>(urls.size()); ++f) {
        auto work = Clock::now();
        // The requests are made in the first frame, as a script would make them.
        if (f == 0)
            for (size_t i = 0; i < urls.size(); ++i)
                d->addRequest(urls[i], outDir + "/" + std::to_string(i) + ".bin", 60);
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

// The curl tool in one process, "-o file url" pairs: one after another on
// one kept connection, or --parallel at most kParallelMax at a time.
// Negative when curl failed.
double runCurl(const std::vector<std::string>& urls, const std::string& outDir, bool parallel) {
    std::vector<std::string> args = {"curl", "-q", "--silent", "--no-progress-meter", "--show-error", "--fail"};
    if (parallel) {
        args.push_back("--parallel");
        args.push_back("--parallel-max");
        args.push_back(std::to_string(kParallelMax));
    }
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -seconds;
}

// Whether every file in outDir equals the one served for it.
bool sameBytes(const std::string& outDir, const Workload& w) {
    std::string got;
    for (int i = 0; i < w.files; ++i)
        if (!readFile(outDir + "/" + std::to_string(i) + ".bin", &got) || got != fileBytes(i, w.size)) return false;
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Spread {
    double median, low, high;
};

Spread spread(const std::vector<double>& v) {
    return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

std::vector<double> ratios(const std::vector<double>& peer, const std::vector<double>& ours) {
    std::vector<double> r;
    for (size_t i = 0; i < peer.size(); ++i) r.push_back(peer[i] / ours[i]);
    return r;
}

// Returns false when a download did not arrive whole.
bool runWorkload(const Workload& w, const std::string& prefix, int port, int rounds) {
    const std::string served = prefix + "/www/" + w.name;
    makeOpenDir(served);
    for (int i = 0; i < w.files; ++i)
        if (!writeFile(served + "/f" + std::to_string(i) + ".bin", fileBytes(i, w.size))) {
            fprintf(stderr, "cannot write the served files\n");
            return false;
        }
    std::vector<std::string> urls;
    for (int i = 0; i < w.files; ++i)
        urls.push_back("http://127.0.0.1:" + std::to_string(port) + "/" + w.name + "/f" + std::to_string(i) + ".bin");
    const std::string out = prefix + "/out";
    auto clean = [&] {
        UtilEx::removeFile(out);
        UtilEx::makeDirectory(out);
    };

    fprintf(g_report, "\n%d files of %zu bytes, %d rounds: seconds (frames)\n", w.files, w.size, rounds);
    fprintf(g_report, "%-6s %15s %15s %10s %10s %8s\n", "round", "ours", "ours@60fps", "curl", "curl-par", "worst");
    std::vector<double> tOurs, tPaced, tSeq, tPar, tWorst, fOurs, fPaced;
    bool ok = true;
    int framesWithin = 0;
    for (int r = 0; r < rounds; ++r) {
        const bool check = r == 0;
        clean();
        TaskRun ours = runOurs(urls, out, w.size, false);
        bool same = !check || sameBytes(out, w);
        clean();
        TaskRun paced = runOurs(urls, out, w.size, true);
        same = same && (!check || sameBytes(out, w));
        clean();
        double seq = runCurl(urls, out, false);
        same = same && (!check || sameBytes(out, w));
        clean();
        double par = runCurl(urls, out, true);
        same = same && (!check || sameBytes(out, w));
        if (check)
            fprintf(g_report, "(first round: every downloaded file %s the served one)\n",
                    same ? "equals" : "DIFFERS FROM");
        ok = ok && same && ours.ok == w.files && paced.ok == w.files && seq > 0 && par > 0;
        fprintf(g_report, "%-6d %8.4f (%4ld) %8.4f (%4ld) %10.4f %10.4f %8.2f\n", r + 1, ours.seconds, ours.frames,
                paced.seconds, paced.frames, seq, par, paced.worstFrame * 1000.0);
        tOurs.push_back(ours.seconds);
        tPaced.push_back(paced.seconds);
        tSeq.push_back(seq);
        tPar.push_back(par);
        tWorst.push_back(paced.worstFrame * 1000.0);
        fOurs.push_back(static_cast<double>(ours.frames));
        fPaced.push_back(static_cast<double>(paced.frames));
        if (paced.frames <= ours.frames + 2) ++framesWithin;
    }
    const bool seqFaster = median(tSeq) <= median(tPar);
    fprintf(g_report, "%-22s %10s %10s %10s %8s %s\n", "", "ours s", "peer s", "ratio", "range",
            "(peer time / our time)");
    auto row = [&](const char* what, const std::vector<double>& o, const std::vector<double>& p) {
        Spread s = spread(ratios(p, o));
        fprintf(g_report, "%-22s %10.4f %10.4f %9.2fx %.2f-%.2f\n", what, median(o), median(p), s.median, s.low,
                s.high);
    };
    std::vector<double> tBest;  // each round's faster curl mode
    for (size_t i = 0; i < tSeq.size(); ++i) tBest.push_back(std::min(tSeq[i], tPar[i]));
    row("ours vs curl", tOurs, tSeq);
    row("ours vs curl-par", tOurs, tPar);
    row("ours vs faster curl", tOurs, tBest);
    row("ours@60fps vs curl", tPaced, tSeq);
    row("ours@60fps vs curl-par", tPaced, tPar);
    row("ours@60fps vs faster", tPaced, tBest);
    fprintf(g_report, "the faster curl mode by its median: %s; \"faster\" takes each round's faster one\n",
            seqFaster ? "curl (one after another)" : "curl-par");
    Spread ft = spread(fOurs), fp = spread(fPaced), wf = spread(tWorst);
    fprintf(g_report, "frames: back to back %.0f ticks (%.0f-%.0f), at 60 fps %.0f frames (%.0f-%.0f); "
            "at 60 fps within the back-to-back ticks + 2 in %d of %d rounds\n",
            ft.median, ft.low, ft.high, fp.median, fp.low, fp.high, framesWithin, rounds);
    fprintf(g_report, "worst frame at 60 fps %.2f ms of work (%.2f-%.2f)\n", wf.median, wf.low, wf.high);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, stopOnSignal);
    cocos2d::logdetail::setLogFilePathForTesting("/dev/null");
    fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int report = ::dup(1);
    if (null >= 0 && report >= 0 && (g_report = fdopen(report, "w")) != nullptr) {
        setvbuf(g_report, nullptr, _IOLBF, 0);
        ::dup2(null, 1);
    } else {
        g_report = stdout;
    }
    if (null >= 0) ::close(null);
    HttpManager::globalInit();

    const std::string build = buildDir();
    if (build.empty()) {
        fprintf(stderr, "cannot find the build folder\n");
        return 1;
    }
    const std::string prefix = build + "/nginx";
    UtilEx::removeFile(prefix);
    if (!makeOpenDir(prefix) || !makeOpenDir(prefix + "/www")) {
        fprintf(stderr, "cannot make %s\n", prefix.c_str());
        return 1;
    }
    Nginx nginx(prefix);
    s_nginx = &nginx;
    std::string why;
    if (!nginx.start(&why)) {
        fprintf(stderr, "nginx did not start: %s\n", why.c_str());
        return 1;
    }
    // Its workers must be this user, to read the files and write the temp
    // paths made here; the first round's byte check shows they read them.
    std::vector<long> workers;
    for (int i = 0; i < 200 && workers.empty(); ++i) {
        workers = childUids(nginx.pid());
        if (workers.empty()) usleep(10 * 1000);
    }
    if (workers.empty()) {
        fprintf(stderr, "nginx started no worker; see %s\n", nginx.errorLog().c_str());
        return 1;
    }
    for (long uid : workers)
        if (uid != static_cast<long>(getuid())) {
            fprintf(stderr, "an nginx worker runs as uid %ld, not as this user\n", uid);
            return 1;
        }
    for (const char* t : kTempPaths)
        if (access((prefix + "/temp/" + t).c_str(), W_OK | X_OK) != 0) {
            fprintf(stderr, "nginx's temp path %s/temp/%s is not writable by this user\n", prefix.c_str(), t);
            return 1;
        }
    fprintf(g_report, "nginx on 127.0.0.1:%d (pid %d), served from %s/www\n", nginx.port(),
            static_cast<int>(nginx.pid()), prefix.c_str());
    fprintf(g_report, "  ours        one HttpDownloader into files, one tick per frame, frames back to back\n");
    fprintf(g_report, "  ours@60fps  the same with every frame padded to 1/60 s\n");
    fprintf(g_report, "  curl        the curl tool, one process, one file after another on a kept connection\n");
    fprintf(g_report, "  curl-par    the curl tool, one process, --parallel --parallel-max %d\n", kParallelMax);
    fprintf(g_report, "  worst       the longest frame of the 60 fps run, ms of work (padding excluded)\n");

    // What the peer's figures include beyond the transfers: curl's own
    // start-up and exit, fetching one empty file.
    writeFile(prefix + "/www/empty", "");
    std::vector<double> startup;
    for (int r = 0; r < rounds; ++r)
        startup.push_back(runCurl({"http://127.0.0.1:" + std::to_string(nginx.port()) + "/empty"}, prefix, false));
    ::unlink((prefix + "/0.bin").c_str());
    Spread su = spread(startup);
    fprintf(g_report, "  (curl fetching one empty file takes %.2f ms, %.2f-%.2f: its start-up is in its figures)\n",
            su.median * 1000.0, su.low * 1000.0, su.high * 1000.0);

    bool ok = su.low > 0;
    for (const Workload& w : {Workload{"64k", 200, 64 * 1024}, Workload{"4m", 20, 4 * 1024 * 1024}})
        ok = runWorkload(w, prefix, nginx.port(), rounds) && ok;
    if (!ok) fprintf(g_report, "note: some downloads did not arrive whole; the figures above are not comparable\n");

    nginx.stop();
    s_nginx = nullptr;
    UtilEx::removeFile(prefix + "/out");
    UtilEx::removeFile(prefix + "/www");
    return ok ? 0 : 1;
}
