// The TCP library against the game-server double in tools/testserver, which
// was written from the wire format alone and checks every header it gets.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "basicnetwork/BasicNetwork.h"
#include "basicnetwork/SessionKey.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/memory/MsgMemPool.h"

using namespace nettest;

namespace {

// The server as a child process: its standard output gives the events, and
// closing its standard input stops it.
class GameServer {
public:
    explicit GameServer(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        const std::string python = DORV_PYTHON;
        const std::string script = std::string(DORV_SOURCE_DIR) + "/tools/testserver/gameserver.py";
        std::vector<std::string> argv = {python, script};
        argv.insert(argv.end(), args.begin(), args.end());
        // Everything the child needs is built before the fork: other threads
        // may hold the allocator's lock at that moment.
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
        raw.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execv(raw[0], raw.data());
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        const std::string first = line();
        if (first.rfind("PORT ", 0) == 0) m_port = static_cast<uint16_t>(std::stoi(first.substr(5)));
    }
    ~GameServer() {
        if (m_stdin >= 0) ::close(m_stdin);  // the server stops when its input closes
        if (m_pid > 0) {
            int status = 0;
            bool ended = waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 10000);
            if (!ended) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_stdout >= 0) ::close(m_stdout);
    }

    uint16_t port() const { return m_port; }

    // The next line of its output, or "" after ms without one.
    std::string line(int ms = 10000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return "";
            pollfd p{m_stdout, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[512];
            ssize_t n = ::read(m_stdout, buf, sizeof(buf));
            if (n <= 0) return "";
            m_buffer.append(buf, static_cast<size_t>(n));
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
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    uint16_t m_port = 0;
    std::string m_buffer;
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
