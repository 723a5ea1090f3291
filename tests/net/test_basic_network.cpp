// The TCP library against a peer on loopback: connects, the handshake,
// framing on the wire, cutting, closes and ids.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netdb.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/ListenHandler.h"
#include "basicnetwork/SessionKey.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/memory/MsgMemPool.h"
#include "lib/platform/PlatformTime.h"
#include "support/LogCapture.h"

using namespace nettest;

namespace {

// Runs the TCP library against raw sockets on loopback and checks both the bytes on the wire and
// the events handed to the callback. In the fixture tests a network thread does the socket work
// and queues jobs; the events reach the recorder when the test thread calls update, mostly through
// pumpFor. Waiting without update therefore leaves events queued, which some tests rely on. Other
// tests drive a BasicNetworkCore or a JobList by hand, without that thread, to fix the exact order
// of steps. TearDown stops the network before it checks that no pooled message block is left over.
class Net : public ::testing::Test {
protected:
    void SetUp() override {
        net = std::make_unique<BasicNetwork>(10240, 0x100000);
        net->setCallback(&rec);
        net->start();
    }
    void TearDown() override {
        net->stop();
        net.reset();
        EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
    }

    // A blocking connect to a fresh peer; returns the peer's side.
    PeerConn connectPeer(PeerListener& l, NetID& id) {
        // EXPECT and not ASSERT, since a fatal assertion cannot return from a function with a
        // result. The connect completes before accept is called because the kernel finishes it in
        // the listener's backlog, so one thread can play both sides.
        EXPECT_TRUE(net->connect(kLoopback, l.port(), id, 2000));
        return l.accept();
    }

    // With a condition that never holds, this simply runs updates for ms milliseconds; tests use
    // that to show that no further event follows.
    bool pumpFor(const std::function<bool()>& done, int ms = 5000) { return pump(*net, done, ms); }

    std::unique_ptr<BasicNetwork> net;
    Recorder rec;
};

// Five bytes, so one frame takes 16 + 5 = 21 bytes on the wire. It begins with 1 in little-endian
// order, the number the tests also pass to send; send puts the body on the wire as given and adds
// nothing to it.
const Bytes kBody = {0x01, 0x00, 0x41, 0x42, 0x43};

}  // namespace

TEST_F(Net, BlockingConnectSkipsTheHandshakeAndFramesWithAZeroKey) {
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(net->core().send(id, 1, reinterpret_cast<const char*>(kBody.data()), 5));
    ASSERT_TRUE(net->core().send(id, 1, reinterpret_cast<const char*>(kBody.data()), 5));
    Bytes wire;
    ASSERT_TRUE(peer.recvExact(wire, 2 * 21));
    Bytes expected = refFrame(kBody, 0);
    // The frame counter goes up by one for each frame sent on the connection, so the second frame
    // differs from the first in its counter and its header CRC.
    Bytes second = refFrame(kBody, 1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(wire, expected);  // nothing before the first frame: no client value was sent

    ASSERT_TRUE(peer.sendAll(refFrame(bytesOf("\x07\x00hello"))));
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::RECV) == 1; }));
    EXPECT_EQ(rec.bodies(id)[0], bytesOf("\x07\x00hello"));
    // A blocking connect reports through its return value and the id, not through an event.
    EXPECT_EQ(rec.count(Event::CONNECT), 0u);
    EXPECT_STREQ(net->core().getPeerName(id), "127.0.0.1");
}

TEST_F(Net, AsyncConnectRunsTheHandshakeThenEchoes) {
    // The server's nonce arrives whole, in two halves, or with a frame behind
    // it in the same write; all three must give one successful connect and the
    // frame as data.
    enum Delivery { WHOLE, IN_HALVES, WITH_FRAME };
    for (Delivery how : {WHOLE, IN_HALVES, WITH_FRAME}) {
        SCOPED_TRACE(how);
        // The network and the recorder live through all three rounds, so the events of the round
        // before must go.
        rec.events.clear();
        PeerListener l;
        int requestId = 0;
        ASSERT_TRUE(net->connectAsync(kLoopback, l.port(), requestId, 2000));
        EXPECT_GT(requestId, 0);
        PeerConn peer = l.accept();
        ASSERT_TRUE(peer.valid());
        Bytes client;
        // The connecting side speaks first, with four bytes in little-endian order.
        ASSERT_TRUE(peer.recvExact(client, 4));
        // The top byte is widened to unsigned before the shift: as an int, a byte of 0x80 or more
        // would not fit after moving up 24 bits.
        const uint32_t clientValue = client[0] | client[1] << 8 | client[2] << 16 | static_cast<uint32_t>(client[3]) << 24;
        const uint32_t nonce = 0xC0FFEE00u + how;
        const Bytes nonceBytes = {static_cast<uint8_t>(nonce), static_cast<uint8_t>(nonce >> 8),
                                  static_cast<uint8_t>(nonce >> 16), static_cast<uint8_t>(nonce >> 24)};
        // The literal is in two pieces because "e" is a hex digit: in one piece, \x00e would be
        // read as a single character. "\x07\x00hello" needs no split, as "h" ends the escape.
        const Bytes early = refFrame(bytesOf("\x09\x00" "early"));
        if (how == IN_HALVES) {
            ASSERT_TRUE(peer.sendAll(nonceBytes.data(), 2));
            // The pause makes it likely that the library reads the first half alone and has to
            // keep it until the rest comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ASSERT_TRUE(peer.sendAll(nonceBytes.data() + 2, 2));
        } else {
            Bytes out = nonceBytes;
            if (how == WITH_FRAME) out.insert(out.end(), early.begin(), early.end());
            ASSERT_TRUE(peer.sendAll(out));
        }
        // Both sides work this out from the two exchanged values. With a client value of 1, a
        // nonce of 3 and an addend of 10 it would be 1 + (1 ^ 3) + 10 = 13; sums wrap at 32 bits.
        const uint32_t key = refKey(clientValue, nonce, kDefaultConnectionKeyAddend);
        const uint8_t keyBytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                     static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
        Bytes reply;
        // The client answers with the CRC of the four key bytes, which shows that it derived the
        // same key without sending the key itself.
        ASSERT_TRUE(peer.recvExact(reply, 2));
        const uint16_t check = refCrc16(keyBytes, 4);
        EXPECT_EQ(reply, (Bytes{static_cast<uint8_t>(check), static_cast<uint8_t>(check >> 8)}));

        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::CONNECT) == 1 && (how != WITH_FRAME || rec.count(Event::RECV) == 1); }));
        // A copy, because later events are pushed into the same vector and may move its elements.
        const Event connected = rec.events[0];
        EXPECT_EQ(connected.kind, Event::CONNECT);
        EXPECT_EQ(connected.success, 1);
        EXPECT_EQ(connected.requestId, requestId);
        const NetID id = connected.netId;
        ASSERT_GE(id, 0);
        if (how == WITH_FRAME) {
            EXPECT_EQ(rec.bodies(id)[0], bytesOf("\x09\x00" "early"));
        }

        // Frames go out under the derived key, counted from 0.
        ASSERT_TRUE(net->core().send(id, 1, reinterpret_cast<const char*>(kBody.data()), 5));
        Bytes header, body;
        ASSERT_TRUE(peer.recvFrame(header, body));
        Bytes frame = header;
        frame.insert(frame.end(), body.begin(), body.end());
        // The key is XORed over header bytes 4 to 7 after both CRCs are computed; the body stays
        // as it is.
        EXPECT_EQ(frame, refFrame(kBody, 0, keyBytes));
        // Sent without the key: it masks what the library sends, while frames towards the library
        // stay plain even after the handshake.
        ASSERT_TRUE(peer.sendAll(refFrame(body)));  // echo
        ASSERT_TRUE(pumpFor([&] { return rec.bodies(id).size() == (how == WITH_FRAME ? 2u : 1u); }));
        EXPECT_EQ(rec.bodies(id).back(), kBody);
        EXPECT_EQ(rec.count(Event::CONNECT), 1u);
        // Closed and waited for within the round, so that its disconnect cannot turn up among the
        // next round's events.
        net->core().requestRemove(id);
        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, id) == 1; }));
    }
}

TEST_F(Net, HandshakeThatCannotFinishGivesExactlyOneFailedConnect) {
    enum Ending { PEER_CLOSES, PEER_STAYS_SILENT, PEER_SENDS_TWO_BYTES_AND_CLOSES };
    for (Ending how : {PEER_CLOSES, PEER_STAYS_SILENT, PEER_SENDS_TWO_BYTES_AND_CLOSES}) {
        SCOPED_TRACE(how);
        rec.events.clear();
        PeerListener l;
        int requestId = 0;
        // The short time-out is what ends the round with the silent peer; in the other two the
        // peer's close does.
        ASSERT_TRUE(net->connectAsync(kLoopback, l.port(), requestId, 300));
        PeerConn peer = l.accept();
        ASSERT_TRUE(peer.valid());
        Bytes client;
        ASSERT_TRUE(peer.recvExact(client, 4));
        if (how == PEER_SENDS_TWO_BYTES_AND_CLOSES) {
            // Half of the four-byte nonce, which must count neither as a finished handshake nor as
            // data.
            ASSERT_TRUE(peer.sendAll(Bytes{1, 2}));
        }
        if (how != PEER_STAYS_SILENT) peer.close();
        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT) == 1; }));
        pumpFor([] { return false; }, 50);  // nothing more may follow
        ASSERT_EQ(rec.count(Event::CONNECT), 1u);
        const Event& c = rec.events[0];
        EXPECT_EQ(c.kind, Event::CONNECT);
        // The TCP connection existed, so the failed connect carries a real id and a disconnect for
        // the same id follows. A connect that never got that far reports -1 and no disconnect, as
        // the next test shows.
        EXPECT_EQ(c.success, 0);
        EXPECT_EQ(c.requestId, requestId);
        EXPECT_EQ(rec.events.back().kind, Event::DISCONNECT);
        EXPECT_EQ(rec.events.back().netId, c.netId);
        EXPECT_EQ(rec.count(Event::RECV), 0u);
    }
}

TEST_F(Net, FailedAsyncConnectsReportNoConnection) {
    int refused = 0, unresolved = 0;
    ASSERT_TRUE(net->connectAsync(kLoopback, closedPort(), refused, 2000));
    // glibc refuses a name with a space before it asks any resolver.
    ASSERT_TRUE(net->connectAsyncByName("no such host", "80", unresolved, 2000));
    EXPECT_NE(refused, unresolved);
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::CONNECT) == 2; }));
    for (const Event& e : rec.events) {
        EXPECT_EQ(e.kind, Event::CONNECT);
        EXPECT_EQ(e.success, 0);
        EXPECT_EQ(e.netId, -1);
        // The two failures may come in either order, so each event is matched against both request
        // ids.
        EXPECT_TRUE(e.requestId == refused || e.requestId == unresolved);
    }
    // Any value the library would not set by itself: a failed connect must leave the caller's id
    // alone.
    NetID id = 7;
    EXPECT_FALSE(net->connect(kLoopback, closedPort(), id, 2000));
    EXPECT_FALSE(net->connectByAddress("256.1.1.1", 80, id, 100));
    EXPECT_EQ(id, 7);
}

TEST_F(Net, CoalescedAndSplitFramesGiveTheSameSequence) {
    // The mix covers a short body, an empty one, one of 3000 bytes and one more to show that the
    // reader is still in step. With four 16-byte headers the stream is 64 + 7 + 0 + 3000 + 6 =
    // 3077 bytes.
    const std::vector<Bytes> bodies = {bytesOf("\x01\x00" "first"), Bytes{}, Bytes(3000, 0x42), bytesOf("\x02\x00last")};
    Bytes stream;
    for (const auto& b : bodies) {
        Bytes f = refFrame(b);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    enum Writes { ONE_WRITE, BYTE_BY_BYTE };
    for (Writes how : {ONE_WRITE, BYTE_BY_BYTE}) {
        SCOPED_TRACE(how);
        rec.events.clear();
        PeerListener l;
        NetID id = -1;
        PeerConn peer = connectPeer(l, id);
        if (how == ONE_WRITE) {
            ASSERT_TRUE(peer.sendAll(stream));
        } else {
            int one = 1;
            // Without this the system would gather the single bytes into larger segments, and
            // fewer frames would arrive in pieces.
            setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            for (size_t i = 0; i < stream.size(); ++i) {
                ASSERT_TRUE(peer.sendAll(&stream[i], 1));
                // Updates also run while the stream is partly sent, at bytes 0, 512 and so on up
                // to 3072, so delivery and reading overlap.
                if (i % 512 == 0) net->update();
            }
        }
        ASSERT_TRUE(pumpFor([&] { return rec.bodies(id).size() == bodies.size(); }));
        EXPECT_EQ(rec.bodies(id), bodies);
        // Comparing the bodies cannot tell a null body from an empty one, as both are recorded as
        // no bytes; the flag can.
        bool sawNull = false;
        for (const Event& e : rec.events) sawNull |= e.kind == Event::RECV && e.nullBody;
        EXPECT_TRUE(sawNull) << "a 0-byte body arrives as a null body";
        net->core().requestRemove(id);
        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, id) == 1; }));
    }
}

TEST_F(Net, ZeroByteBodyIsAHeaderOnlyFrame) {
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    // A null body is fine with length 0; with a length of 3 it is refused, as
    // SendRefusesBadIdsAndLengths checks.
    ASSERT_TRUE(net->core().send(id, 0, nullptr, 0));
    Bytes header, body;
    ASSERT_TRUE(peer.recvFrame(header, body));
    EXPECT_EQ(header, refFrame(Bytes{}));
    EXPECT_TRUE(body.empty());
}

TEST_F(Net, ServerCloseDeliversEveryFrameThenOneDisconnect) {
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    Bytes burst;
    for (int i = 0; i < 200; ++i) {
        // The body carries the frame's number, so a lost, doubled or swapped frame shows up by its
        // index. Together the frames are 200 * 19 = 3800 bytes.
        Bytes f = refFrame(Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x33});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(peer.sendAll(burst));
    peer.close();  // the last bytes and the end of the stream may arrive in one read
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT) == 1; }));
    // The 50 ms of further updates would bring out a second disconnect, which the exact count of
    // 200 + 1 events then catches.
    pumpFor([] { return false; }, 50);
    ASSERT_EQ(rec.events.size(), 201u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(rec.events[i].kind, Event::RECV);
        EXPECT_EQ(rec.events[i].body, (Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x33}));
    }
    EXPECT_EQ(rec.events[200].kind, Event::DISCONNECT);
    EXPECT_EQ(rec.events[200].netId, id);
    // Once the disconnect is delivered, the id no longer takes sends.
    EXPECT_FALSE(net->core().send(id, 1, "xx", 2));
}

TEST_F(Net, ListenAcceptsAndListeningIdsDoNotSend) {
    NetID listenId = -1;
    // Port 0 lets the system pick a free port, so the real one has to be asked for afterwards.
    ASSERT_TRUE(net->listen(0, 16, listenId, "127.0.0.1"));
    const uint16_t port = net->core().getListenPort(listenId);
    ASSERT_NE(port, 0);
    // Listening sockets take ids from the same range as connections, so both calls must recognise
    // such an id and refuse it.
    EXPECT_FALSE(net->core().send(listenId, 1, "ab", 2));
    EXPECT_EQ(net->core().getPeerName(listenId), nullptr);
    PeerConn peer = peerConnect(port);
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::ACCEPT) == 1; }));
    const NetID accepted = rec.events[0].netId;
    EXPECT_EQ(rec.events[0].port, port);
    ASSERT_TRUE(peer.sendAll(refFrame(bytesOf("\x05\x00in"))));
    ASSERT_TRUE(pumpFor([&] { return rec.bodies(accepted).size() == 1; }));
    ASSERT_TRUE(net->core().send(accepted, 5, "\x05\x00out", 5));
    Bytes header, body;
    ASSERT_TRUE(peer.recvFrame(header, body));
    EXPECT_EQ(body, bytesOf("\x05\x00out"));
    // A listener is closed like a connection and gets its own disconnect. The accepted connection
    // stays open until TearDown stops the network.
    net->core().requestRemove(listenId);
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, listenId) == 1; }));
}

TEST_F(Net, SendRefusesBadIdsAndLengths) {
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    // Static, so that 64 KiB do not go on the stack.
    static char big[65536];
    struct Case {
        NetID id;
        const char* body;
        int length;
        bool ok;
    };
    // The frame header holds the body length in 16 bits, so 65535 is the longest body that fits
    // and 65536 would wrap to 0. The last two rows use ids that no connection holds.
    for (const Case& c : {Case{id, big, 65535, true}, Case{id, big, 65536, false}, Case{id, big, -1, false},
                          Case{id, nullptr, 3, false}, Case{id + 100, big, 3, false}, Case{-1, big, 3, false}}) {
        EXPECT_EQ(net->core().send(c.id, 1, c.body, c.length), c.ok) << c.id << " " << c.length;
    }
}

TEST_F(Net, ClosedIdsAreReusedOnlyAfterTheirDisconnectWasDelivered) {
    PeerListener l;
    NetID a = -1;
    PeerConn pa = connectPeer(l, a);
    net->core().requestRemove(a);
    net->core().requestRemove(a);  // a second request is skipped
    // Waits without update on purpose: the disconnect has to be queued but not yet delivered when
    // the next connection asks for an id.
    ASSERT_TRUE(waitFor([&] { return net->queuedJobCount() == 1; }));
    NetID b = -1;
    PeerConn pb = connectPeer(l, b);
    EXPECT_NE(b, a) << "the disconnect of the old connection is still queued";
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, a) == 1; }));
    NetID c = -1;
    PeerConn pc = connectPeer(l, c);
    EXPECT_EQ(c, a) << "the most recently freed id comes back first";
    // A frame read from the new connection means the select thread has
    // applied every request made before it: the second request for the old
    // connection is gone, and the new one is still open.
    ASSERT_TRUE(pc.sendAll(refFrame(bytesOf("\x03\x00new"))));
    ASSERT_TRUE(pumpFor([&] { return rec.bodies(c).size() == 1; }));
    ASSERT_TRUE(net->core().send(c, 3, "\x03\x00out", 5));
    Bytes header, body;
    ASSERT_TRUE(pc.recvFrame(header, body));
    EXPECT_EQ(body, bytesOf("\x03\x00out"));
    // Two requests to remove the old connection, but one disconnect in all.
    EXPECT_EQ(rec.count(Event::DISCONNECT), 1u);
}

TEST(NetIds, ALateRemoveRequestNeverClosesTheConnectionThatReusedTheId) {
    // A core without its thread: each step of the select loop runs when the
    // test says, so the interleaving that loses a connection is played exactly.
    ThreadQueue<Job*> jobs(16);
    BasicNetworkCore core(&jobs, 0, 0);
    // In each pair, end 0 goes to a handler and end 1 plays the peer; the test itself closes just
    // the peer ends.
    int oldPair[2], newPair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, oldPair), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, newPair), 0);
    const NetID a = core.addHandler(new TcpHandler(oldPair[0], 0));
    // The connection is closed; a second request for it (the script's
    // disconnect crossing the peer's close) arrives only afterwards.
    core.requestRemove(a);
    core.applyRemovals();
    // Made while the id still belongs to the closed connection, as its disconnect is not delivered
    // yet. The request then waits in the core until the id has a new owner.
    core.requestRemove(a);
    // Hands the jobs collected so far to the queue; without it the pop below would find nothing.
    core.flushJobs();
    Recorder rec;
    Job* job = nullptr;
    ASSERT_TRUE(jobs.pop(job, 0));
    job->invoke(&rec);
    delete job;  // the disconnect is delivered: the id is free
    const NetID b = core.addHandler(new TcpHandler(newPair[0], 0));
    ASSERT_EQ(b, a);
    // The stale request is applied here, with the id already taken again. A request matched by the
    // bare id would now close the new connection.
    core.applyRemovals();
    core.flushJobs();
    EXPECT_EQ(core.handlerCount(), 1) << "the new connection holding the id stays open";
    EXPECT_EQ(core.getPending(b), 0);
    EXPECT_FALSE(jobs.pop(job, 0)) << "no disconnect for the new connection";
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, Event::DISCONNECT);
    ::close(oldPair[1]);
    ::close(newPair[1]);
}

TEST(ReadyOrder, ConnectionsReadableAtOnceAreReadInSlotOrder) {
    // A core without its thread: the peers write in the reverse of the slot
    // order before one wait, which finds all three ready (epoll reports them
    // as they became so), and the reads still go by slot.
    ThreadQueue<Job*> jobs(16);
    BasicNetworkCore core(&jobs, 0, 0);
    int pairs[3][2];
    NetID ids[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pairs[i]), 0);
        ids[i] = core.addHandler(new TcpHandler(pairs[i][0], 0));
        // A fresh core gives out slots from 0 upwards, so slot, id and index are the same number
        // here.
        ASSERT_EQ(ids[i], i);
    }
    for (int i = 2; i >= 0; --i) {
        const Bytes frame = refFrame(Bytes{static_cast<uint8_t>(i)});
        ASSERT_EQ(::write(pairs[i][1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    // One wait after all three writes. Had each write its own wait, the reads would follow the
    // writes and the order by slot would not be tested.
    core.collectReady(1000);
    core.readReady();
    core.flushJobs();
    Recorder rec;
    // The order of the events is the order in which the jobs were queued, and so the order of the
    // reads.
    rec.deliver(jobs);
    ASSERT_EQ(rec.count(Event::RECV), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rec.events[static_cast<size_t>(i)].netId, ids[i]) << i;
        EXPECT_EQ(rec.events[static_cast<size_t>(i)].body, Bytes{static_cast<uint8_t>(i)}) << i;
    }
    for (auto& p : pairs) ::close(p[1]);
}

TEST_F(Net, AnInterruptedUpdateGoesOnWithTheNextFrameOfTheSameRead) {
    struct Interrupting : Recorder {
        BasicNetwork* net = nullptr;
        void OnRecv(NetID id, uint16_t type, uint8_t flag, const char* body, int length) override {
            Recorder::OnRecv(id, type, flag, body, length);
            // Called from inside the update that is delivering this frame: the update returns
            // after it, and the frames left in the same job wait for the next call.
            net->interruptUpdate();
        }
    } interrupting;
    // Set before the recorder becomes the callback, since OnRecv uses the pointer without a check.
    interrupting.net = net.get();
    net->setCallback(&interrupting);
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    Bytes stream;
    for (uint8_t i = 0; i < 3; ++i) {
        // Each frame is 16 + 2 = 18 bytes. The backlog counted below includes the headers, so
        // three frames make 54, and all three must sit in one job for the test to mean anything.
        Bytes f = refFrame(Bytes{i, 0});
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(peer.sendAll(stream));
    // The bytes are counted just before their job is queued: wait for both.
    ASSERT_TRUE(waitFor([&] { return net->core().getReceiveBacklog(id) == 3 * 18 && net->queuedJobCount() == 1; }));
    // Three updates for one queued job: after the i-th, exactly i frames are delivered and the
    // last one is number i - 1.
    for (size_t i = 1; i <= 3; ++i) {
        net->update();
        ASSERT_EQ(interrupting.bodies(id).size(), i) << "one frame per interrupted update";
        EXPECT_EQ(interrupting.bodies(id).back(), (Bytes{static_cast<uint8_t>(i - 1), 0}));
    }
    EXPECT_EQ(net->core().getReceiveBacklog(id), 0);
    // The local recorder ends with this test while the network lives until TearDown, so the
    // callback has to point at the fixture's recorder again.
    net->setCallback(&rec);
}

namespace {

// A received-bodies job as the read path makes it.
JobRecv* recvJob(NetID id, const std::vector<Bytes>& bodies, const ReceiveBacklog& backlog) {
    size_t bytes = 0;
    for (const Bytes& b : bodies) bytes += b.size();
    // The block starts with a table of one entry per body, an offset and a length, and the bodies
    // follow without gaps. For "a" and "bc" the offsets are 2 * kEntrySize and 2 * kEntrySize + 1,
    // the lengths 1 and 2. Offsets count from the start of the block.
    const size_t entries = JobRecv::kEntrySize * bodies.size();
    JobRecv* job = new JobRecv(static_cast<uint32_t>(bodies.size()), id, static_cast<int64_t>(bytes), backlog);
    char* block = job->allocateBlock(entries + bytes);
    size_t at = entries;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const uint32_t entry[2] = {static_cast<uint32_t>(at), static_cast<uint32_t>(bodies[i].size())};
        std::memcpy(block + JobRecv::kEntrySize * i, entry, sizeof(entry));
        std::memcpy(block + at, bodies[i].data(), bodies[i].size());
        at += bodies[i].size();
    }
    // The same number was given to the job, which takes it off again as it runs or is deleted. If
    // the two differed, the backlog would not come back to 0.
    backlog->bytes += static_cast<int64_t>(bytes);
    backlog->jobs += 1;
    return job;
}

}  // namespace

TEST(Jobs, AListRunsItsJobsInOrderAndGoesOnWhereAStopLeftIt) {
    struct Stopping : Recorder {
        // The list gets this flag by reference and looks at it between events, so a handler can
        // stop the run it is called from.
        bool stop = false;
        void OnRecv(NetID id, uint16_t type, uint8_t flag, const char* body, int length) override {
            Recorder::OnRecv(id, type, flag, body, length);
            stop = true;
        }
        void OnConnect(uint8_t success, int requestId, NetID id, uint32_t ip, uint16_t port) override {
            Recorder::OnConnect(success, requestId, id, ip, port);
            stop = true;
        }
        void OnDisconnect(NetID id) override {
            Recorder::OnDisconnect(id);
            stop = true;
        }
    } rec;
    auto backlog = std::make_shared<ReceiveBacklogCount>();
    JobList list;
    // Four jobs but five events, as this first one holds two bodies.
    list.append(recvJob(1, {bytesOf("a"), bytesOf("bc")}, backlog));
    list.append(new JobConnect(1, 7, 2));
    list.append(recvJob(2, {bytesOf("d")}, backlog));
    list.append(new JobDisconect(1, nullptr));
    // A stop after every event: one event per run, in order, the first job
    // cut short between its two bodies.
    for (int run = 1; run <= 5; ++run) {
        rec.stop = false;
        // True means that the list is finished, which is so for the fifth run; the earlier ones
        // stop with work left.
        EXPECT_EQ(list.run(&rec, rec.stop), run == 5) << run;
        ASSERT_EQ(rec.events.size(), static_cast<size_t>(run));
    }
    EXPECT_TRUE(list.empty());
    const auto& e = rec.events;
    EXPECT_EQ(e[0].body, bytesOf("a"));
    EXPECT_EQ(e[1].body, bytesOf("bc"));
    EXPECT_EQ(e[2].kind, Event::CONNECT);
    EXPECT_EQ(e[2].requestId, 7);
    EXPECT_EQ(e[3].netId, 2);
    EXPECT_EQ(e[3].body, bytesOf("d"));
    EXPECT_EQ(e[4].kind, Event::DISCONNECT);
    EXPECT_EQ(backlog->bytes.load(), 0) << "each job gave its bytes back as it went";
    EXPECT_EQ(backlog->jobs.load(), 0);

    // A list dropped before it ran (a stop of the library) frees every job.
    auto* dropped = new JobList;
    dropped->append(recvJob(3, {bytesOf("x")}, backlog));
    dropped->append(recvJob(3, {bytesOf("yz")}, backlog));
    // One byte from "x" and two from "yz". Deleting the list must give them back although no
    // handler saw them.
    EXPECT_EQ(backlog->bytes.load(), 3);
    delete dropped;
    EXPECT_EQ(backlog->bytes.load(), 0);
    EXPECT_EQ(backlog->jobs.load(), 0);
    // The blocks behind the bodies are back in the pool too, both from the jobs that ran and from
    // those that were dropped.
    EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
}

TEST_F(Net, FramesOfManyConnectionsReadInOnePassArriveWholeAndInOrderThroughInterruptedUpdates) {
    // The peers write faster than the select thread reads a connection, so
    // many reads share a pass and hand their jobs over together. Whatever
    // the grouping, every connection's frames come whole and in order
    // through updates cut short every few frames, and a closed connection's
    // disconnect comes after its frames (and after the others', which were
    // in their sockets before the close).
    struct Interrupting : Recorder {
        BasicNetwork* net = nullptr;
        void OnRecv(NetID id, uint16_t type, uint8_t flag, const char* body, int length) override {
            Recorder::OnRecv(id, type, flag, body, length);
            // Stops at the 7th, 14th, 21st event and so on. As 40 is no multiple of 7, the cuts
            // fall at different places within the connections' frames.
            if (events.size() % 7 == 0) net->interruptUpdate();
        }
    } interrupting;
    interrupting.net = net.get();
    net->setCallback(&interrupting);
    PeerListener l;
    constexpr int kConnections = 20, kFrames = 40;
    // Given its full size at once, since connectPeer writes each id through a reference into it.
    std::vector<NetID> ids(kConnections, -1);
    std::vector<PeerConn> peers;
    for (int c = 0; c < kConnections; ++c) peers.push_back(connectPeer(l, ids[static_cast<size_t>(c)]));
    for (int c = 0; c < kConnections; ++c) {
        Bytes stream;
        for (int i = 0; i < kFrames; ++i) {
            // The body names its connection and its position, so a frame delivered under a wrong
            // id or out of turn is recognised.
            Bytes f = refFrame(Bytes{static_cast<uint8_t>(c), static_cast<uint8_t>(i)});
            stream.insert(stream.end(), f.begin(), f.end());
        }
        ASSERT_TRUE(peers[static_cast<size_t>(c)].sendAll(stream));
    }
    peers[3].close();  // its frames first, then its disconnect
    ASSERT_TRUE(pumpFor([&] {
        return interrupting.count(Event::RECV) == static_cast<size_t>(kConnections * kFrames) &&
               interrupting.count(Event::DISCONNECT) == 1;
    }));
    for (int c = 0; c < kConnections; ++c) {
        const auto bodies = interrupting.bodies(ids[static_cast<size_t>(c)]);
        ASSERT_EQ(bodies.size(), static_cast<size_t>(kFrames)) << c;
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(bodies[static_cast<size_t>(i)], (Bytes{static_cast<uint8_t>(c), static_cast<uint8_t>(i)})) << c;
        // An open connection with everything delivered has a backlog of 0; -1 is the answer for an
        // id whose connection is gone.
        EXPECT_EQ(net->core().getReceiveBacklog(ids[static_cast<size_t>(c)]), c == 3 ? -1 : 0) << c;
    }
    EXPECT_EQ(interrupting.events.back().kind, Event::DISCONNECT) << "after the closed connection's frames";
    EXPECT_EQ(interrupting.events.back().netId, ids[3]);
    net->setCallback(&rec);
}

namespace {

// The local IPv4 address a listening socket on `port` is bound to, as the
// system lists it, or "" when nothing listens there.
std::string listeningAddress(uint16_t port) {
    // This table lists IPv4 sockets, one per line: a slot number, the local address and port, the
    // remote ones, then the state, with addresses, ports and states in hex.
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        unsigned slot = 0, address = 0, localPort = 0, state = 0;
        char rest[64];
        if (std::sscanf(line.c_str(), " %u: %8X:%4X %63s %X", &slot, &address, &localPort, rest, &state) != 5) continue;
        if (localPort != port || state != 0x0A) continue;  // 0x0A: listening
        // The kernel prints the address in memory order.
        return ipv4ToDottedText(ntohl(address));
    }
    return "";
}

}  // namespace

TEST_F(Net, ListenTakesLocalhostAsLoopbackAndRefusesAddressesThatDoNotParse) {
    testsupport::LogCapture log("net");
    struct Case {
        const char* ip;
        const char* bound;  // null: refused
    };
    // No address at all means every interface, while an empty one is refused. Apart from
    // "localhost", names are not looked up, and the IPv6 loopback is refused as well.
    for (const Case& c : {Case{nullptr, "0.0.0.0"}, Case{"localhost", "127.0.0.1"}, Case{"127.0.0.1", "127.0.0.1"},
                          Case{"0.0.0.0", "0.0.0.0"}, Case{"", nullptr}, Case{"::1", nullptr},
                          Case{"999.1.1.1", nullptr}, Case{"game.example", nullptr}}) {
        SCOPED_TRACE(c.ip ? c.ip : "(null)");
        rec.events.clear();
        // A refused listen must leave the caller's id as it was, so it starts from a value that
        // can be recognised.
        NetID id = 77;
        const bool ok = net->listen(0, 8, id, c.ip);
        ASSERT_EQ(ok, c.bound != nullptr);
        if (!ok) {
            EXPECT_EQ(id, 77);
            // Adding c.ip to a string is fine here: the row with a null address is one that
            // succeeds, so it does not get this far.
            EXPECT_NE(log.text().find(std::string("cannot listen on \"") + c.ip + "\": not an IPv4 address"),
                      std::string::npos);
            continue;
        }
        // Asks the system and not the library which address the socket is bound to.
        EXPECT_EQ(listeningAddress(net->core().getListenPort(id)), c.bound);
        net->core().requestRemove(id);
        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, id) == 1; }));
    }
    // The refused calls must not have left a handler behind; the listeners that opened were
    // removed one by one.
    EXPECT_EQ(net->core().handlerCount(), 0);
}

TEST_F(Net, AcceptBacksOffWhileDescriptorsAreUsedUpAndThenAcceptsTheWaitingPeer) {
    testsupport::LogCapture log("net");
    NetID listenId = -1;
    ASSERT_TRUE(net->listen(0, 16, listenId, "127.0.0.1"));
    const uint16_t port = net->core().getListenPort(listenId);
    cocos2d::log("descriptors run out now");  // the log file is open before they do
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The new limit has to lie above the highest descriptor in use, which is found by trying them
    // in turn: F_GETFD fails for one that is not open. The search ends at 65536 at the latest, as
    // the limit can be huge.
    int highest = 0;
    for (int fd = 0; fd < static_cast<int>(std::min<rlim_t>(saved.rlim_cur, 1 << 16)); ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) highest = fd;
    rlimit low = saved;
    // The limit is one more than the highest number a new descriptor may get, so beyond the
    // highest one in use 63 numbers stay free, besides any gaps below it.
    low.rlim_cur = static_cast<rlim_t>(highest) + 64;  // few enough to use up
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every free descriptor but one is taken; the peer's socket takes the
    // last, so the library's accept finds none.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    std::vector<int> held{null};
    // Each dup takes the lowest free number, gaps included, until none is left and it fails.
    for (int fd; (fd = ::dup(null)) >= 0;) held.push_back(fd);
    ASSERT_FALSE(held.empty());
    ::close(held.back());
    // The closed number must leave the list. The peer's socket gets it next, and the clean-up loop
    // below would otherwise close that socket.
    held.pop_back();
    // This succeeds without an accept, since the kernel completes the connection in the listener's
    // backlog.
    PeerConn peer = peerConnect(port);
    ASSERT_TRUE(peer.valid());
    // Kept and asserted later: a failure here would return at once and leave the process with the
    // low limit and no free descriptors.
    const bool paused = waitFor([&] { return net->core().isReadPaused(listenId); });
    // Several retry periods go by while nothing is free.
    const uint32_t start = PlatformTickCount();
    // Long enough for several accepts to fail, so that a line logged per attempt would show in the
    // count below.
    waitFor([&] { return PlatformTickCount() - start > 4 * ListenHandler::kAcceptRetryMs; });
    for (int fd : held) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(paused) << "the listening socket is not watched while accepts cannot succeed";
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::ACCEPT) == 1; }));
    const std::string text = log.text();
    size_t lines = 0;
    // Moving one character past each hit lets the next search find the following line and not the
    // same one again.
    for (size_t at = 0; (at = text.find("ListenHandler::onReadable accept on port", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << "one line for the whole time without descriptors:\n" << text;
    // The accept worked, so the listening socket is watched again.
    EXPECT_FALSE(net->core().isReadPaused(listenId));
    ASSERT_TRUE(peer.sendAll(refFrame(bytesOf("\x05\x00in"))));
    const NetID accepted = rec.events[0].netId;
    ASSERT_TRUE(pumpFor([&] { return rec.bodies(accepted).size() == 1; }));
}

namespace {

// A name lookup that hangs for "stall.invalid" until the test lets it go.
std::mutex g_stallLock;
// The lock guards the flag and the counter, which the test thread and the library's lookup threads
// share.
std::condition_variable g_stallChanged;
bool g_stallReleased = false;
int g_stalled = 0;

// Stands in for getaddrinfo inside the library. Names other than the stalling one are looked up
// for real, so they test that one hanging lookup holds up no other.
int stallingLookup(const char* host, const char* service, const addrinfo* hints, addrinfo** out) {
    if (std::string(host) != "stall.invalid") return ::getaddrinfo(host, service, hints, out);
    std::unique_lock<std::mutex> lock(g_stallLock);
    ++g_stalled;
    g_stallChanged.notify_all();
    // The wait gives up the lock while it sleeps, so the test can read the counter meanwhile. The
    // condition is checked first, so a release that came earlier is not missed.
    g_stallChanged.wait(lock, [] { return g_stallReleased; });
    // A real result comes back even though the request has long timed out, so the library has a
    // late answer that it must free and not use.
    return ::getaddrinfo("127.0.0.1", service, hints, out);
}

void releaseStalledLookups() {
    std::lock_guard<std::mutex> lock(g_stallLock);
    // Stays set, so lookups that start later do not hang either, until the test clears it.
    g_stallReleased = true;
    g_stallChanged.notify_all();
}

}  // namespace

TEST_F(Net, AStalledNameLookupEndsAtItsTimeOutAndHoldsNoLaterConnect) {
    {
        // Counted afresh, so that the test also holds when it is repeated.
        std::lock_guard<std::mutex> lock(g_stallLock);
        g_stallReleased = false;
        g_stalled = 0;
    }
    setNameLookupForTesting(&stallingLookup);
    PeerListener l;
    const std::string service = std::to_string(l.port());
    int stalled = 0, byAddress = 0, byName = 0;
    // 200 ms against 2000 for the others. Those two connect but get no nonce from the peer, so
    // their handshakes stay open and the first connect event is the failure of this request.
    ASSERT_TRUE(net->connectAsyncByName("stall.invalid", service.c_str(), stalled, 200));
    ASSERT_TRUE(net->connectAsync(kLoopback, l.port(), byAddress, 2000));
    ASSERT_TRUE(net->connectAsyncByName("127.0.0.1", service.c_str(), byName, 2000));
    // Both later requests connect while the first lookup still hangs.
    PeerConn first = l.accept(), second = l.accept();
    // Results are kept and asserted after the release. An early return with the lookup still
    // hanging would leave stop() in TearDown waiting for a thread that cannot end.
    const bool bothConnected = first.valid() && second.valid();
    const bool failedInTime = pumpFor([&] { return rec.count(Event::CONNECT) >= 1; });
    // Read before the release and under the lock: it shows that the lookup had really begun to
    // hang, and that just one did.
    const size_t stalledAtTheEnd = [] {
        std::lock_guard<std::mutex> lock(g_stallLock);
        return static_cast<size_t>(g_stalled);
    }();
    releaseStalledLookups();
    EXPECT_TRUE(bothConnected) << "later requests wait for no lookup";
    ASSERT_TRUE(failedInTime);
    EXPECT_EQ(stalledAtTheEnd, 1u);
    EXPECT_EQ(rec.events[0].kind, Event::CONNECT);
    EXPECT_EQ(rec.events[0].requestId, stalled);
    EXPECT_EQ(rec.events[0].success, 0);
    // No address was found in time, so there was no connection and no id to report.
    EXPECT_EQ(rec.events[0].netId, -1);
    // Comes before the lookup is put back, so that no thread of this test still runs the stalling
    // one. TearDown calls stop a second time.
    net->stop();  // joins the lookup thread, which frees what it found
    setNameLookupForTesting(nullptr);
}
