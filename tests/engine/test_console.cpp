/*
 * Drives a Console through real TCP connections on the loopback address and compares the text it
 * answers. For each fixture test a console listens on a port the system picks, and connectClient()
 * reads the greeting prompt, so that a later command() gets the reply to its own line. Tests of
 * forwarded messages call Console::log and read the lines from a client that has switched debugmsg
 * on. The log file is shared by the whole suite, while the console is new in each test. The last
 * test works without the fixture and repeats the basic exchange on a fixed port.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/CCConsole.h"
#include "base/ccLog.h"
#include "support/ConsoleClient.h"

using cocos2d::Console;
using namespace testsupport;

namespace {

// Upper bound for any single wait on the console; only reached when something is broken.
constexpr std::chrono::seconds kWait{10};

// Looked for as parts of the help text, so further commands may be listed without breaking a test.
// Tests also pick single entries by index, so the order here matters: 0 is debugmsg, 1 is exit, 2
// is help.
const std::string kHelpLines[] = {
    "\tdebugmsg\twhether or not to forward the debug messages on the console. Args: [on | off]\n",
    "\texit\tClose connection to the console\n",
    "\thelp\tPrint this message\n",
};

std::string logPath() { return ::testing::TempDir() + "console_test_" + std::to_string(getpid()) + ".log"; }

// Gives an empty string when the file cannot be opened, so a search in it simply finds nothing.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    // Set once for the suite, so the file gathers the lines of all its tests. A search in it
    // should include something particular to the test, such as the port.
    static void SetUpTestSuite() { cocos2d::logdetail::setLogFilePathForTesting(logPath().c_str()); }
    static void TearDownTestSuite() { unlink(logPath().c_str()); }

    void SetUp() override {
        // Port 0 lets the system choose, so tests running side by side do not compete. If
        // listening fails, the test body is not run.
        ASSERT_TRUE(console.listenOnTCP(0));
        port = console.getListenPort();
    }

    // A connected client that has already read the greeting prompt.
    int connectClient() {
        int fd = connectTo(port);
        // ASSERT_GE cannot be used in a function that returns a value, so a failed connect is
        // recorded here and the callers check the descriptor before they go on.
        EXPECT_GE(fd, 0) << strerror(errno);
        if (fd >= 0) {
            // Left unread, the greeting would be taken for the reply to the first command.
            EXPECT_EQ(readReply(fd), "> ");
        }
        return fd;
    }

    Console console;
    int port = 0;
};

TEST_F(ConsoleTest, ListensOnLoopbackOnAPickedPort) {
    EXPECT_TRUE(console.isListening());
    EXPECT_GT(port, 0);
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);

    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    // Asks the client's socket whom it is connected to; address and port come in network byte
    // order and are converted before comparing.
    ASSERT_EQ(getpeername(client.fd(), reinterpret_cast<sockaddr*>(&peer), &len), 0);
    EXPECT_EQ(ntohl(peer.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(peer.sin_port), port);
}

TEST_F(ConsoleTest, HelpListsTheCommandsSortedThenPrompts) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    std::string reply = command(client.fd(), "help\n");
    ASSERT_GE(reply.size(), 2u);
    // Cuts off the closing prompt "> ", two characters. The size check above keeps the subtraction
    // from wrapping round.
    std::string list = reply.substr(0, reply.size() - 2);

    std::vector<std::string> names;
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line[0], '\t') << line;
        size_t tab = line.find('\t', 1);
        ASSERT_NE(tab, std::string::npos) << line;
        // Each line is a tab, the name, a tab and the description. For "\thelp\tPrint this
        // message" the second tab is at 5, and substr(1, 4) gives "help".
        names.push_back(line.substr(1, tab - 1));
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string& expected : kHelpLines) EXPECT_NE(list.find(expected), std::string::npos) << expected;
}

TEST_F(ConsoleTest, AcceptsCrLfAndPromptsAgainOnEmptyLines) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    EXPECT_EQ(command(client.fd(), "\n"), "> ");
    EXPECT_EQ(command(client.fd(), "\r\n"), "> ");
    // A line of blanks and tabs counts as empty and is not an unknown command.
    EXPECT_EQ(command(client.fd(), "   \t \n"), "> ");
    EXPECT_NE(command(client.fd(), "help\r\n").find(kHelpLines[2]), std::string::npos);
    EXPECT_NE(command(client.fd(), "  help  \n").find(kHelpLines[2]), std::string::npos);
}

TEST_F(ConsoleTest, UnknownCommandIsNamedInTheReply) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    EXPECT_EQ(command(client.fd(), "frobnicate all the things\n"),
              "Unknown command frobnicate. Type 'help' for options\n> ");
}

TEST_F(ConsoleTest, SeveralLinesInOneWriteAreAnsweredInOrder) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    ASSERT_TRUE(sendAll(client.fd(), "nope\ndebugmsg\n"));
    std::string first = readReply(client.fd());
    std::string all = first;
    // The two replies may arrive together or apart, so a second read is made only if the last one
    // is not there yet. Reading without need would wait for data that never comes.
    if (all.find("Debug message is") == std::string::npos) all += readReply(client.fd());
    EXPECT_EQ(all, "Unknown command nope. Type 'help' for options\n> Debug message is: off\n> ");
}

TEST_F(ConsoleTest, OverlongLineIsRejectedAndTheClientStays) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    std::string reply = command(client.fd(), std::string(5000, 'x') + "\n");
    // The refusal names the limit of 4096, and the long line must not be run as a command as well.
    EXPECT_NE(reply.find("4096"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("Unknown command"), std::string::npos) << reply;

    // A line at the cap still runs (as an unknown command).
    reply = command(client.fd(), std::string(4096, 'y') + "\r\n");
    // The carriage return and line feed do not count towards the limit: 4096 characters plus
    // "\r\n" still pass. rfind with position 0 tests only the start of the reply, and substr keeps
    // a failure message short.
    EXPECT_EQ(reply.rfind("Unknown command yyy", 0), 0u) << reply.substr(0, 64);

    EXPECT_NE(command(client.fd(), "help\n").find(kHelpLines[1]), std::string::npos);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatConnection) {
    Socket leaving(connectClient());
    Socket staying(connectClient());
    ASSERT_GE(leaving.fd(), 0);
    ASSERT_GE(staying.fd(), 0);

    ASSERT_TRUE(sendAll(leaving.fd(), "exit\n"));
    EXPECT_TRUE(waitForClose(leaving.fd()));

    // The listener and the other client must both survive the exit, and new clients must still get
    // in.
    EXPECT_TRUE(console.isListening());
    EXPECT_EQ(command(staying.fd(), "debugmsg\n"), "Debug message is: off\n> ");
    Socket another(connectClient());
    EXPECT_GE(another.fd(), 0);
}

TEST_F(ConsoleTest, SecondListenOnTheSamePortFails) {
    Console other;
    EXPECT_FALSE(other.listenOnTCP(port));
    EXPECT_FALSE(other.isListening());
    // Only the text up to the colon after the port is compared.
    EXPECT_NE(fileText(logPath()).find("Console: cannot listen on 127.0.0.1:" + std::to_string(port) + ":"),
              std::string::npos);

    // Nor can a console that already listens start a second time.
    EXPECT_FALSE(console.listenOnTCP(0));
    EXPECT_TRUE(console.isListening());
    // The refused second start must leave the first listener and its port as they were.
    EXPECT_EQ(console.getListenPort(), port);
    Socket client(connectClient());
    EXPECT_GE(client.fd(), 0);
}

TEST_F(ConsoleTest, DebugMessagesReachOnlyTheClientsThatAskedForThem) {
    Socket watcher(connectClient());
    Socket bystander(connectClient());
    ASSERT_GE(watcher.fd(), 0);
    ASSERT_GE(bystander.fd(), 0);

    EXPECT_EQ(command(watcher.fd(), "debugmsg\n"), "Debug message is: off\n> ");
    EXPECT_EQ(command(watcher.fd(), "debugmsg on\n"), "> ");
    EXPECT_EQ(command(watcher.fd(), "debugmsg\n"), "Debug message is: on\n> ");

    constexpr int kPerThread = 50;
    // A set, because lines from the two threads may arrive in any order. It holds 2 * 50 = 100
    // different lines.
    std::set<std::string> expected;
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < kPerThread; ++i) expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i));
    }
    std::vector<std::thread> loggers;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value, since the loop changes it while the threads run.
        loggers.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
                console.log(line.c_str());
            }
        });
    }
    for (std::thread& thread : loggers) thread.join();

    std::set<std::string> received;
    std::string buffer;
    // One deadline covers the whole loop, not each read.
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (received.size() < expected.size()) {
        ASSERT_EQ(readSome(watcher.fd(), buffer, deadline), ReadResult::Data)
            << "received " << received.size() << " of " << expected.size();
        size_t newline;
        // A read may end in the middle of a line. Complete lines are taken out and the rest stays
        // in buffer for the next read.
        while ((newline = buffer.find('\n')) != std::string::npos) {
            received.insert(buffer.substr(0, newline));
            buffer.erase(0, newline + 1);
        }
    }
    // The sizes already agree here; this compares the text, so lines from two threads that got
    // mixed up would show.
    EXPECT_EQ(received, expected);

    // The bystander got none of it: its next reply is the first thing it reads.
    EXPECT_EQ(command(bystander.fd(), "debugmsg\n"), "Debug message is: off\n> ");

    // Switched off, the watcher gets no more lines either.
    EXPECT_EQ(command(watcher.fd(), "debugmsg off\n"), "> ");
    // If this line were still forwarded, it would come before the reply below and break the
    // comparison.
    console.log("after off\n");
    EXPECT_EQ(command(watcher.fd(), "debugmsg\n"), "Debug message is: off\n> ");
}

TEST_F(ConsoleTest, AClientThatStopsReadingDoesNotStallTheOthers) {
    Socket stuck(connectClient());
    ASSERT_GE(stuck.fd(), 0);
    EXPECT_EQ(command(stuck.fd(), "debugmsg on\n"), "> ");

    // Far more than the socket buffers of a loopback connection hold.
    std::string line(8192, 'z');
    line += '\n';
    // 4000 lines of 8193 bytes are about 32 MB. log() has to return each time although the client
    // reads none of it, or the test would hang here.
    for (int i = 0; i < 4000; ++i) console.log(line.c_str());

    Socket other(connectClient());
    ASSERT_GE(other.fd(), 0);
    EXPECT_NE(command(other.fd(), "help\n").find(kHelpLines[0]), std::string::npos);
}

TEST_F(ConsoleTest, StopWithAConnectedClientJoinsAndCloses) {
    Socket client(connectClient());
    ASSERT_GE(client.fd(), 0);
    EXPECT_EQ(command(client.fd(), "debugmsg on\n"), "> ");

    console.stop();
    EXPECT_FALSE(console.isListening());
    EXPECT_TRUE(waitForClose(client.fd()));
    // Logging and stopping again on a stopped console must both do nothing harmful.
    console.log("nobody listens\n");
    console.stop();
    EXPECT_FALSE(console.isListening());

    // The same object can listen again.
    ASSERT_TRUE(console.listenOnTCP(0));
    // Port 0 may pick another number this time, and connectClient() uses the member, so it has to
    // be updated.
    port = console.getListenPort();
    Socket again(connectClient());
    EXPECT_GE(again.fd(), 0);
}

// 0 when 127.0.0.1:port can be bound for listening now, else the errno.
int bindError(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A failed bind skips listen, so errno belongs to the call that failed. It is saved before
    // close(), which could overwrite it.
    int err = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(fd, 1) == 0 ? 0 : errno;
    close(fd);
    return err;
}

// The only test that needs the fixed port; every other console test listens
// on a port the system picks.
TEST(ConsoleFixedPort, ListensOnTheUsualPortWhenItIsFree) {
    // There is no fixture here, so the test sets the log path itself and removes the file at its
    // end.
    cocos2d::logdetail::setLogFilePathForTesting(logPath().c_str());
    constexpr int kUsualPort = 49492;
    // The port lies in the range the system hands out to outgoing
    // connections, so a connection of some program (another test's, often)
    // may hold it, for a minute in TIME_WAIT once closed. Wait that out, then
    // say so plainly rather than fail somewhere further on.
    int err = bindError(kUsualPort);
    // Only a port in use is worth waiting for; any other error leaves the loop at once. The port
    // is tried once a second, up to 75 times after the first attempt.
    for (int second = 0; err == EADDRINUSE && second < 75; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        err = bindError(kUsualPort);
    }
    ASSERT_EQ(err, 0) << "127.0.0.1:" << kUsualPort << " cannot be bound (" << strerror(err)
                      << "); it is in the ephemeral port range, so a connection of another program may hold it "
                         "(see `ss -tanp | grep "
                      << kUsualPort << "`); it stayed taken for over a minute";
    Console console;
    // bindError() has closed its socket by now, so another program can still take the port in
    // between; the message tells that apart from a port that was never free.
    ASSERT_TRUE(console.listenOnTCP(kUsualPort)) << "127.0.0.1:" << kUsualPort << " was taken just after the check";
    EXPECT_EQ(console.getListenPort(), kUsualPort);

    Socket client(connectTo(kUsualPort));
    ASSERT_GE(client.fd(), 0) << strerror(errno);
    EXPECT_EQ(readReply(client.fd()), "> ");
    EXPECT_EQ(command(client.fd(), "bogus\n"), "Unknown command bogus. Type 'help' for options\n> ");
    unlink(logPath().c_str());
}

}  // namespace
