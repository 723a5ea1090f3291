// Loopback throughput of the TCP library against a plain blocking-socket
// client sending the same bytes, both talking to the same echo peer:
//   round trips per second with one frame in flight on one connection, and
//   frames per second with 100 connections and many frames in flight.
// Figures only. Each plain-socket run also reports the library's rate as a
// share of its own ("library_share"), taken from the library run before it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/INetworkCallback.h"
#include "basicnetwork/InnerServerMsgHead.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBody = 64;  // a typical small game message
constexpr int kConnections = 100;
constexpr int kWindow = 32;  // frames in flight per connection in the throughput runs

// Echoes every byte back on the connection it came from.
class EchoPeer {
public:
    EchoPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_listener, 1024);
        socklen_t len = sizeof(a);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        add(m_listener);
        m_thread = std::thread([this] { run(); });
    }
    ~EchoPeer() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_conns) ::close(fd);
        ::close(m_epoll);
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    void add(int fd) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    }
    void run() {
        std::vector<char> buf(1 << 16);
        epoll_event events[128];
        while (!m_stop) {
            int n = ::epoll_wait(m_epoll, events, 128, 20);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_listener) {
                    for (int c; (c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                        int one = 1;
                        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                        m_conns.push_back(c);
                        add(c);
                    }
                    continue;
                }
                ssize_t r = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
                if (r <= 0) {
                    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                    continue;
                }
                for (ssize_t done = 0; done < r;) {
                    ssize_t w = ::send(fd, buf.data() + done, static_cast<size_t>(r - done), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    done += w;
                }
            }
        }
    }

    int m_listener = -1;
    int m_epoll = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_conns;
};

EchoPeer& peer() {
    static EchoPeer p;
    return p;
}

struct Counting : INetworkCallback {
    long frames = 0;
    void OnAccept(uint16_t, NetID, uint32_t, uint16_t) override {}
    void OnRecv(NetID, uint16_t, uint8_t, const char*, int) override { ++frames; }
    void OnDisconnect(NetID) override {}
    void OnConnect(uint8_t, int, NetID, uint32_t, uint16_t) override {}
};

// The bytes the plain client sends: the same frame the library would write.
std::vector<char> plainFrame() {
    std::vector<char> body(kBody, 0x5A);
    std::vector<char> frame(kMsgHeadSize + kBody);
    const unsigned char zero[4] = {0, 0, 0, 0};
    buildMsgHead(reinterpret_cast<unsigned char*>(frame.data()), body.data(), body.size(), 0, zero);
    std::memcpy(frame.data() + kMsgHeadSize, body.data(), body.size());
    return frame;
}

int plainConnect() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(peer().port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

bool readExact(int fd, char* p, size_t n) {
    for (size_t done = 0; done < n;) {
        ssize_t r = ::recv(fd, p + done, n - done, 0);
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// Rates of the last (longest) run of each benchmark, for the shares.
double g_libRoundTrips = 0, g_plainRoundTrips = 0, g_libFrames = 0, g_plainFrames = 0;

double rate(long count, Clock::time_point start) {
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return s > 0 ? count / s : 0;
}

void BM_RoundTrip_Library(benchmark::State& state) {
    BasicNetwork net(10240, 0x100000);
    Counting counting;
    net.setCallback(&counting);
    net.start();
    NetID id = -1;
    if (!net.connect(0x7F000001, peer().port(), id, 2000)) {
        state.SkipWithError("connect failed");
        return;
    }
    std::vector<char> body(kBody, 0x5A);
    long trips = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const long want = counting.frames + 1;
        net.core().send(id, 1, body.data(), kBody);
        // The game calls update once a frame; here it spins to measure the road itself.
        for (long spins = 0; counting.frames < want && spins < 100000000; ++spins) net.update();
        ++trips;
    }
    g_libRoundTrips = rate(trips, start);
    state.SetItemsProcessed(trips);
    net.stop();
}

void BM_RoundTrip_PlainSocket(benchmark::State& state) {
    const int fd = plainConnect();
    std::vector<char> frame = plainFrame(), back(frame.size());
    long trips = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        readExact(fd, back.data(), back.size());
        ++trips;
    }
    g_plainRoundTrips = rate(trips, start);
    state.SetItemsProcessed(trips);
    if (g_libRoundTrips > 0 && g_plainRoundTrips > 0) state.counters["library_share"] = g_libRoundTrips / g_plainRoundTrips;
    ::close(fd);
}

void BM_Frames100_Library(benchmark::State& state) {
    BasicNetwork net(10240, 0x100000);
    Counting counting;
    net.setCallback(&counting);
    net.start();
    std::vector<NetID> ids;
    for (int i = 0; i < kConnections; ++i) {
        NetID id = -1;
        if (!net.connect(0x7F000001, peer().port(), id, 2000)) {
            state.SkipWithError("connect failed");
            return;
        }
        ids.push_back(id);
    }
    std::vector<char> body(kBody, 0x5A);
    long frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const long want = counting.frames + static_cast<long>(kConnections) * kWindow;
        for (int k = 0; k < kWindow; ++k)
            for (NetID id : ids) net.core().send(id, 1, body.data(), kBody);
        for (long spins = 0; counting.frames < want && spins < 100000000; ++spins) net.update();
        frames += static_cast<long>(kConnections) * kWindow;
    }
    g_libFrames = rate(frames, start);
    state.SetItemsProcessed(frames);
    net.stop();
}

void BM_Frames100_PlainSocket(benchmark::State& state) {
    std::vector<int> fds;
    for (int i = 0; i < kConnections; ++i) fds.push_back(plainConnect());
    std::vector<char> frame = plainFrame();
    std::vector<char> batch;
    for (int k = 0; k < kWindow; ++k) batch.insert(batch.end(), frame.begin(), frame.end());
    std::vector<char> back(batch.size());
    long frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int fd : fds) ::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL);
        for (int fd : fds) readExact(fd, back.data(), back.size());
        frames += static_cast<long>(kConnections) * kWindow;
    }
    g_plainFrames = rate(frames, start);
    state.SetItemsProcessed(frames);
    if (g_libFrames > 0 && g_plainFrames > 0) state.counters["library_share"] = g_libFrames / g_plainFrames;
    for (int fd : fds) ::close(fd);
}

}  // namespace

BENCHMARK(BM_RoundTrip_Library)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RoundTrip_PlainSocket)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Frames100_Library)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Frames100_PlainSocket)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
