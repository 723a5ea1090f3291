// The TCP library against the game-server double in tools/testserver, which
// was written from the wire format alone and checks every header it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/SessionKey.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/memory/MsgMemPool.h"
#include "support/ServerProcess.h"

using namespace nettest;

namespace {

// The server as a child process: its standard output gives the events, and
// closing its standard input stops it.
class GameServer : public testsupport::ServerProcess {
public:
    explicit GameServer(const std::vector<std::string>& args) : ServerProcess(command(args)) {}

private:
    static std::vector<std::string> command(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {DORV_PYTHON, std::string(DORV_SOURCE_DIR) + "/tools/testserver/gameserver.py"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

char hexAddend[16];

const char* addendArgument() {
    std::snprintf(hexAddend, sizeof(hexAddend), "0x%08X", kDefaultConnectionKeyAddend);
    return hexAddend;
}

}  // namespace

TEST(GameServerDouble, HandshakeEchoAndServerSideFraming) {
    GameServer server({"--handshake", "--addend", addendArgument(), "--max-seconds", "30", "--actions",
                       "echo 3; split; coalesce; empty; send 4 300; close"});
    ASSERT_NE(server.port(), 0) << "the server did not start";
    BasicNetwork net(10240, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    int requestId = 0;
    ASSERT_TRUE(net.connectAsync(kLoopback, server.port(), requestId, 5000));
    ASSERT_TRUE(pump(net, [&] { return rec.count(Event::CONNECT) == 1; }, 10000));
    ASSERT_EQ(rec.events[0].success, 1);
    ASSERT_EQ(rec.events[0].requestId, requestId);
    const NetID id = rec.events[0].netId;
    EXPECT_TRUE(server.expectLine("HANDSHAKE OK 1"));

    // Three bodies, one of them empty, checked by the server under the key.
    const std::vector<Bytes> sent = {Bytes{0x01, 0x02, 'h', 'i'}, Bytes{}, Bytes(2000, 0x7E)};
    for (const Bytes& b : sent)
        ASSERT_TRUE(net.core().send(id, 0, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())));
    ASSERT_TRUE(pump(net, [&] { return rec.count(Event::DISCONNECT) == 1; }, 20000));

    std::vector<Bytes> expected = sent;
    expected.push_back(bytesOf("split-frame"));
    expected.push_back(bytesOf("first"));
    expected.push_back(bytesOf("second"));
    expected.push_back(Bytes{});
    for (int i = 0; i < 4; ++i) {
        Bytes b(300);
        b[0] = static_cast<uint8_t>(i);
        b[1] = 0;
        for (int k = 2; k < 300; ++k) b[k] = static_cast<uint8_t>((i * 7 + k) & 0xFF);
        expected.push_back(b);
    }
    EXPECT_EQ(rec.bodies(id), expected);
    EXPECT_EQ(rec.events.back().kind, Event::DISCONNECT);
    EXPECT_TRUE(server.expectLine("DONE 1 3")) << "every frame the client sent passed the server's checks";
    net.stop();
}

TEST(GameServerDouble, BlockingConnectUsesAZeroKey) {
    GameServer server({"--max-seconds", "30", "--actions", "echo 2; close"});
    ASSERT_NE(server.port(), 0);
    BasicNetwork net(10240, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    NetID id = -1;
    ASSERT_TRUE(net.connect(kLoopback, server.port(), id, 5000));
    ASSERT_TRUE(net.core().send(id, 0, "\x05\x00" "abc", 5));
    ASSERT_TRUE(net.core().send(id, 0, "\x06\x00", 2));
    ASSERT_TRUE(pump(net, [&] { return rec.count(Event::DISCONNECT) == 1; }, 20000));
    EXPECT_EQ(rec.bodies(id), (std::vector<Bytes>{bytesOf("\x05\x00" "abc"), Bytes{0x06, 0x00}}));
    EXPECT_EQ(rec.count(Event::CONNECT), 0u);
    EXPECT_TRUE(server.expectLine("DONE 1 2"));
    net.stop();
}

TEST(GameServerDouble, AFloodingServerIsSlowedWhileItsFramesAndOtherConnectionsFlow) {
    GameServer flooding({"--max-seconds", "60", "--actions", "send 1 5; flood 30 2"});
    GameServer echo({"--max-seconds", "60", "--actions", "echo"});
    ASSERT_NE(flooding.port(), 0);
    ASSERT_NE(echo.port(), 0);
    BasicNetwork net(10240, 0x100000);
    Recorder rec;
    net.setCallback(&rec);
    net.start();
    NetID flood = -1, other = -1;
    ASSERT_TRUE(net.connect(kLoopback, flooding.port(), flood, 5000));
    ASSERT_TRUE(net.connect(kLoopback, echo.port(), other, 5000));
    // What one connection may hold of received and unconsumed bytes.
    const int64_t bound = TcpHandler::kBacklogLimit + TcpHandler::kReadPerPass + TcpHandler::kMaxReceiveBuffer;
    int64_t most = 0;
    auto sample = [&] { most = std::max(most, net.core().getReceiveBacklog(flood)); };

    // Nobody consumes: the client stops reading at its limit and TCP holds the server back.
    ASSERT_TRUE(waitFor([&] { return net.core().isReadPaused(flood); }, 20000, sample));
    sample();
    EXPECT_GT(most, TcpHandler::kBacklogResume);
    // Frames reach the script during the flood, the one sent before it
    // first, and reading goes on as they are consumed: many times what the
    // limit lets wait.
    const size_t many = 8 * static_cast<size_t>(TcpHandler::kBacklogLimit / 18);
    ASSERT_TRUE(pump(net, [&] {
        sample();
        return rec.bodies(flood).size() >= many;
    }, 30000));
    const auto bodies = rec.bodies(flood);
    EXPECT_EQ(bodies[0], (Bytes{0, 0, 2, 3, 4}));
    for (size_t k = 0; k + 1 < bodies.size() && k < 65536; ++k)
        ASSERT_EQ(bodies[k + 1], (Bytes{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)})) << k;
    // The other connection and its sends keep working meanwhile.
    for (uint8_t round = 0; round < 5; ++round) {
        const char body[3] = {0x07, 0x00, static_cast<char>(round)};
        ASSERT_TRUE(net.core().send(other, 7, body, 3));
        ASSERT_TRUE(pump(net, [&] { sample(); return rec.bodies(other).size() == round + 1u; }, 10000));
        EXPECT_EQ(rec.bodies(other).back(), (Bytes{0x07, 0x00, round}));
    }
    EXPECT_LE(most, bound) << "received data held for one connection stays bounded";
    net.stop();
}
