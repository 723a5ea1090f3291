/*
 * Tests the line logger at two levels. The layout tests format a line straight into a buffer from
 * fixed tick values and compare it with text built here from the same ticks, so they need no log
 * file. The LogFile tests point the logger at a path of their own, write through cocos2d::log,
 * then read the file back and match its lines against kLine. That path is state shared by the
 * whole process, so the fixture sets it before a test and puts the default back afterwards.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ccLog.h"

namespace logdetail = cocos2d::logdetail;

namespace {

// This test's name, usable as part of a file name (parameterised names hold '/').
std::string testFileName() {
    // current_test_info() is null when no test is running, so call this only from a test body or a
    // fixture's SetUp or TearDown.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
        if (ch == '/') ch = '_';
    return name;
}

constexpr int64_t kTicksPerSecond = 10000000;  // 100 ns units
constexpr int64_t kTicksPerMs = 10000;

// The attribute lets the compiler check the arguments against fmt, which is parameter 4, with the
// variadic ones starting at 5. It needs this separate declaration because GCC rejects an attribute
// in that position on a definition.
size_t format(char* buf, int64_t now, int64_t last, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
size_t format(char* buf, int64_t now, int64_t last, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = logdetail::formatLine(buf, now, last, fmt, args);
    va_end(args);
    return n;
}

// The local wall-clock time of `ticks` to the nearest second, as the log writes it.
std::string localStamp(int64_t ticks) {
    // Adding half a second before the integer division rounds to nearest: for kNow, 1623760000.7 s
    // becomes 1623760001.2 s and is cut to 1623760001.
    time_t seconds = static_cast<time_t>((ticks + kTicksPerSecond / 2) / kTicksPerSecond);
    struct tm local;
    localtime_r(&seconds, &local);
    char text[32];
    size_t n = strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, n);
}

const std::regex kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
// A whole line as it lands in the file, without its line feed.
const std::regex kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t\d+\t(.*)$)");

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline takes a line feed as the end of a line, so text that ends in one yields no empty
    // last entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// 2021-06-15 12:26:40.7 UTC: seven tenths past the second, so the stamp must
// show the next second; a truncating stamp would show 12:26:40.
constexpr int64_t kNow = 1623760000LL * kTicksPerSecond + 7 * kTicksPerSecond / 10;

struct LayoutCase {
    const char* name;
    int64_t last;
    const char* message;
    std::string elapsed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LogLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LogLayout, StampTabElapsedMillisecondsTabMessageLineFeedNul) {
    const LayoutCase& c = GetParam();
    // The '#' filler proves that the NUL checked at buf[len] was written by the formatter and was
    // not there before.
    std::vector<char> buf(logdetail::kLineBuffer, '#');
    size_t len = format(buf.data(), kNow, c.last, "%s", c.message);

    const std::string stamp(buf.data(), 19);
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << stamp;
    EXPECT_EQ(stamp, localStamp(kNow));
    const std::string expected = localStamp(kNow) + "\t" + c.elapsed + "\t" + c.message + "\n";
    // A wrong length ends the test here, because the checks below index buf by len.
    ASSERT_EQ(len, expected.size());
    EXPECT_EQ(std::string(buf.data(), len), expected);
    EXPECT_EQ(buf[len], '\0');
}

// The elapsed field drops fractions: 12345678 ticks / 10000 is 1234.5678, shown as 1234. For the
// first line, kNow is 1623760000700 ms, which modulo 2^32 leaves 262362812.
INSTANTIATE_TEST_SUITE_P(
    Log, LogLayout,
    ::testing::Values(
        LayoutCase{"FiveMilliseconds", kNow - 5 * kTicksPerMs, "hello", "5"},
        LayoutCase{"SameMoment", kNow, "x", "0"},
        LayoutCase{"PartialMillisecondsAreDropped", kNow - 12345678, "partial", "1234"},
        LayoutCase{"EmptyMessage", kNow - 5 * kTicksPerMs, "", "5"},
        LayoutCase{"MessageWithTabsAndPercent", kNow - kTicksPerSecond, "a\tb 100%", "1000"},
        // The first line has no previous one: its field is the milliseconds
        // since 1970, cut to 32 bits.
        LayoutCase{"FirstLineCarriesMillisecondsSinceTheEpoch", 0, "first",
                   std::to_string(static_cast<uint32_t>(static_cast<uint64_t>(kNow / kTicksPerMs)))}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(Log, AnOverlongMessageIsCutToTheLineBuffer) {
    const std::string message(20000, 'm');
    // Exactly the buffer's size, so ASan sees any write past its end.
    std::vector<char> buf(logdetail::kLineBuffer, '#');
    size_t len = format(buf.data(), kNow, kNow - 5 * kTicksPerMs, "%s", message.c_str());

    // The text fills indexes 0 to 16380, then come the line feed at 16381 and the NUL at 16382,
    // which len does not count. The head takes 22 characters (19 of stamp, a tab, "5", a tab), so
    // 16359 of the 20000 'm's remain.
    ASSERT_EQ(len, 16382u);
    EXPECT_EQ(buf[16381], '\n');
    EXPECT_EQ(buf[16382], '\0');
    const std::string head = localStamp(kNow) + "\t5\t";
    const std::string text(buf.data(), 16381);
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Everything after the head is message text, without a stray byte.
    EXPECT_EQ(text.find_first_not_of('m', head.size()), std::string::npos);
}

// Points the log at a path of this test's own and back at the default after.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "log_test_" + std::to_string(getpid()) + "_" +
                testFileName() + ".log";
        // An earlier run may have left a directory or a file at this path. rmdir removes only the
        // one and unlink only the other, so calling both covers either case, and their failures
        // are ignored.
        rmdir(path_.c_str());
        unlink(path_.c_str());
        logdetail::setLogFilePathForTesting(path_.c_str());
    }
    void TearDown() override {
        // The logger is moved off the path before the path is removed.
        logdetail::setLogFilePathForTesting("./dorv.log");
        rmdir(path_.c_str());
        unlink(path_.c_str());
    }
    std::string path_;
};

// Keeps thousands of lines off the test's own output.
class QuietStdout {
public:
    QuietStdout() {
        // Text already buffered must go out while descriptor 1 is still the real stdout, or it
        // would end up in /dev/null.
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        // Flushing before the switch back sends whatever is still buffered to /dev/null rather
        // than to the restored stdout.
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

TEST_F(LogFile, LinesFromManyThreadsLandWhole) {
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    const std::string prefix = "threaded-line ";
    {
        QuietStdout quiet;
        std::vector<std::thread> threads;
        // The lambda copies t, which changes as the loop goes on, but can hold prefix by reference
        // because the threads are joined while it is alive.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, &prefix] {
                // Long enough that a torn write would show inside the text.
                const std::string filler(200, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) cocos2d::log("%st%d i%d %s", prefix.c_str(), t, i, filler.c_str());
            });
        // The joins must come before `quiet` goes out of scope, or late lines would reach the real
        // stdout.
        for (auto& th : threads) th.join();
    }

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert(prefix + "t" + std::to_string(t) + " i" + std::to_string(i) + " " +
                            std::string(200, static_cast<char>('a' + t)));

    const std::string text = readFile(path_);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::set<std::string> seen;
    size_t ours = 0;
    for (const std::string& line : splitLines(text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << "torn line: " << line.substr(0, 120);
        const std::string message = m[1];
        if (message.compare(0, prefix.size(), prefix) != 0) continue;  // someone else's line
        ++ours;
        // Matching kLine does not prove a message whole, so it is also looked up among the 4000
        // expected texts; the insert below then catches repeats.
        EXPECT_EQ(expected.count(message), 1u) << message.substr(0, 120);
        EXPECT_TRUE(seen.insert(message).second) << "twice: " << message.substr(0, 120);
    }
    EXPECT_EQ(ours, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(LogFile, AnUnopenablePathIsRetriedOnEveryLine) {
    // A directory in the file's place makes the open fail.
    ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
    // This line is lost, not queued: the file read at the end holds just the second message.
    cocos2d::log("written while the path is a directory");
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    ASSERT_EQ(rmdir(path_.c_str()), 0);
    cocos2d::log("written once the path is free");
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::vector<std::string> lines = splitLines(readFile(path_));
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
    EXPECT_EQ(m[1], "written once the path is free");
}

TEST_F(LogFile, Utf8TextReachesTheFileByteForByte) {
    const std::string message = "h\xC3\xA9llo \xE2\x9C\x93";  // "héllo ✓"
    cocos2d::log("%s", message.c_str());
    cocos2d::log("%s", "");
    const std::string text = readFile(path_);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
    EXPECT_EQ(m[1], message);
    ASSERT_TRUE(std::regex_match(lines[1], m, kLine)) << lines[1];
    EXPECT_EQ(m[1], "");
}

}  // namespace
