#pragma once
// Helpers of the network tests: a peer on raw POSIX sockets written apart
// from the library, a frame builder with its own CRC, and bounded waits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/INetworkCallback.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;

// The bytes of a literal, embedded zeros included (without the final one).
template <size_t N>
Bytes bytesOf(const char (&s)[N]) {
    return Bytes(s, s + N - 1);
}

// CRC-16/KERMIT the long way: an MSB-first register over bit-reversed input,
// the result reversed; shares nothing with the library's table.
inline uint16_t reverseBits(uint16_t v, int n) {
    uint16_t r = 0;
    for (int i = 0; i < n; ++i)
        if (v >> i & 1) r = static_cast<uint16_t>(r | (1u << (n - 1 - i)));
    return r;
}

inline uint16_t refCrc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (reverseBits(p[i], 8) << 8));
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>((crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1));
    }
    return reverseBits(crc, 16);
}

// One frame as a peer writes it.
inline Bytes refFrame(const Bytes& body, uint16_t counter = 0, const uint8_t key[4] = nullptr) {
    Bytes f(16, 0);
    auto put16 = [&](size_t at, uint16_t v) {
        f[at] = static_cast<uint8_t>(v);
        f[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, 0xCCEE);
    put16(2, static_cast<uint16_t>(body.size()));
    put16(4, refCrc16(body.data(), body.size()));
    put16(6, counter);
    put16(6, refCrc16(f.data(), 16));
    if (key)
        for (int i = 0; i < 4; ++i) f[4 + i] ^= key[i];
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

inline uint32_t refKey(uint32_t client, uint32_t nonce, uint32_t addend) { return client + (client ^ nonce) + addend; }

using Clock = std::chrono::steady_clock;

// Polls `done` until it holds or `ms` pass, running `step` between polls.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000, const std::function<void()>& step = {}) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (int i = 0; i < 1000000; ++i) {
        if (step) step();
        if (done()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Writes all n bytes to a blocking or non-blocking socket (bounded).
inline bool sendAllFd(int fd, const void* data, size_t n, int ms = 10000) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (done < n) {
        ssize_t r = ::send(fd, p + done, n - done, MSG_NOSIGNAL);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (Clock::now() > deadline) return false;
            pollfd pf{fd, POLLOUT, 0};
            ::poll(&pf, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

// A connected socket of the peer, blocking calls bounded by poll.
class PeerConn {
public:
    PeerConn() = default;
    explicit PeerConn(int fd) : m_fd(fd) {}
    ~PeerConn() { close(); }
    PeerConn(PeerConn&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    PeerConn& operator=(PeerConn&& o) noexcept {
        if (this != &o) {
            close();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    bool sendAll(const Bytes& data) { return sendAll(data.data(), data.size()); }
    bool sendAll(const void* data, size_t n) { return sendAllFd(m_fd, data, n); }

    // Exactly n bytes within ms; false on close, error or time-out.
    bool recvExact(Bytes& out, size_t n, int ms = 5000) {
        out.resize(n);
        size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (done < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd pf{m_fd, POLLIN, 0};
            if (::poll(&pf, 1, static_cast<int>(left)) <= 0) continue;
            ssize_t r = ::recv(m_fd, out.data() + done, n - done, 0);
            if (r <= 0) {
                if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                return false;
            }
            done += static_cast<size_t>(r);
        }
        return true;
    }

    // One frame: header and body.
    bool recvFrame(Bytes& header, Bytes& body, int ms = 5000) {
        if (!recvExact(header, 16, ms)) return false;
        const size_t len = header[2] | (header[3] << 8);
        if (len == 0) {
            body.clear();
            return true;
        }
        return recvExact(body, len, ms);
    }

    // True when the other side has closed (end of stream within ms).
    bool waitClosed(int ms = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        uint8_t scratch[4096];
        while (Clock::now() < deadline) {
            pollfd pf{m_fd, POLLIN, 0};
            if (::poll(&pf, 1, 50) <= 0) continue;
            ssize_t r = ::recv(m_fd, scratch, sizeof(scratch), 0);
            if (r == 0) return true;
            if (r < 0 && errno != EAGAIN && errno != EINTR) return true;
        }
        return false;
    }

    void setReceiveBuffer(int bytes) { ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)); }

    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// A listening socket on 127.0.0.1 with a port the system picks.
class PeerListener {
public:
    explicit PeerListener(int backlog = 128) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_fd, backlog);
        socklen_t len = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~PeerListener() { close(); }

    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

    PeerConn accept(int ms = 5000) {
        pollfd pf{m_fd, POLLIN, 0};
        if (::poll(&pf, 1, ms) <= 0) return PeerConn();
        return PeerConn(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
    }

    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A plain blocking client socket of the peer.
inline PeerConn peerConnect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return PeerConn();
    }
    return PeerConn(fd);
}

// A port on which nothing listens (bound, then closed again).
inline uint16_t closedPort() {
    PeerListener l;
    return l.port();
}

// Records every event in order.
struct Event {
    enum Kind { ACCEPT, RECV, DISCONNECT, CONNECT } kind = RECV;
    NetID netId = -1;
    Bytes body;
    bool nullBody = false;
    int requestId = 0;
    int success = 0;
    uint16_t port = 0;
};

class Recorder : public INetworkCallback {
public:
    std::vector<Event> events;

    void OnAccept(uint16_t listenPort, NetID netId, uint32_t, uint16_t) override {
        Event e;
        e.kind = Event::ACCEPT;
        e.netId = netId;
        e.port = listenPort;
        events.push_back(e);
    }
    void OnRecv(NetID netId, uint16_t, uint8_t, const char* body, int length) override {
        Event e;
        e.kind = Event::RECV;
        e.netId = netId;
        e.nullBody = body == nullptr;
        if (body) e.body.assign(body, body + length);
        events.push_back(e);
    }
    void OnDisconnect(NetID netId) override {
        Event e;
        e.kind = Event::DISCONNECT;
        e.netId = netId;
        events.push_back(e);
    }
    void OnConnect(uint8_t success, int requestId, NetID netId, uint32_t, uint16_t) override {
        Event e;
        e.kind = Event::CONNECT;
        e.success = success;
        e.requestId = requestId;
        e.netId = netId;
        events.push_back(e);
    }

    // Runs every job waiting in the queue into this recorder, in order.
    void deliver(ThreadQueue<Job*>& jobs) {
        Job* job = nullptr;
        while (jobs.pop(job, 0)) {
            job->invoke(this);
            delete job;
        }
    }

    size_t count(Event::Kind k, NetID id = -2) const {
        size_t n = 0;
        for (const auto& e : events)
            if (e.kind == k && (id == -2 || e.netId == id)) ++n;
        return n;
    }
    std::vector<Bytes> bodies(NetID id) const {
        std::vector<Bytes> out;
        for (const auto& e : events)
            if (e.kind == Event::RECV && e.netId == id) out.push_back(e.body);
        return out;
    }
};

// Runs the network's update until `done` holds (bounded).
inline bool pump(BasicNetwork& net, const std::function<bool()>& done, int ms = 5000) {
    return waitFor(done, ms, [&] { net.update(); });
}

constexpr uint32_t kLoopback = 0x7F000001;

}  // namespace nettest
