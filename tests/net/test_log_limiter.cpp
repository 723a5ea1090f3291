// Repeated identical error lines: the limiter and the receive path it guards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/common/LogLimiter.h"
#include "net/ClientNetworkCallback.h"
#include "net/MsgHandler.h"
#include "support/LogCapture.h"

namespace {

// Fake time, read by the limiter through fakeClock. The whole file shares it, so
// WritesTheExpectedLines sets it before each row. The long-line test leaves it standing still, so
// no interval can run out there.
int64_t s_now = 0;
int64_t fakeClock() { return s_now; }

// The messages of the captured lines ("date time<TAB>ms<TAB>message").
std::vector<std::string> messages(const testsupport::LogCapture& capture) {
    std::istringstream in(capture.text());
    std::vector<std::string> out;
    // A line with fewer than two tabs comes through whole: find returns npos, and npos + 1 wraps
    // to 0 as the substr start. Tabs inside the message itself are kept.
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find('\t', line.find('\t') + 1) + 1));
    return out;
}

// Step: advance the clock by `ms`, then log `line` (empty: flushIfDue instead).
struct Step {
    int64_t ms;
    // Must not be null, since the loop reads its first character to choose between log and
    // flushIfDue.
    const char* line;
};

struct LimiterCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> log;  // after the limiter went
};

// The flood row traced from 1000: "a" goes out at 1000, repeats at 1400 and 1800 are held, and the
// one at 2000 completes the interval, so a count of 3 is written. The repeats at 2100 and 3100
// make the next count, 2. In the FlushIfDue row, 999 ms is one short and the next millisecond
// writes the count. The idle flush 5000 ms later writes nothing, yet the limiter still remembers
// "a", so the last "a" counts as a repeat.
const LimiterCase kLimiterCases[] = {
    {"DifferentLinesAllGoOut", {{0, "a"}, {0, "b"}, {0, "a"}}, {"a", "b", "a"}},
    {"RepeatsAreCountedWhenADifferentLineComes",
     {{0, "a"}, {0, "a"}, {0, "a"}, {0, "b"}},
     {"a", "last message repeated 2 times: a", "b"}},
    {"OneRepeatIsOneTime", {{0, "a"}, {10, "a"}, {0, "b"}}, {"a", "last message repeated 1 time: a", "b"}},
    {"AFloodWritesItsCountOncePerInterval",
     {{0, "a"}, {400, "a"}, {400, "a"}, {200, "a"}, {100, "a"}, {1000, "a"}},
     {"a", "last message repeated 3 times: a", "last message repeated 2 times: a"}},
    {"FlushIfDueWaitsForTheInterval",
     {{0, "a"}, {0, "a"}, {999, ""}, {1, ""}, {5000, ""}, {0, "a"}},
     {"a", "last message repeated 1 time: a", "last message repeated 1 time: a"}},
    {"NothingHeldNothingWritten", {{0, ""}, {0, "a"}, {5000, ""}}, {"a"}},
};

class LimiterRun : public ::testing::TestWithParam<LimiterCase> {};

TEST_P(LimiterRun, WritesTheExpectedLines) {
    testsupport::LogCapture capture("limiter");
    s_now = 1000;
    {
        // Lives in an inner scope so that a count still held is written before the lines are
        // compared.
        LogLimiter limiter(1000, fakeClock);
        for (const Step& step : GetParam().steps) {
            s_now += step.ms;
            if (*step.line)
                limiter.log("%s", step.line);
            else
                limiter.flushIfDue();
        }
    }
    EXPECT_EQ(messages(capture), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(LogLimiter, LimiterRun, ::testing::ValuesIn(kLimiterCases),
                         [](const ::testing::TestParamInfo<LimiterCase>& info) { return std::string(info.param.name); });

TEST(LogLimiter, ALineTooLongToCompareIsNeverMerged) {
    testsupport::LogCapture capture("limiter_long");
    const std::string longLine(5000, 'x');
    {
        LogLimiter limiter(1000, fakeClock);
        limiter.log("%s", "a");
        limiter.log("%s", "a");
        // Two identical long lines both go out in full. They also end the run of "a": its count is
        // written before the first one, and the "a" after them is logged as a new line.
        limiter.log("%s", longLine.c_str());
        limiter.log("%s", longLine.c_str());
        limiter.log("%s", "a");
    }
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{"a", "last message repeated 1 time: a", longLine, longLine, "a"}));
}

TEST(LogLimiter, CountsEveryRepeatFromManyThreads) {
    testsupport::LogCapture capture("limiter_threads");
    {
        LogLimiter limiter;  // the real clock: the count may be split over lines
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2500; ++i) limiter.log("same %d", 1);
            });
        for (auto& t : threads) t.join();
    }
    const std::vector<std::string> log = messages(capture);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "same 1");
    // The first of the 4 x 2500 calls appears as the line itself, so the sum starts at 1 and the
    // counts must supply the other 9,999.
    long counted = 1;
    for (size_t k = 1; k < log.size(); ++k) {
        int n = 0;
        // The pattern stops at "time", so it accepts both "1 time" and "2 times".
        ASSERT_EQ(sscanf(log[k].c_str(), "last message repeated %d time", &n), 1) << log[k];
        EXPECT_NE(log[k].find(": same 1"), std::string::npos) << log[k];
        counted += n;
    }
    EXPECT_EQ(counted, 10000);
}

// The receive path delivers empty bodies like any frame: reading their type
// logs nothing, however many come; a malformed body that keeps coming costs
// one line plus counts, not a line per frame.
TEST(ReceivePath, EmptyBodiesLogNothingAndRepeatedFailuresAreCounted) {
    testsupport::LogCapture capture("receive_path");
    ClientNetworkCallback callback;
    for (int i = 0; i < 1000; ++i) callback.OnRecv(1, 0, 0, nullptr, 0);
    EXPECT_EQ(MsgHandler::getInstance()->GetRecvMsgType(), 0);
    EXPECT_TRUE(messages(capture).empty()) << capture.text();

    // One byte cannot hold the two-byte type. The byte 7 does not show in the log line either,
    // which prints zeros for both type bytes.
    for (int i = 0; i < 1000; ++i) callback.OnRecv(1, 0, 0, "\x07", 1);
    // Destroying the codec writes the count it still holds; reading the log earlier could miss
    // those repeats.
    MsgHandler::destroyInstance();
    const std::vector<std::string> log = messages(capture);
    ASSERT_FALSE(log.empty());
    const std::string line = "cocos2d:ERROR: MsgHandler::READNUM unsigned short length error:[0  0] error_field[1]";
    EXPECT_EQ(log[0], line);
    long counted = 1;
    for (size_t k = 1; k < log.size(); ++k) {
        int n = 0;
        ASSERT_EQ(sscanf(log[k].c_str(), "last message repeated %d time", &n), 1) << log[k];
        // The first ": " is the one after the count, so the rest is the complete original line
        // even though that line contains ": " too.
        EXPECT_EQ(log[k].substr(log[k].find(": ") + 2), line);
        counted += n;
    }
    EXPECT_EQ(counted, 1000);
}

}  // namespace
