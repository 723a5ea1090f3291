#include "platform/CCSocket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/ConsoleClient.h"

namespace {

using cocos2d::platform::DescriptorWait;
using testsupport::connectTo;
namespace platform = cocos2d::platform;

// The console's whole use of the wrapper: listen, wait, accept, exchange,
// wake, in the order the console's loop reads the entries back.
TEST(EngineSocket, ListenWaitAcceptExchangeAndWake) {
    int port = 0;
    int listener = platform::listenOnLoopback(0, 4, &port);
    ASSERT_GE(listener, 0) << strerror(errno);
    ASSERT_GT(port, 0);

    errno = 0;
    EXPECT_LT(platform::acceptClient(listener), 0);  // no one waits yet, and the call does not block
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;

    int pipe[2];
    ASSERT_TRUE(platform::openWakePipe(pipe));
    int peer = connectTo(port);
    ASSERT_GE(peer, 0);

    DescriptorWait wait;
    wait.add(pipe[0], DescriptorWait::kReadable);
    wait.add(listener, DescriptorWait::kReadable);
    ASSERT_EQ(wait.wait(5000), 1);
    EXPECT_EQ(wait.ready(0), 0);
    EXPECT_EQ(wait.ready(1), DescriptorWait::kReadable);

    int client = platform::acceptClient(listener);
    ASSERT_GE(client, 0);
    platform::setNoDelay(client);
    ASSERT_EQ(write(peer, "help\n", 5), 5);
    EXPECT_EQ(platform::sendSome(client, "> ", 2), 2);
    char got[8] = {};
    ASSERT_EQ(read(peer, got, 2), 2);
    EXPECT_STREQ(got, "> ");

    char byte = 1;
    EXPECT_EQ(platform::writeDescriptor(pipe[1], &byte, 1), 1);
    wait.clear();
    wait.add(pipe[0], DescriptorWait::kReadable);
    wait.add(listener, 0);  // resting: watched for nothing
    wait.add(client, DescriptorWait::kReadable | DescriptorWait::kWritable);
    ASSERT_EQ(wait.wait(5000), 2);
    EXPECT_EQ(wait.ready(0), DescriptorWait::kReadable);
    EXPECT_EQ(wait.ready(1), 0);
    EXPECT_EQ(wait.ready(2), DescriptorWait::kReadable | DescriptorWait::kWritable);
    char buf[16] = {};
    EXPECT_EQ(platform::receiveSome(client, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "help\n");
    EXPECT_EQ(platform::readDescriptor(pipe[0], buf, sizeof buf), 1);
    EXPECT_LT(platform::readDescriptor(pipe[0], buf, sizeof buf), 0);  // drained, and non-blocking
    EXPECT_EQ(errno, EAGAIN);

    // A peer that left: a hang-up or a readable end of stream, then a send
    // that fails instead of raising SIGPIPE.
    close(peer);
    wait.clear();
    wait.add(client, DescriptorWait::kReadable);
    ASSERT_EQ(wait.wait(5000), 1);
    EXPECT_NE(wait.ready(0) & (DescriptorWait::kReadable | DescriptorWait::kHangUp), 0);
    EXPECT_EQ(platform::receiveSome(client, buf, sizeof buf), 0);
    ssize_t sent = 0;
    for (int i = 0; i < 10 && sent >= 0; ++i) sent = platform::sendSome(client, "x", 1);
    EXPECT_LT(sent, 0);

    platform::closeDescriptor(client);
    platform::closeDescriptor(pipe[0]);
    platform::closeDescriptor(pipe[1]);
    wait.clear();
    wait.add(client, DescriptorWait::kReadable);
    ASSERT_EQ(wait.wait(0), 1);
    EXPECT_EQ(wait.ready(0), DescriptorWait::kInvalid);
    platform::closeDescriptor(listener);
}

TEST(EngineSocket, RefusalsKeepTheSystemsReason) {
    int port = 0;
    int first = platform::listenOnLoopback(0, 4, &port);
    ASSERT_GE(first, 0);
    // Address reuse does not let a second listener take a port in use.
    int boundPort = -1;
    errno = 0;
    EXPECT_LT(platform::listenOnLoopback(port, 4, &boundPort), 0);
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_EQ(boundPort, -1);
    EXPECT_EQ(platform::errorText(EADDRINUSE), std::string(strerror(EADDRINUSE)));
    platform::closeDescriptor(first);
}

}  // namespace
