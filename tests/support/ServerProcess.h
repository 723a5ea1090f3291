#pragma once
// A local test peer (tools/testserver/*.py) as a child process: it prints
// "PORT <n>" first, its further output can be read line by line, and it
// stops when its standard input closes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ServerProcess {
    using Clock = std::chrono::steady_clock;

public:
    // Starts argv (argv[0] looked up on the PATH unless it names a path) and
    // reads its port; port() is 0 where it did not start or said no port.
    explicit ServerProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&_pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        _stdin = in[1];
        _stdout = out[0];
        if (rc != 0) {
            _pid = -1;
            return;
        }
        // Give a slow machine a generous bound for the first line.
        const std::string first = line(20000);
        if (first.rfind("PORT ", 0) == 0) _port = static_cast<uint16_t>(std::stoi(first.substr(5)));
    }
    ~ServerProcess() {
        if (_stdin >= 0) ::close(_stdin);  // the server stops when its input closes
        if (_pid > 0) {
            int status = 0;
            bool gone = false;
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (!(gone = waitpid(_pid, &status, WNOHANG) == _pid) && Clock::now() < deadline) usleep(1000);
            if (!gone) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
            }
        }
        if (_stdout >= 0) ::close(_stdout);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t port() const { return _port; }

    // The next line of its output, or "" after ms without one.
    std::string line(int ms = 10000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto nl = _buffer.find('\n');
            if (nl != std::string::npos) {
                std::string l = _buffer.substr(0, nl);
                _buffer.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || _stdout < 0) return "";
            pollfd p{_stdout, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[512];
            ssize_t n = ::read(_stdout, buf, sizeof(buf));
            if (n <= 0) return "";
            _buffer.append(buf, static_cast<size_t>(n));
        }
    }
    // Reads lines until one equals `want`; false when the output ends first.
    bool expectLine(const std::string& want) {
        for (int i = 0; i < 100; ++i) {
            std::string l = line();
            if (l == want) return true;
            if (l.empty()) return false;
        }
        return false;
    }

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    uint16_t _port = 0;
    std::string _buffer;
};

}  // namespace testsupport
