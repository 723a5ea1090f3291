#pragma once
// Shared helpers of the HTTP task tests: the local HTTP server they talk to,
// a frame driver, and a log capture.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HttpTask.h"
#include "UtilEx.h"
#include "base/CCAutoreleasePool.h"
#include "base/ccLog.h"
#include "support/ServerProcess.h"

extern char** environ;

namespace httptest {

// The server's pattern: byte k is (k * 7 + k / 251) & 0xFF.
inline std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>((k * 7 + k / 251) & 0xFF);
    return s;
}

inline std::string noise(size_t n, unsigned salt) {
    std::string s(n, '\0');
    unsigned x = 2463534242u ^ salt;
    for (size_t k = 0; k < n; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[k] = static_cast<char>(x & 0xFF);
    }
    return s;
}

inline std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string makeTempDir(const std::string& tag) {
    std::string tmpl = ::testing::TempDir() + "http_" + tag + "_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    return std::string(buf.data());
}

// tools/testserver/httpserver.py serving its own temporary folder. One per
// test process, started on first use; it ends when our end of its stdin
// closes, which happens at exit even if the test dies.
class Server {
public:
    static Server& get() {
        static Server server;
        return server;
    }

    bool ok() const { return port() > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    const std::string& folder() const { return _folder; }
    std::string file(const std::string& rel) const { return _folder + "/" + rel; }

    ~Server() {
        _process.reset();  // stopped before its folder goes
        if (!_folder.empty()) UtilEx::removeFile(_folder);
    }

private:
    Server() {
        _folder = makeTempDir("server");
        if (_folder.empty()) return;
        const std::string script = std::string(DORV_SOURCE_DIR) + "/tools/testserver/httpserver.py";
        _process = std::make_unique<testsupport::ServerProcess>(
            std::vector<std::string>{"python3", script, "--max-seconds", "600", _folder});
    }

    int port() const { return _process ? _process->port() : 0; }

    std::string _folder;
    std::unique_ptr<testsupport::ServerProcess> _process;
};

// The end of an engine frame: the director drains the autorelease pool.
inline void endFrame() { cocos2d::PoolManager::getInstance()->getCurrentPool()->clear(); }

// One frame as the shell runs it: the HttpManager pass, then the pool.
inline void frame() {
    HttpManager::getInstance()->release();
    endFrame();
}

// Runs `step` until `done` holds, at most `maxSteps` times and never past a
// generous wall-clock bound (a guard against a hung peer, not a measurement).
inline bool runUntil(const std::function<bool()>& done, const std::function<void()>& step, int maxSteps = 40000,
                     int maxSeconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    for (int i = 0; i < maxSteps && !done(); ++i) {
        step();
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    return done();
}

inline bool framesUntil(const std::function<bool()>& done, int maxFrames = 40000, int maxSeconds = 60) {
    return runUntil(done, frame, maxFrames, maxSeconds);
}

inline void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

inline std::string addressText(const void* p) {
    char buf[32];
    snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

inline size_t countOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// Sends the log to a file of the test's own for its lifetime.
class LogCapture {
public:
    LogCapture() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = ::testing::TempDir() + "http_log_" + std::to_string(getpid()) + "_" + info->name() + ".log";
        unlink(_path.c_str());
        cocos2d::logdetail::setLogFilePathForTesting(_path.c_str());
    }
    ~LogCapture() {
        cocos2d::logdetail::setLogFilePathForTesting("./dorv.log");
        unlink(_path.c_str());
    }
    std::string text() const { return readRaw(_path); }

private:
    std::string _path;
};

// Every test starts with no manager left over from the one before and a
// folder of its own; the server is started once per process.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpManager::globalInit();
        ASSERT_TRUE(Server::get().ok()) << "the local HTTP server did not start";
        dir_ = makeTempDir("work");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        HttpManager::destroyInstance();
        endFrame();
        UtilEx::removeFile(dir_);
    }

    std::string url(const std::string& path) const { return Server::get().url(path); }
    std::string at(const std::string& rel) const { return dir_ + "/" + rel; }

    LogCapture log_;
    std::string dir_;
};

}  // namespace httptest

#include "HttpDownloader.h"
#include "HttpRequester.h"
#include "HttpUploader.h"

namespace httptest {

// What one callback received.
struct Call {
    std::string url;
    std::string second;  // path or params
    std::string body;    // body or response
    int size = 0;
    int id = 0;          // requests only
};

struct Calls {
    std::vector<Call> list;

    size_t size() const { return list.size(); }
    const Call& operator[](size_t i) const { return list[i]; }

    HttpDownloader::Callback download() {
        return [this](const std::string& u, const std::string& p, const std::string& b, int s) {
            list.push_back({u, p, b, s, 0});
        };
    }
    HttpUploader::Callback upload() {
        return [this](const std::string& u, const std::string& p, const std::string& b, int s) {
            list.push_back({u, p, b, s, 0});
        };
    }
    HttpRequester::Callback request() {
        return [this](const std::string& u, const std::string& p, const std::string& b, int s, int id) {
            list.push_back({u, p, b, s, id});
        };
    }
};

}  // namespace httptest
