// Loopback throughput of the TCP library against a plain blocking-socket
// client sending the same bytes, both talking to the same echo peer:
//   round trips per second with one frame in flight on one connection,
//   against a client that blocks in recv for the echo (and so pays a wake-up
//   every trip) and against one that polls for it without blocking, as ours
//   spins on update (our socket calls stay on the I/O thread), and
//   frames per second with 100 connections and 32 frames in flight on each,
//   against the peer sending prebuilt bytes, against one that frames each
//   body itself (header and checksums) as the library does, and against one
//   that frames on one thread and writes from another, as the library does;
//   and a game client's traffic: 3 connections, 2 messages a frame at 60
//   frames a second, where what counts is the processor time spent (every
//   thread of ours, the echo peer's thread not counted) against a plain
//   client that sends with blocking calls and reads what came back each frame.
// Figures only: each path runs ours and the peer in turn, nine times each,
// and prints the medians and the median of the paired ratios (ours / peer).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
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
    // Processor seconds the peer's thread has used.
    double cpuSeconds() {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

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

constexpr double kRunSeconds = 0.6;  // one measurement
constexpr int kRuns = 9;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Round trips per second.
double roundTripsOurs() {
    BasicNetwork net(10240, 0x100000);
    Counting counting;
    net.setCallback(&counting);
    net.start();
    NetID id = -1;
    if (!net.connect(0x7F000001, peer().port(), id, 2000)) return 0;
    std::vector<char> body(kBody, 0x5A);
    long trips = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds) {
        for (int i = 0; i < 64; ++i, ++trips) {
            const long want = counting.frames + 1;
            net.core().send(id, 1, body.data(), kBody);
            // The game calls update once a frame; here it spins to measure the road itself.
            for (long spins = 0; counting.frames < want && spins < 100000000; ++spins) net.update();
        }
    }
    const double rate = trips / secondsSince(start);
    net.stop();
    return rate;
}

// The echo of the first trip is checked against the frame sent: the peer
// does the whole trip. False (and the rate 0) when it does not come back whole.
double roundTripsPlain(int recvFlags) {
    const int fd = plainConnect();
    std::vector<char> frame = plainFrame(), back(frame.size());
    auto trip = [&] {
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        for (size_t done = 0; done < back.size();) {
            const ssize_t r = ::recv(fd, back.data() + done, back.size() - done, recvFlags);
            if (r > 0) {
                done += static_cast<size_t>(r);
            } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                return false;
            }
        }
        return true;
    };
    if (!trip() || back != frame) {
        std::printf("the echo of the plain client's first frame is not the frame sent\n");
        ::close(fd);
        return 0;
    }
    long trips = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds)
        for (int i = 0; i < 64; ++i, ++trips) trip();
    const double rate = trips / secondsSince(start);
    ::close(fd);
    return rate;
}

double roundTripsPeer() { return roundTripsPlain(0); }
double roundTripsPeerPolling() { return roundTripsPlain(MSG_DONTWAIT); }

// Frames per second over 100 connections, 32 in flight on each.
// Starts the library with `count` connections to the echo peer.
bool startConnected(BasicNetwork& net, Counting& counting, int count, std::vector<NetID>& ids) {
    net.setCallback(&counting);
    net.start();
    for (int i = 0; i < count; ++i) {
        NetID id = -1;
        if (!net.connect(0x7F000001, peer().port(), id, 2000)) return false;
        ids.push_back(id);
    }
    return true;
}

double framesOurs() {
    BasicNetwork net(10240, 0x100000);
    Counting counting;
    std::vector<NetID> ids;
    if (!startConnected(net, counting, kConnections, ids)) return 0;
    std::vector<char> body(kBody, 0x5A);
    long frames = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds) {
        const long want = counting.frames + static_cast<long>(kConnections) * kWindow;
        for (int k = 0; k < kWindow; ++k)
            for (NetID id : ids) net.core().send(id, 1, body.data(), kBody);
        for (long spins = 0; counting.frames < want && spins < 100000000; ++spins) net.update();
        frames += static_cast<long>(kConnections) * kWindow;
    }
    const double rate = frames / secondsSince(start);
    net.stop();
    return rate;
}

double framesPeer() {
    std::vector<int> fds;
    for (int i = 0; i < kConnections; ++i) fds.push_back(plainConnect());
    std::vector<char> frame = plainFrame();
    std::vector<char> batch;
    for (int k = 0; k < kWindow; ++k) batch.insert(batch.end(), frame.begin(), frame.end());
    std::vector<char> back(batch.size());
    long frames = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds) {
        for (int fd : fds) ::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL);
        for (int fd : fds) readExact(fd, back.data(), back.size());
        frames += static_cast<long>(kConnections) * kWindow;
    }
    const double rate = frames / secondsSince(start);
    for (int fd : fds) ::close(fd);
    return rate;
}

// A blocking client that frames every body itself each round, in the order
// the library is given them (every connection's k-th frame, then the next
// k): the cost of the headers and checksums that the prebuilt peer does not
// pay, without any library between the sender and the sockets.
struct FramingClient {
    static constexpr size_t kFrame = kMsgHeadSize + kBody;
    std::vector<int> fds;
    const std::vector<char> body = std::vector<char>(kBody, 0x5A);
    std::vector<std::vector<char>> batches = std::vector<std::vector<char>>(kConnections, std::vector<char>(kFrame * kWindow));
    std::vector<char> back = std::vector<char>(kFrame * kWindow);

    FramingClient() {
        for (int i = 0; i < kConnections; ++i) fds.push_back(plainConnect());
    }
    ~FramingClient() {
        for (int fd : fds) ::close(fd);
    }
    void frame() {
        const unsigned char zero[4] = {0, 0, 0, 0};
        for (int k = 0; k < kWindow; ++k)
            for (size_t c = 0; c < batches.size(); ++c) {
                char* out = batches[c].data() + kFrame * static_cast<size_t>(k);
                buildMsgHead(reinterpret_cast<unsigned char*>(out), body.data(), body.size(), static_cast<uint16_t>(k), zero);
                std::memcpy(out + kMsgHeadSize, body.data(), body.size());
            }
    }
    void sendAndReadBack() {
        for (size_t c = 0; c < fds.size(); ++c) ::send(fds[c], batches[c].data(), kFrame * kWindow, MSG_NOSIGNAL);
        for (int fd : fds) readExact(fd, back.data(), back.size());
    }
};

double framesPeerFraming() {
    FramingClient client;
    long frames = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds) {
        client.frame();
        client.sendAndReadBack();
        frames += static_cast<long>(kConnections) * kWindow;
    }
    return frames / secondsSince(start);
}

// The framing client again, split as the library is: this thread frames each
// round, a second thread writes the batches and reads the echoes, and each
// waits for the other by spinning on a round number. What the split alone
// costs, with nothing of the library around it.
double framesPeerTwoThreads() {
    FramingClient client;
    std::atomic<long> framed{0}, echoed{0};  // rounds
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (long round = 1;; ++round) {
            while (framed.load(std::memory_order_acquire) < round)
                if (stop.load(std::memory_order_relaxed)) return;
            client.sendAndReadBack();
            echoed.store(round, std::memory_order_release);
        }
    });
    long frames = 0, round = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kRunSeconds) {
        client.frame();
        framed.store(++round, std::memory_order_release);
        while (echoed.load(std::memory_order_acquire) < round) {
        }
        frames += static_cast<long>(kConnections) * kWindow;
    }
    const double rate = frames / secondsSince(start);
    stop.store(true);
    writer.join();
    return rate;
}

// A game client's traffic: each frame of 1/60 s sends two messages (on two
// of the three connections in turn) and takes what came back, then sleeps to
// the next frame. The figure is the processor time of the whole process,
// less the echo peer's thread, in milliseconds per second of play.
constexpr int kGameConnections = 3;
constexpr int kGameFrames = 90;  // 1.5 s of play
constexpr auto kGameFrame = std::chrono::microseconds(16667);

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `frame(f)` plays frame f; the echoes of every message must be back by the
// end, or the figure is 0.
template <class Frame, class Done>
double gameCpuMsPerSecond(Frame&& frame, Done&& done) {
    const double cpu0 = processCpuSeconds(), peer0 = peer().cpuSeconds();
    const auto start = Clock::now();
    auto next = start;
    for (int f = 0; f < kGameFrames; ++f) {
        frame(f);
        next += kGameFrame;
        std::this_thread::sleep_until(next);
    }
    for (int spins = 0; !done() && spins < 1000; ++spins) {
        frame(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done()) return 0;
    const double cpu = processCpuSeconds() - cpu0 - (peer().cpuSeconds() - peer0);
    return cpu * 1000 / secondsSince(start);
}

double gameOurs() {
    BasicNetwork net(10240, 0x100000);
    Counting counting;
    std::vector<NetID> ids;
    if (!startConnected(net, counting, kGameConnections, ids)) return 0;
    std::vector<char> body(kBody, 0x5A);
    const double cpu = gameCpuMsPerSecond(
        [&](int f) {
            net.update();
            if (f < 0) return;
            for (int m = 0; m < 2; ++m) net.core().send(ids[static_cast<size_t>(f + m) % ids.size()], 1, body.data(), kBody);
        },
        [&] { return counting.frames == 2L * kGameFrames; });
    net.stop();
    return cpu;
}

double gamePeer() {
    std::vector<int> fds;
    for (int i = 0; i < kGameConnections; ++i) fds.push_back(plainConnect());
    const std::vector<char> frame = plainFrame();
    std::vector<char> back(1 << 16);
    long bytesBack = 0;
    const double cpu = gameCpuMsPerSecond(
        [&](int f) {
            for (int fd : fds)
                for (ssize_t r; (r = ::recv(fd, back.data(), back.size(), MSG_DONTWAIT)) > 0;) bytesBack += r;
            if (f < 0) return;
            for (int m = 0; m < 2; ++m)
                ::send(fds[static_cast<size_t>(f + m) % fds.size()], frame.data(), frame.size(), MSG_NOSIGNAL);
        },
        [&] { return bytesBack == 2L * kGameFrames * static_cast<long>(frame.size()); });
    for (int fd : fds) ::close(fd);
    return cpu;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and the peer run in turns; each pair of turns saw about the same load
// of the machine (it is shared), so the ratio printed is the median of the
// pairs' ratios, with their range.
// For a cost (`lowerIsBetter`) the ratio is peer / ours.
void compare(const char* path, const char* unit, double (*ours)(), double (*plain)(), const char* first = "ours",
             bool lowerIsBetter = false) {
    std::vector<double> a, b, r;
    for (int i = 0; i < kRuns; ++i) {
        a.push_back(ours());
        b.push_back(plain());
        const double num = lowerIsBetter ? b.back() : a.back(), den = lowerIsBetter ? a.back() : b.back();
        r.push_back(den > 0 ? num / den : 0);
    }
    const auto range = std::minmax_element(r.begin(), r.end());
    std::printf("%-44s %-8s %9.*f %s   peer %9.*f %s   ratio %.2f (pairs %.2f-%.2f)\n", path, first,
                lowerIsBetter ? 2 : 0, median(a), unit, lowerIsBetter ? 2 : 0,
                median(b), unit, median(r), *range.first, *range.second);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // "ours-frames" or "ours-trips" runs only that side, for a profiler.
    if (argc > 1 && std::string(argv[1]) == "ours-frames") {
        std::printf("frames, 100 connections, 32 in flight: ours %.0f /s\n", framesOurs());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "ours-trips") {
        std::printf("round trips, one connection: ours %.0f /s\n", roundTripsOurs());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "ours-game") {
        std::printf("game client, processor time: ours %.2f ms/s\n", gameOurs());
        return 0;
    }
    std::printf("medians of %d runs of %.1f s each\n", kRuns, kRunSeconds);
    compare("round trips, one connection", "/s", roundTripsOurs, roundTripsPeer);
    compare("  against a client polling without blocking", "/s", roundTripsOurs, roundTripsPeerPolling);
    compare("frames, 100 connections, 32 in flight", "/s", framesOurs, framesPeer);
    compare("  the same, against a peer that frames", "/s", framesOurs, framesPeerFraming);
    compare("  against a peer framing and writing apart", "/s", framesOurs, framesPeerTwoThreads);
    compare("  that peer against the first", "/s", framesPeerTwoThreads, framesPeer, "2 thr.");
    compare("game client, 3 conn., 2 msgs/frame, 60 fps", "ms/s", gameOurs, gamePeer, "ours", true);
    return 0;
}
