// Load and faults: many connections, a flood of jobs, a peer that stops
// reading, garbage from the peer, and stopping with work still queued.
#include <gtest/gtest.h>

#include <sys/epoll.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/common/Settings.h"
#include "lib/memory/MsgMemPool.h"

using namespace nettest;

namespace {

// An echo server on epoll: whatever arrives on a connection goes back on it.
class EchoServer {
public:
    // The listener must not block, because run() accepts until accept4 fails: a blocking listener
    // would hold the only thread there once no connection was waiting.
    EchoServer() {
        ::fcntl(m_listener.fd(), F_SETFL, ::fcntl(m_listener.fd(), F_GETFL) | O_NONBLOCK);
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = m_listener.fd();
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener.fd(), &ev);
        // Started in the body and as the last step, so the epoll set is ready and the members
        // declared after m_thread are already constructed when run() uses them.
        m_thread = std::thread([this] { run(); });
    }
    // The join comes first because run() works on these descriptors and appends to m_conns without
    // a lock. The 20 ms epoll timeout lets an idle loop notice m_stop soon.
    ~EchoServer() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_conns) ::close(fd);
        ::close(m_epoll);
    }
    uint16_t port() const { return m_listener.port(); }
    size_t accepted() const { return m_accepted.load(); }

private:
    void run() {
        epoll_event events[256];
        char buf[65536];
        // A second way out besides m_stop, checked once per pass, so the loop also ends when
        // nobody stops it.
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!m_stop && Clock::now() < deadline) {
            int n = epoll_wait(m_epoll, events, 256, 20);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_listener.fd()) {
                    for (;;) {
                        int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                        if (c < 0) break;
                        epoll_event ev{};
                        ev.events = EPOLLIN;
                        ev.data.fd = c;
                        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c, &ev);
                        m_conns.push_back(c);
                        // Atomic because the test thread reads it through accepted() while this
                        // thread runs; m_conns stays with this thread until the join.
                        ++m_accepted;
                    }
                    continue;
                }
                ssize_t r = ::recv(fd, buf, sizeof(buf), 0);
                if (r <= 0) {
                    // Level-triggered epoll would report a finished connection on every pass, so
                    // it leaves the set. The descriptor stays open until the destructor: closing
                    // it here would let its number be reused while m_conns still lists it, and it
                    // would then be closed twice.
                    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                    continue;
                }
                sendAllFd(fd, buf, static_cast<size_t>(r));
            }
        }
    }

    PeerListener m_listener{4096};
    int m_epoll = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_accepted{0};
    std::vector<int> m_conns;
};

// Lifts the soft descriptor limit to the hard one, which needs no privilege, and leaves it there
// for the rest of the process. Failure is not reported, so callers read the limit back.
void raiseDescriptorLimit() {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace

TEST(Load, ElevenHundredConnectionsEachExchangeAFrame) {
    raiseDescriptorLimit();
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // Both ends live in this process: 1,100 connections take 2,200 descriptors, and the remaining
    // 200 cover everything else that is open.
    ASSERT_GE(lim.rlim_cur, 2400u) << "needs descriptors for both ends of 1,100 connections";
    EchoServer server;
    // One network serves at most 1,024 sockets (one read set), so the load is
    // split over two; the server's accepted sockets push the clients' own
    // descriptors far above 1,024.
    BasicNetwork a(10240, 0x100000), b(10240, 0x100000);
    Recorder ra, rb;
    a.setCallback(&ra);
    b.setCallback(&rb);
    a.start();
    b.start();
    std::map<NetID, int> indexA, indexB;
    for (int i = 0; i < 1100; ++i) {
        // Connections 0 to 1023 fill the first network and the last 76 go to the second, which is
        // where the 1024 and 76 expected below come from.
        BasicNetwork& net = i < 1024 ? a : b;
        NetID id = -1;
        ASSERT_TRUE(net.connect(kLoopback, server.port(), id, 5000)) << i;
        (i < 1024 ? indexA : indexB)[id] = i;
    }
    NetID refused = -1;
    EXPECT_FALSE(a.connect(kLoopback, server.port(), refused, 5000)) << "a 1,025th socket is refused";
    EXPECT_EQ(a.core().handlerCount(), 1024);
    int above = 0;
    // F_GETFD fails on a number that is not open, so this counts open descriptors. With 2,200
    // sockets in the process, nearly 1,200 must lie above 1,024.
    for (int fd = 1025; fd < 8192; ++fd) above += ::fcntl(fd, F_GETFD) >= 0;
    EXPECT_GE(above, 1000) << "most descriptors of both ends lie above 1,024";

    // The first two bytes hold 16, the value also given to send, and the next two the index, low
    // byte first: 1099 is 0x044B and becomes 0x4B, 0x04. An echo on the wrong connection would
    // therefore show.
    auto bodyOf = [](int i) { return Bytes{0x10, 0x00, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}; };
    for (auto& [id, i] : indexA) ASSERT_TRUE(a.core().send(id, 16, reinterpret_cast<const char*>(bodyOf(i).data()), 4));
    for (auto& [id, i] : indexB) ASSERT_TRUE(b.core().send(id, 16, reinterpret_cast<const char*>(bodyOf(i).data()), 4));
    // Both networks are updated while waiting, since pump drives a single one.
    ASSERT_TRUE(waitFor([&] { return ra.count(Event::RECV) == 1024 && rb.count(Event::RECV) == 76; }, 60000, [&] {
        a.update();
        b.update();
    })) << ra.count(Event::RECV) << " " << rb.count(Event::RECV) << " accepted " << server.accepted();
    for (auto& [id, i] : indexA) {
        ASSERT_EQ(ra.bodies(id).size(), 1u);
        EXPECT_EQ(ra.bodies(id)[0], bodyOf(i));
    }
    for (auto& [id, i] : indexB) EXPECT_EQ(rb.bodies(id).at(0), bodyOf(i));
    a.stop();
    b.stop();
}

TEST(Load, JobsBeyondTheQueueWaitInOrder) {
    // A queue of one job: every later read's job waits in the overflow.
    BasicNetwork net(1, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    PeerListener l;
    NetID id = -1;
    ASSERT_TRUE(net.connect(kLoopback, l.port(), id, 2000));
    PeerConn peer = l.accept();
    // Three parts, each read at a pass of its own after the one before was
    // taken: at least three queue items, of which all but one wait in the
    // overflow.
    constexpr int kParts = 3, kFramesPerPart = 3500, kFrames = kParts * kFramesPerPart;
    // A part is 3,500 frames of 18 bytes, a 16-byte header and a 2-byte body, so the backlog must
    // reach 63,000, then 126,000, then 189,000 bytes. No update runs in between, so nothing is
    // consumed and the one queue place stays taken. The 10,500 frame numbers fit in two bytes
    // without repeating.
    for (int part = 0; part < kParts; ++part) {
        Bytes stream;
        for (int i = part * kFramesPerPart; i < (part + 1) * kFramesPerPart; ++i) {
            Bytes f = refFrame(Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
            stream.insert(stream.end(), f.begin(), f.end());
        }
        ASSERT_TRUE(peer.sendAll(stream));
        // The bytes are counted just before their job is queued: the job may
        // still be on its way when the count is complete.
        ASSERT_TRUE(waitFor([&] {
            return net.core().getReceiveBacklog(id) == (part + 1) * kFramesPerPart * 18 &&
                   net.queuedJobCount() == 1 && net.core().overflowSize() >= static_cast<size_t>(part);
        }, 20000)) << "part " << part;
    }
    // One update runs only what was queued when it began: the jobs that
    // move up from the overflow meanwhile wait for the next one.
    net.update();
    EXPECT_GT(rec.count(Event::RECV), 0u);
    EXPECT_LT(rec.count(Event::RECV), static_cast<size_t>(kFrames));
    ASSERT_TRUE(pump(net, [&] { return rec.count(Event::RECV) == kFrames; }, 20000));
    const auto bodies = rec.bodies(id);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(bodies[i], (Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)})) << i;
    EXPECT_EQ(net.core().getReceiveBacklog(id), 0);
    net.stop();
    // Compared with zero and not with a baseline, so memory still held by an earlier test in the
    // same process fails here too.
    EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
}

TEST(Load, PeerThatStopsReadingGrowsTheBufferThenItShrinks) {
    const std::string settings = "/tmp/dorv-net-settings-" + std::to_string(getpid()) + ".json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // settings are loaded from it.
    std::ofstream(settings) << "{\"net_send_buffer_limit\": 8388608}";
    Settings::loadForTesting(settings);
    auto net = std::make_unique<BasicNetwork>(10240, 0x100000);
    // Done after the network is built: the check below shows that it keeps the limit it took at
    // construction, while later tests no longer get this file's value.
    Settings::loadForTesting("/nonexistent/settings.json");
    std::remove(settings.c_str());
    EXPECT_EQ(net->core().sendBufferLimit(), 8388608);
    net->start();

    PeerListener l;
    int small = 4096;
    // Set on the listener before connecting so that the accepted socket inherits it. With little
    // room at the peer, unsent bytes soon pile up in the client's own buffers.
    setsockopt(l.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    NetID id = -1;
    ASSERT_TRUE(net->connect(kLoopback, l.port(), id, 2000));
    PeerConn peer = l.accept();

    // Fill until the connection refuses: the peer reads nothing.
    static char body[60000];
    size_t accepted = 0;
    bool refused = false;
    // The bound only keeps a missing limit from looping forever: 2,000 frames of 60,016 bytes are
    // about 120 MB, some 14 times the limit.
    for (int i = 0; i < 2000 && !refused; ++i) {
        if (net->core().send(id, 1, body, sizeof(body)))
            accepted += sizeof(body) + 16;
        else
            refused = true;
    }
    ASSERT_TRUE(refused) << "the send limit must stop the growth";
    size_t filling = 0, sending = 0;
    ASSERT_TRUE(net->core().getSendBufferCapacities(id, filling, sending));
    const size_t grown = std::max(filling, sending);
    EXPECT_GT(grown, TcpHandler::kShrinkThreshold);
    // One and a half times the limit plus 64 KiB, which is 12,648,448 bytes for each buffer.
    EXPECT_LE(grown, 3 * 8388608u / 2 + 65536) << "growth stays near the limit";

    // The peer drains everything; then small frames let both buffers shrink.
    Bytes scratch;
    // Reading exactly the accepted bytes leaves the stream at a frame boundary; one byte more or
    // less and recvFrame below would misread every header.
    ASSERT_TRUE(peer.recvExact(scratch, accepted, 30000));
    const uint8_t tiny[3] = {1, 0, 9};
    size_t largest = grown;
    for (int round = 0; round < 60 && largest > TcpHandler::kShrinkThreshold; ++round) {
        ASSERT_TRUE(net->core().send(id, 1, reinterpret_cast<const char*>(tiny), 3));
        Bytes header, got;
        ASSERT_TRUE(peer.recvFrame(header, got));
        // Waiting until nothing is pending means the capacities are read at rest and the next
        // frame meets drained buffers.
        ASSERT_TRUE(waitFor([&] { return net->core().getPending(id) == 0; }));
        ASSERT_TRUE(net->core().getSendBufferCapacities(id, filling, sending));
        largest = std::max(filling, sending);
    }
    EXPECT_LE(largest, TcpHandler::kShrinkThreshold);
    EXPECT_TRUE(net->core().send(id, 1, body, sizeof(body))) << "sending works again once drained";
    net->stop();
}

TEST(Load, GarbageFromOnePeerDesynchronisesOnlyItsConnection) {
    BasicNetwork net(10240, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    PeerListener l;
    NetID bad = -1, good = -1;
    ASSERT_TRUE(net.connect(kLoopback, l.port(), bad, 2000));
    PeerConn badPeer = l.accept();
    ASSERT_TRUE(net.connect(kLoopback, l.port(), good, 2000));
    PeerConn goodPeer = l.accept();
    const long baseline = msgmempool::MsgMemPool::instance().outstanding();

    // The fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    size_t maxCapacity = 0;
    for (int round = 0; round < 40; ++round) {
        Bytes junk(64 * 1024);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        ASSERT_TRUE(badPeer.sendAll(junk));
        const Bytes body = {0x22, 0x00, static_cast<uint8_t>(round)};
        ASSERT_TRUE(goodPeer.sendAll(refFrame(body)));
        // The good connection must deliver its frame in every round, right after 64 KiB of junk
        // went to the other one.
        ASSERT_TRUE(pump(net, [&] { return rec.bodies(good).size() == static_cast<size_t>(round + 1); }));
        size_t cap = 0;
        if (net.core().getReceiveCapacity(bad, cap)) maxCapacity = std::max(maxCapacity, cap);
        EXPECT_LE(msgmempool::MsgMemPool::instance().outstanding(), baseline + 64) << "bodies are freed as delivered";
    }
    EXPECT_LE(maxCapacity, TcpHandler::kMaxReceiveBuffer);
    const auto goodBodies = rec.bodies(good);
    for (int round = 0; round < 40; ++round) EXPECT_EQ(goodBodies[round], (Bytes{0x22, 0x00, static_cast<uint8_t>(round)}));
    // Some junk is still taken for headers and delivered as bodies, and the connection stays open
    // through it.
    EXPECT_GT(rec.bodies(bad).size(), 0u);
    for (const Bytes& b : rec.bodies(bad)) EXPECT_LE(b.size(), 65535u);
    EXPECT_EQ(rec.count(Event::DISCONNECT), 0u);
    net.stop();
    EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), baseline);
}

TEST(Load, StopFreesQueuedJobsWithoutCallbacks) {
    const long baseline = msgmempool::MsgMemPool::instance().outstanding();
    BasicNetwork net(10240, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    PeerListener l;
    NetID id = -1;
    ASSERT_TRUE(net.connect(kLoopback, l.port(), id, 2000));
    PeerConn peer = l.accept();
    Bytes stream;
    for (int i = 0; i < 100; ++i) {
        Bytes f = refFrame(Bytes(100, static_cast<uint8_t>(i)));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(peer.sendAll(stream));
    // 100 frames of 116 bytes make 11,600. The second condition is needed because bytes are
    // counted before their job is queued.
    ASSERT_TRUE(waitFor([&] { return net.core().getReceiveBacklog(id) == 100 * (16 + 100) && net.queuedJobCount() > 0; }));
    EXPECT_GT(msgmempool::MsgMemPool::instance().outstanding(), baseline);
    net.stop();
    EXPECT_EQ(net.queuedJobCount(), 0u);
    EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), baseline);
    // No update ran before stop, so a job that survived it would deliver its frames here and leave
    // events in the recorder.
    net.update();
    EXPECT_TRUE(rec.events.empty());
}

TEST(Load, StopReturnsWhileTheConnectThreadWaitsForRoom) {
    BasicNetwork net(10240, 0x100000);
    net.start();
    const uint16_t port = closedPort();
    // More failed requests than the result queue holds, and no update drains it.
    for (int i = 0; i < BasicNetwork::kResultQueueCapacity + 20; ++i) {
        int requestId = 0;
        // The request queue holds 256 too: wait for room when the thread lags.
        ASSERT_TRUE(waitFor([&] { return net.connectAsync(kLoopback, port, requestId, 1000); }));
    }
    // A full result queue with requests left over means the connect thread has a result it cannot
    // place. stop() has to end that wait; if it did not, the test would hang and never reach its
    // last line.
    ASSERT_TRUE(waitFor([&] { return net.queuedResultCount() == BasicNetwork::kResultQueueCapacity; }, 20000));
    net.stop();
    SUCCEED();
}
