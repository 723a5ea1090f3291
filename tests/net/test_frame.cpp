// Frame header, CRC-16, key derivation, and the receive path without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/InnerServerMsgHead.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/SessionKey.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/memory/MsgMemPool.h"

using namespace nettest;

namespace {

// The body of every golden frame: message type 1, then "ABC".
const uint8_t kBody[] = {0x01, 0x00, 0x41, 0x42, 0x43};

// Worked out by hand from the header rules, with the CRC-16/KERMIT of the
// bytes computed bit by bit:
//   crc16(01 00 41 42 43) = 0x52A7
//   frame 0: header EE CC 05 00 A7 52 00 00 | 0*8 -> crc16 = 0xD554
//   frame 1: header EE CC 05 00 A7 52 01 00 | 0*8 -> crc16 = 0xF973
const uint8_t kZeroKeyHead0[16] = {0xEE, 0xCC, 0x05, 0x00, 0xA7, 0x52, 0x54, 0xD5,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kZeroKeyHead1[16] = {0xEE, 0xCC, 0x05, 0x00, 0xA7, 0x52, 0x73, 0xF9,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Client value 0x11223344, server nonce 0xA5A5A5A5, addend 0x3C6EF372:
//   0x11223344 ^ 0xA5A5A5A5 = 0xB48796E1
//   0x11223344 + 0xB48796E1 = 0xC5A9CA25; + 0x3C6EF372 = 0x1_0218BD97 -> 0x0218BD97
//   key bytes (little-endian) 97 BD 18 02
// Bytes 4-7 of each zero-key header XORed with 97 BD 18 02:
//   A7^97=30 52^BD=EF 54^18=4C D5^02=D7;  73^18=6B F9^02=FB
const uint8_t kKeyBytes[4] = {0x97, 0xBD, 0x18, 0x02};
const uint8_t kKeyedHead0[16] = {0xEE, 0xCC, 0x05, 0x00, 0x30, 0xEF, 0x4C, 0xD7,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kKeyedHead1[16] = {0xEE, 0xCC, 0x05, 0x00, 0x30, 0xEF, 0x6B, 0xFB,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// A 0-byte body: crc16 of nothing is 0; crc16(EE CC 00 00 0*12) = 0x488D.
const uint8_t kEmptyHead0[16] = {0xEE, 0xCC, 0x00, 0x00, 0x00, 0x00, 0x8D, 0x48,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

Bytes head(const uint8_t* p) { return Bytes(p, p + 16); }

}  // namespace

TEST(Crc16, CheckValueAndTheIndependentForm) {
    EXPECT_EQ(crc16("123456789", 9), 0x2189);
    EXPECT_EQ(crc16(nullptr, 0), 0);
    std::mt19937 rng(5);
    // Short bodies, then long ones folded over many 16-byte blocks, up to the largest body.
    std::vector<int> lengths;
    for (int n = 0; n < 300; n += 7) lengths.push_back(n);
    for (int n : {1024, 4099, 65535}) lengths.push_back(n);
    for (int n : lengths) {
        Bytes data(static_cast<size_t>(n));
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        EXPECT_EQ(crc16(data.data(), data.size()), refCrc16(data.data(), data.size())) << n;
    }
    // Every length through several 16-byte steps and their 8-byte and
    // single-byte tails, from every alignment of the start.
    Bytes data(100 + 16);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    for (size_t start = 0; start < 16; ++start)
        for (size_t n = 0; n <= 100; ++n)
            ASSERT_EQ(crc16(data.data() + start, n), refCrc16(data.data() + start, n)) << start << " " << n;
}

TEST(FrameHeader, EveryFieldAgainstTheFrameRules) {
    // The header is built from its fields without running the checksum over
    // its bytes: random lengths, counters, body checksums and keys must give
    // the header a peer builds byte by byte.
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        Bytes body(i % 100 == 0 ? 65535 - static_cast<size_t>(i) : rng() % 300);
        for (auto& b : body) b = static_cast<uint8_t>(rng());
        uint8_t key[4];
        for (auto& k : key) k = static_cast<uint8_t>(i % 3 == 0 ? 0 : rng());
        const uint16_t counter = static_cast<uint16_t>(i < 4 ? 0xFFFF - i : rng());
        unsigned char out[16];
        buildMsgHead(out, body.data(), body.size(), counter, key);
        const Bytes want = refFrame(body, counter, key);
        ASSERT_EQ(Bytes(out, out + 16), Bytes(want.begin(), want.begin() + 16)) << i;
    }
}

TEST(FrameHeader, GoldenBytes) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    struct Case {
        const char* name;
        const uint8_t* key;
        uint16_t counter;
        const uint8_t* expected;
        size_t bodyLength;
    };
    const Case cases[] = {
        {"zero key, frame 0", zero, 0, kZeroKeyHead0, sizeof(kBody)},
        {"zero key, frame 1", zero, 1, kZeroKeyHead1, sizeof(kBody)},
        {"derived key, frame 0", kKeyBytes, 0, kKeyedHead0, sizeof(kBody)},
        {"derived key, frame 1", kKeyBytes, 1, kKeyedHead1, sizeof(kBody)},
        {"empty body", zero, 0, kEmptyHead0, 0},
    };
    for (const Case& c : cases) {
        unsigned char out[16];
        buildMsgHead(out, kBody, c.bodyLength, c.counter, c.key);
        EXPECT_EQ(Bytes(out, out + 16), head(c.expected)) << c.name;
    }
}

TEST(SessionKey, DerivationAndReply) {
    EXPECT_EQ(SessionKey::derive(0x11223344u, 0xA5A5A5A5u, 0x3C6EF372u), 0x0218BD97u);
    SessionKey k;
    k.clientValue = 0x11223344u;
    k.complete(0xA5A5A5A5u, 0x3C6EF372u);
    EXPECT_EQ(Bytes(k.keyBytes, k.keyBytes + 4), Bytes(kKeyBytes, kKeyBytes + 4));
    EXPECT_EQ(k.replyChecksum(), refCrc16(kKeyBytes, 4));
    // Two fresh client values differ (a fixed sequence would repeat across runs).
    SessionKey a, b;
    a.makeClientValue();
    b.makeClientValue();
    SessionKey c;
    c.makeClientValue();
    EXPECT_FALSE(a.clientValue == b.clientValue && b.clientValue == c.clientValue);
}

TEST(SendBuffer, GrowthAndShrinkRules) {
    struct Grow {
        size_t capacity, needed, expected;
    };
    for (const Grow& g : {Grow{0, 16, 16}, Grow{1, 17, 17}, Grow{2048, 2064, 3072}, Grow{2048, 70000, 70000},
                          Grow{1000000, 1000016, 1500000}}) {
        EXPECT_EQ(TcpHandler::grownCapacity(g.capacity, g.needed), g.expected) << g.capacity << " " << g.needed;
    }
    struct Shrink {
        size_t capacity, sent, expected;
    };
    const size_t MiB = 1024 * 1024;
    for (const Shrink& s : {
             Shrink{3 * MiB, 500 * 1024, static_cast<size_t>(0.6 * 3 * MiB)},  // shrinks
             Shrink{0x200000, 0, 0x200000},                                     // exactly the threshold: never
             Shrink{0x200001, 0, static_cast<size_t>(0.6 * 0x200001)},
             Shrink{3 * MiB, 1 * MiB, 3 * MiB},  // carried more than 30 %
             Shrink{2048, 16, 2048},
         }) {
        EXPECT_EQ(TcpHandler::shrunkCapacity(s.capacity, s.sent), s.expected) << s.capacity << " " << s.sent;
    }
}

namespace {

// A handler in a core that never runs its thread: bytes go in, jobs come out.
class ReceivePath {
public:
    ReceivePath() : m_jobs(100000), m_core(&m_jobs, 0, BasicNetworkCore::kDefaultSendBufferLimit) {
        m_handler = new TcpHandler(-1, 0);
        m_handler->attach(&m_core, 3);
    }
    ~ReceivePath() {
        drain();
        delete m_handler;
    }
    void feed(const Bytes& b) { m_handler->receiveBytes(reinterpret_cast<const char*>(b.data()), b.size()); }
    std::vector<Event> drain() {
        m_core.flushJobs();
        Recorder r;
        r.deliver(m_jobs);
        return r.events;
    }
    TcpHandler& handler() { return *m_handler; }

private:
    ThreadQueue<Job*> m_jobs;
    BasicNetworkCore m_core;
    TcpHandler* m_handler;
};

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(ReceivePath, CoalescedAndSplitStreamsGiveTheSameBodies) {
    std::vector<Bytes> bodies = {bytesOf("\x01\x00one"), Bytes{}, Bytes(5000, 0x5A), bytesOf("\x02\x00two"),
                                 Bytes(65535, 0x11)};
    std::vector<Bytes> frames;
    for (size_t i = 0; i < bodies.size(); ++i) frames.push_back(refFrame(bodies[i], static_cast<uint16_t>(i)));
    const Bytes stream = concat(frames);

    ReceivePath whole;
    whole.feed(stream);
    const auto a = whole.drain();

    ReceivePath split;
    for (size_t i = 0; i < stream.size(); i += 3) split.feed(Bytes(stream.begin() + i, stream.begin() + std::min(stream.size(), i + 3)));
    const auto b = split.drain();

    ASSERT_EQ(a.size(), bodies.size());
    ASSERT_EQ(b.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(a[i].body, bodies[i]) << i;
        EXPECT_EQ(b[i].body, bodies[i]) << i;
        EXPECT_EQ(a[i].netId, 3);
        EXPECT_EQ(a[i].nullBody, bodies[i].empty()) << i;
    }
    EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
}

TEST(ReceivePath, GarbageLengthsStayWithinOneFrameAndOneRead) {
    ReceivePath path;
    std::mt19937 rng(11);
    size_t frames = 0;
    for (int round = 0; round < 200; ++round) {
        Bytes junk(4096);
        for (auto& b : junk) b = static_cast<uint8_t>(rng() | 0x80);  // lengths near 65,535
        path.feed(junk);
        EXPECT_LE(path.handler().receiveCapacity(), TcpHandler::kMaxReceiveBuffer);
        frames += path.drain().size();  // delivered and freed as they come
        EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
    }
    EXPECT_GT(frames, 0u);
}
