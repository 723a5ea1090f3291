#pragma once
// A plain TCP client of the debug console for tests: connect, send a line,
// read up to the next prompt. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace testsupport {

// Upper bound for any single wait on the console; only reached when something is broken.
constexpr std::chrono::seconds kConsoleWait{10};

class Socket {
public:
    explicit Socket(int fd) : _fd(fd) {}
    ~Socket() {
        if (_fd >= 0) close(_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return _fd; }

private:
    int _fd;
};

inline int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

enum class ReadResult { Data, Closed, TimedOut, Error };

// Waits (bounded) for the next bytes and appends them to `out`.
inline ReadResult readSome(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ReadResult::TimedOut;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReadResult::Error;
        if (ready == 0) return ReadResult::TimedOut;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Error;
        if (n == 0) return ReadResult::Closed;
        out.append(buf, static_cast<size_t>(n));
        return ReadResult::Data;
    }
}

// Everything the console sends up to and including the next prompt that ends
// what it has sent so far.
inline std::string readReply(int fd) {
    auto deadline = std::chrono::steady_clock::now() + kConsoleWait;
    std::string out;
    while (out.size() < 2 || out.compare(out.size() - 2, 2, "> ") != 0) {
        if (readSome(fd, out, deadline) != ReadResult::Data) {
            ADD_FAILURE() << "no prompt; got so far: [" << out << "]";
            break;
        }
    }
    return out;
}

inline std::string command(int fd, const std::string& line) {
    EXPECT_TRUE(sendAll(fd, line));
    return readReply(fd);
}

// True when the console closed the connection (an orderly end of stream).
inline bool waitForClose(int fd) {
    auto deadline = std::chrono::steady_clock::now() + kConsoleWait;
    std::string ignored;
    for (;;) {
        ReadResult r = readSome(fd, ignored, deadline);
        if (r == ReadResult::Closed) return true;
        if (r != ReadResult::Data) return false;
    }
}

}  // namespace testsupport
