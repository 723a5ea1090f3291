// The platform layer: thread queue, threads, events and semaphores, the
// socket set and its poll-based wait, connects with a time-out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "lib/platform/PlatformPoller.h"
#include "lib/platform/PlatformSocket.h"
#include "lib/platform/PlatformSync.h"
#include "lib/platform/PlatformThread.h"
#include "lib/platform/PlatformTime.h"
#include "lib/platform/ThreadQueue.h"

using namespace nettest;

// A time-out of 0 turns push and pop into try operations that answer at once. Three items fill the
// queue, so the push of 99 is refused and must leave neither a fourth entry nor a change in order.
TEST(ThreadQueue, TryPushOnFullAndTryPopOnEmptyFailAtOnce) {
    ThreadQueue<int> q(3);
    int out = 0;
    EXPECT_FALSE(q.pop(out, 0));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.push(i, 0));
    EXPECT_FALSE(q.push(99, 0));
    EXPECT_EQ(q.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.pop(out, 0));
        EXPECT_EQ(out, i);
    }
    EXPECT_FALSE(q.pop(out, 0));
    // The ring wraps: capacity + 1 slots reused many times.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(q.push(i, 0));
        ASSERT_TRUE(q.pop(out, 0));
        EXPECT_EQ(out, i);
    }
}

// 2000 items pass through a queue of 8, so the producer can only finish if the consumer keeps
// making room. Comparing each string with its index catches a lost, doubled or reordered item.
TEST(ThreadQueue, TimedPopSeesItemFromAnotherThreadAndKeepsOrder) {
    ThreadQueue<std::string> q(8);
    constexpr int kItems = 2000;
    PlatformThread producer;
    // The thread body is a lambda without captures, passed with one void pointer, so the queue
    // travels through this struct. It lives on the test's stack and has to outlast the thread,
    // which the join below ensures.
    struct Arg {
        ThreadQueue<std::string>* q;
    } arg{&q};
    ASSERT_TRUE(producer.start(
        [](void* a) -> unsigned {
            auto* q = static_cast<Arg*>(a)->q;
            for (int i = 0; i < kItems; ++i) q->push(std::to_string(i));  // waits for room
            return 7;
        },
        &arg));
    for (int i = 0; i < kItems; ++i) {
        std::string s;
        // The limit makes a lost item end as a failed assertion rather than a test that hangs.
        ASSERT_TRUE(q.pop(s, 5000));
        ASSERT_EQ(s, std::to_string(i));
    }
    // The exit code is read after the join, when the body has returned its 7.
    EXPECT_TRUE(producer.join());
    EXPECT_EQ(producer.exitCode(), 7u);
}

TEST(PlatformThread, RefusesSecondStartWhileHoldingAThread) {
    PlatformEvent release;
    PlatformThread t;
    // The body blocks on the event, so the thread is certainly still held when the second start is
    // tried.
    auto body = [](void* e) -> unsigned {
        static_cast<PlatformEvent*>(e)->wait(5000);
        return 0;
    };
    ASSERT_TRUE(t.start(body, &release));
    EXPECT_NE(t.id(), 0u);
    EXPECT_FALSE(t.start(body, &release));
    release.set();
    EXPECT_TRUE(t.join());
    // The first join gave the thread up, so there is nothing left to join and the answer is false.
    EXPECT_FALSE(t.join());
    EXPECT_TRUE(t.start(body, &release));  // free again after the join
    // The event resets itself when a wait takes it, so the first set was used up by the first body
    // and the second run needs a set of its own.
    release.set();
    EXPECT_TRUE(t.join());
}

TEST(PlatformSync, EventIsAutoResetAndWaitsReportTimeouts) {
    PlatformEvent e;
    EXPECT_EQ(e.wait(0), PLATFORM_WAIT_TIMEOUT);
    e.set();
    e.set();  // a second set before the wait changes nothing
    EXPECT_EQ(e.wait(0), PLATFORM_WAIT_SIGNALLED);
    EXPECT_EQ(e.wait(1), PLATFORM_WAIT_TIMEOUT);

    // The initial count of 2 pays for two waits and the third times out. One release pays for
    // exactly one more, so the wait without a limit returns.
    PlatformSemaphore s(2);
    EXPECT_EQ(s.wait(0), PLATFORM_WAIT_SIGNALLED);
    EXPECT_EQ(s.wait(0), PLATFORM_WAIT_SIGNALLED);
    EXPECT_EQ(s.wait(1), PLATFORM_WAIT_TIMEOUT);
    EXPECT_TRUE(s.release());
    EXPECT_EQ(s.wait(), PLATFORM_WAIT_SIGNALLED);

    // A semaphore already at its maximum reports the release as failed instead of counting
    // further.
    PlatformSemaphore full(PlatformSemaphore::kMaxCount);
    EXPECT_FALSE(full.release());

    PlatformMutex m;
    m.lock();
    EXPECT_TRUE(m.tryLock());  // a critical section may be entered again by its holder
    // Each successful lock needs its own unlock: two entries, two exits.
    m.unlock();
    m.unlock();
}

TEST(PlatformTime, TodayAndTicks) {
    PlatformDate d = PlatformToday();
    // The bounds fit the counting of struct tm, where year 120 is 2020 and months run from 0 to
    // 11, while days start at 1.
    EXPECT_GE(d.year, 120);
    EXPECT_LE(d.month, 11);
    EXPECT_GE(d.day, 1);
    EXPECT_LE(d.day, 31);
    const uint32_t a = PlatformTickCount();
    PlatformSleep(2);
    // The unsigned 32-bit difference stays right when the counter wraps: from 0xFFFFFFFF to 1 it
    // gives 2. One tick is enough after a sleep of 2, which leaves room for rounding.
    EXPECT_GE(static_cast<uint32_t>(PlatformTickCount() - a), 1u);
}

TEST(SocketSet, KeepsInsertionOrderAndHoldsAtMost1024) {
    PlatformSocketSet set;
    SocketSetZero(set);
    for (int s : {50, 7, 3000, 12}) EXPECT_TRUE(SocketSetAdd(set, s));
    EXPECT_TRUE(SocketSetAdd(set, 7));  // already there: no second entry
    ASSERT_EQ(set.fd_count, 4u);
    // Removal closes the gap and keeps the order of the rest: 50, 7, 3000, 12 becomes 50, 3000,
    // 12.
    SocketSetRemove(set, 7);
    ASSERT_EQ(set.fd_count, 3u);
    EXPECT_EQ(set.fd_array[0], 50);
    EXPECT_EQ(set.fd_array[1], 3000);
    EXPECT_EQ(set.fd_array[2], 12);
    SocketSetZero(set);
    // Descriptors 10000 to 11023 fill the set. The set only stores numbers here, so none of them
    // has to be open.
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(SocketSetAdd(set, 10000 + i));
    EXPECT_FALSE(SocketSetAdd(set, 5));
    EXPECT_TRUE(SocketSetContains(set, 11023));
    EXPECT_FALSE(SocketSetContains(set, 5));
}

TEST(SocketSet, SelectWaitsOnDescriptorsAbove1024) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // The soft limit is raised only when it is too low and the hard limit permits it, which needs
    // no privilege. Otherwise the assertion below stops the test with a message.
    if (lim.rlim_cur < 2100 && lim.rlim_max >= 2100) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    getrlimit(RLIMIT_NOFILE, &lim);
    ASSERT_GE(lim.rlim_cur, 2100u) << "the test needs descriptors above 2048";
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int high = 2050;
    // dup2 puts the socket on a number that a plain fd_set, with its 1024 bits, cannot hold. Once
    // pair[0] is closed, this is the only descriptor for that end.
    ASSERT_EQ(dup2(pair[0], high), high);
    ::close(pair[0]);

    PlatformSocketSet readSet, writeSet;
    SocketSetZero(readSet);
    SocketSetZero(writeSet);
    SocketSetAdd(readSet, high);
    // The sets are both input and output: with nothing ready the call returns 0 and empties the
    // set, so it has to be filled again before the next call.
    EXPECT_EQ(SocketSelect(&readSet, nullptr, nullptr, 0), 0);
    EXPECT_EQ(readSet.fd_count, 0u);

    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    SocketSetZero(readSet);
    SocketSetAdd(readSet, high);
    SocketSetAdd(writeSet, high);
    // The result counts ready entries per set, not distinct sockets: one descriptor, both readable
    // and writable, gives 2.
    EXPECT_EQ(SocketSelect(&readSet, &writeSet, nullptr, 1000), 2);
    ASSERT_EQ(readSet.fd_count, 1u);
    EXPECT_EQ(readSet.fd_array[0], high);
    EXPECT_EQ(writeSet.fd_count, 1u);
    ::close(high);
    ::close(pair[1]);
}

// Both ways of waiting: the epoll set and the poll list it falls back to.
class Poller : public ::testing::TestWithParam<bool> {};

TEST_P(Poller, ReportsReadableThenWritableEachInSlotOrder) {
    PlatformPoller poller(GetParam());
    // Slots given out of order, and the sockets made ready in yet another.
    const int slots[3] = {7, 2, 5};
    int pairs[3][2];
    // Only the addresses of these serve as cookies, to tell which entry was reported; their values
    // are never read.
    int cookies[3];
    PlatformPollEntry* entries[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pairs[i]), 0);
        entries[i] = poller.add(pairs[i][0], slots[i], &cookies[i], PlatformPoller::kReadable);
        ASSERT_NE(entries[i], nullptr);
    }
    std::vector<void*> readable, writable;
    poller.wait(0, readable, writable, 16);
    EXPECT_TRUE(readable.empty());
    // Written in the order 1, 0, 2, while the slots 2, 5, 7 belong to indexes 1, 2, 0. The
    // expected lists follow the slots, and index 1 is missing from the writable one because it
    // never asked for that.
    for (int i : {1, 0, 2}) ASSERT_EQ(::write(pairs[i][1], "x", 1), 1);
    ASSERT_TRUE(poller.setInterest(entries[0], PlatformPoller::kWritable, true));
    ASSERT_TRUE(poller.setInterest(entries[2], PlatformPoller::kWritable, true));
    poller.wait(1000, readable, writable, 16);
    EXPECT_EQ(readable, (std::vector<void*>{&cookies[1], &cookies[2], &cookies[0]}));
    EXPECT_EQ(writable, (std::vector<void*>{&cookies[2], &cookies[0]}));
    // No interest: never reported, not even for a hang-up; the cap holds.
    ASSERT_TRUE(poller.setInterest(entries[1], PlatformPoller::kReadable, false));
    EXPECT_EQ(poller.interest(entries[1]), 0u);
    ::close(pairs[1][1]);
    readable.clear();
    writable.clear();
    // The bytes were never read, so indexes 2 and 0 are still ready. The cap of 1 applies to each
    // list by itself and keeps the lower slot, 5, which is index 2.
    poller.wait(1000, readable, writable, 1);
    EXPECT_EQ(readable, (std::vector<void*>{&cookies[2]}));
    EXPECT_EQ(writable, (std::vector<void*>{&cookies[2]}));
    for (int i = 0; i < 3; ++i) poller.remove(entries[i]);
    EXPECT_EQ(poller.size(), 0u);
    // The peer end of pair 1 was closed above, so it is left out here; closing it twice could hit
    // a descriptor reused in the meantime.
    for (int i : {0, 2}) ::close(pairs[i][1]);
    for (auto& p : pairs) ::close(p[0]);
}

TEST_P(Poller, AWakeCutsTheWaitShortAndTheSetRefusesSocket1025) {
    PlatformPoller poller(GetParam());
    std::vector<void*> readable, writable;
    poller.wake();
    // The wake comes before the wait, so it has to be remembered. If it were lost, a wait with no
    // time limit would never return.
    poller.wait(-1, readable, writable, 16);  // returns: the wake was seen
    EXPECT_TRUE(readable.empty());
    int pairs[2][2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pairs[0]), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pairs[1]), 0);
    // Entries without interest are counted as well: the set is full at 1,024.
    std::vector<PlatformPollEntry*> entries;
    // Two sockets are shared by all the entries under different slots, so filling the set does not
    // need 1,024 open descriptors.
    for (size_t i = 0; i < PlatformPoller::kMaxSockets; ++i) {
        entries.push_back(poller.add(pairs[i % 2][0], static_cast<int>(i), nullptr, 0));
        ASSERT_NE(entries.back(), nullptr) << i;
    }
    EXPECT_EQ(poller.add(pairs[0][0], 5000, nullptr, PlatformPoller::kReadable), nullptr);
    // Removing one entry makes room for exactly one, so the same slot that was refused is now
    // accepted.
    poller.remove(entries.back());
    EXPECT_NE(poller.add(pairs[0][0], 5000, nullptr, 0), nullptr);
    for (auto& p : pairs) {
        ::close(p[0]);
        ::close(p[1]);
    }
}

// epoll refuses a regular file; the core logs the refusal by what the poller
// answers here, and a poll list watches anything.
TEST_P(Poller, SaysWhenTheSystemRefusedToWatchADescriptor) {
    PlatformPoller poller(GetParam());
    const int file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    PlatformPollEntry* e = poller.add(file, 0, nullptr, PlatformPoller::kReadable);
    // A refused descriptor still gets an entry. The refusal shows only in watchesAll, which is
    // false under epoll and true for the poll list.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(poller.watchesAll(e), !GetParam());
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_TRUE(poller.watchesAll(poller.add(pair[0], 1, nullptr, PlatformPoller::kReadable)));
    ::close(file);
    ::close(pair[0]);
    ::close(pair[1]);
}

// Each TEST_P above runs twice, with true for epoll and false for the poll list.
INSTANTIATE_TEST_SUITE_P(PlatformPoller, Poller, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Epoll" : "PollList"; });

TEST(Connect, ClosedPortFailsAndBadTextIsRefused) {
    EXPECT_EQ(connectWithTimeout(PlatformAddress{kLoopback, closedPort()}, 2000), -1);
    EXPECT_EQ(connectByAddressText("not an address", 80, 100), -1);
    EXPECT_EQ(connectByAddressText(nullptr, 80, 100), -1);
}

TEST(Connect, ByTextByNameAndLookups) {
    PeerListener l;
    int s = connectByAddressText("127.0.0.1", l.port(), 2000);
    ASSERT_GE(s, 0);
    SocketClose(s);
    // "localhost" comes from the hosts file: no resolver is asked.
    s = resolveAndConnect("localhost", std::to_string(l.port()).c_str(), 2000);
    ASSERT_GE(s, 0);
    SocketClose(s);

    PlatformAddress list[4];
    ASSERT_GE(resolveToIPv4List("127.0.0.1", "80", list, 4), 1);
    EXPECT_EQ(list[0].ip, kLoopback);
    EXPECT_EQ(list[0].port, 80);
    char text[32];
    ASSERT_TRUE(hostToDottedText("127.0.0.1", text, sizeof(text)));
    EXPECT_STREQ(text, "127.0.0.1");
    char small[5];
    // A buffer too small is no failure: the text is cut to four characters plus the terminator,
    // and the call still returns true.
    ASSERT_TRUE(hostToDottedText("127.0.0.1", small, sizeof(small)));
    EXPECT_STREQ(small, "127.");
    // glibc refuses a name with a space before it asks any resolver.
    EXPECT_EQ(resolveToIPv4List("no such host", nullptr, list, 4), 0);
    EXPECT_FALSE(hostToDottedText("no such host", text, sizeof(text)));
}

TEST(Connect, TimesOutOnAListenerThatTakesNoMore) {
    // A listener whose accept queue is full drops new handshakes, so the
    // connect can only end by its time-out.
    PeerListener l(0);
    std::vector<PeerConn> fillers;
    const PlatformAddress a{kLoopback, l.port()};
    int s = -1;
    // Connections that succeed are kept in fillers, so their places in the queue stay taken. How
    // many the kernel admits first is left open: up to eight tries, ending at the first that
    // fails. If all eight succeeded, s would not be -1 and the test would fail.
    for (int i = 0; i < 8; ++i) {
        s = connectWithTimeout(a, 300);
        if (s < 0) break;
        fillers.emplace_back(s);
    }
    EXPECT_EQ(s, -1);
}

TEST(SocketErrorText, SystemTextCutToSize) {
    char buf[8];
    // Eight bytes hold seven characters and the terminator, so "Connection refused" is cut to
    // "Connect".
    EXPECT_STREQ(socketErrorText(ECONNREFUSED, buf, sizeof(buf)), "Connect");
    EXPECT_STRNE(socketErrorText(ECONNREFUSED), "");
}
