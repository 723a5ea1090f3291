// The TCP library against a peer on loopback: connects, the handshake,
// framing on the wire, cutting, closes and ids.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/SessionKey.h"
#include "lib/memory/MsgMemPool.h"

using namespace nettest;

namespace {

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
        EXPECT_TRUE(net->connect(kLoopback, l.port(), id, 2000));
        return l.accept();
    }

    bool pumpFor(const std::function<bool()>& done, int ms = 5000) { return pump(*net, done, ms); }

    std::unique_ptr<BasicNetwork> net;
    Recorder rec;
};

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
    Bytes second = refFrame(kBody, 1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(wire, expected);  // nothing before the first frame: no client value was sent

    ASSERT_TRUE(peer.sendAll(refFrame(bytesOf("\x07\x00hello"))));
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::RECV) == 1; }));
    EXPECT_EQ(rec.bodies(id)[0], bytesOf("\x07\x00hello"));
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
        rec.events.clear();
        PeerListener l;
        int requestId = 0;
        ASSERT_TRUE(net->connectAsync(kLoopback, l.port(), requestId, 2000));
        EXPECT_GT(requestId, 0);
        PeerConn peer = l.accept();
        ASSERT_TRUE(peer.valid());
        Bytes client;
        ASSERT_TRUE(peer.recvExact(client, 4));
        const uint32_t clientValue = client[0] | client[1] << 8 | client[2] << 16 | static_cast<uint32_t>(client[3]) << 24;
        const uint32_t nonce = 0xC0FFEE00u + how;
        const Bytes nonceBytes = {static_cast<uint8_t>(nonce), static_cast<uint8_t>(nonce >> 8),
                                  static_cast<uint8_t>(nonce >> 16), static_cast<uint8_t>(nonce >> 24)};
        const Bytes early = refFrame(bytesOf("\x09\x00" "early"));
        if (how == IN_HALVES) {
            ASSERT_TRUE(peer.sendAll(nonceBytes.data(), 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ASSERT_TRUE(peer.sendAll(nonceBytes.data() + 2, 2));
        } else {
            Bytes out = nonceBytes;
            if (how == WITH_FRAME) out.insert(out.end(), early.begin(), early.end());
            ASSERT_TRUE(peer.sendAll(out));
        }
        const uint32_t key = refKey(clientValue, nonce, kDefaultConnectionKeyAddend);
        const uint8_t keyBytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                     static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
        Bytes reply;
        ASSERT_TRUE(peer.recvExact(reply, 2));
        const uint16_t check = refCrc16(keyBytes, 4);
        EXPECT_EQ(reply, (Bytes{static_cast<uint8_t>(check), static_cast<uint8_t>(check >> 8)}));

        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::CONNECT) == 1 && (how != WITH_FRAME || rec.count(Event::RECV) == 1); }));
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
        EXPECT_EQ(frame, refFrame(kBody, 0, keyBytes));
        ASSERT_TRUE(peer.sendAll(refFrame(body)));  // echo
        ASSERT_TRUE(pumpFor([&] { return rec.bodies(id).size() == (how == WITH_FRAME ? 2u : 1u); }));
        EXPECT_EQ(rec.bodies(id).back(), kBody);
        EXPECT_EQ(rec.count(Event::CONNECT), 1u);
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
        ASSERT_TRUE(net->connectAsync(kLoopback, l.port(), requestId, 300));
        PeerConn peer = l.accept();
        ASSERT_TRUE(peer.valid());
        Bytes client;
        ASSERT_TRUE(peer.recvExact(client, 4));
        if (how == PEER_SENDS_TWO_BYTES_AND_CLOSES) {
            ASSERT_TRUE(peer.sendAll(Bytes{1, 2}));
        }
        if (how != PEER_STAYS_SILENT) peer.close();
        ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT) == 1; }));
        pumpFor([] { return false; }, 50);  // nothing more may follow
        ASSERT_EQ(rec.count(Event::CONNECT), 1u);
        const Event& c = rec.events[0];
        EXPECT_EQ(c.kind, Event::CONNECT);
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
        EXPECT_TRUE(e.requestId == refused || e.requestId == unresolved);
    }
    NetID id = 7;
    EXPECT_FALSE(net->connect(kLoopback, closedPort(), id, 2000));
    EXPECT_FALSE(net->connectByAddress("256.1.1.1", 80, id, 100));
    EXPECT_EQ(id, 7);
}

TEST_F(Net, CoalescedAndSplitFramesGiveTheSameSequence) {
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
            setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            for (size_t i = 0; i < stream.size(); ++i) {
                ASSERT_TRUE(peer.sendAll(&stream[i], 1));
                if (i % 512 == 0) net->update();
            }
        }
        ASSERT_TRUE(pumpFor([&] { return rec.bodies(id).size() == bodies.size(); }));
        EXPECT_EQ(rec.bodies(id), bodies);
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
        Bytes f = refFrame(Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x33});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(peer.sendAll(burst));
    peer.close();  // the last bytes and the end of the stream may arrive in one read
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT) == 1; }));
    pumpFor([] { return false; }, 50);
    ASSERT_EQ(rec.events.size(), 201u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(rec.events[i].kind, Event::RECV);
        EXPECT_EQ(rec.events[i].body, (Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x33}));
    }
    EXPECT_EQ(rec.events[200].kind, Event::DISCONNECT);
    EXPECT_EQ(rec.events[200].netId, id);
    EXPECT_FALSE(net->core().send(id, 1, "xx", 2));
}

TEST_F(Net, ListenAcceptsAndListeningIdsDoNotSend) {
    NetID listenId = -1;
    ASSERT_TRUE(net->listen(0, 16, listenId, "127.0.0.1"));
    const uint16_t port = net->core().getListenPort(listenId);
    ASSERT_NE(port, 0);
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
    net->core().requestRemove(listenId);
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, listenId) == 1; }));
}

TEST_F(Net, SendRefusesBadIdsAndLengths) {
    PeerListener l;
    NetID id = -1;
    PeerConn peer = connectPeer(l, id);
    static char big[65536];
    struct Case {
        NetID id;
        const char* body;
        int length;
        bool ok;
    };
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
    ASSERT_TRUE(waitFor([&] { return net->queuedJobCount() == 1; }));
    NetID b = -1;
    PeerConn pb = connectPeer(l, b);
    EXPECT_NE(b, a) << "the disconnect of the old connection is still queued";
    ASSERT_TRUE(pumpFor([&] { return rec.count(Event::DISCONNECT, a) == 1; }));
    NetID c = -1;
    PeerConn pc = connectPeer(l, c);
    EXPECT_EQ(c, a) << "the most recently freed id comes back first";
    pumpFor([] { return false; }, 30);
    EXPECT_EQ(rec.count(Event::DISCONNECT), 1u);
}
