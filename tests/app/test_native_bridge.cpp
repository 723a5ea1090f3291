#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/NativeBridge.h"
#include "lib/common/Settings.h"

namespace {

TEST(NativeBridge, OnlyAbsoluteHttpUrlsWithoutControlCharactersAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://example.com/", true},
        {"https://example.com/a?b=c&d=e#f", true},
        {"HTTP://example.com/", false},  // the scheme is matched as written
        {"file:///etc/passwd", false},
        {"ftp://example.com/", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///path", false},
        {"https://exa mple.com/", false},
        {"https://example.com/\n--flag", false},
        {"https://example.com/\x7f", false},
        {"-e https://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NativeBridge::isOpenableUrl(c.url), c.ok) << c.url;
    EXPECT_FALSE(NativeBridge::isOpenableUrl("https://example.com/" + std::string(3000, 'a')));
}

TEST(NativeBridge, PackageInfoIsOneLineWithTheUrlAsAJsonString) {
    EXPECT_EQ(NativeBridge::packageInfo("http://h:7000/init-query.php"),
              "{\"version\": \"0\",\"vername\": \"0\",\"config\": {\"agent_id\": \"dev\",\"init_url\": "
              "\"http://h:7000/init-query.php\"}}");
    EXPECT_EQ(NativeBridge::packageInfo("a\"b\\c\n"),
              "{\"version\": \"0\",\"vername\": \"0\",\"config\": {\"agent_id\": \"dev\",\"init_url\": "
              "\"a\\\"b\\\\c\\n\"}}");
}

TEST(NativeBridge, CallsByName) {
    char path[] = "/tmp/dorv-settings-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << R"({"init_query_url": "https://game.example:7000/init-query.php"})";
    Settings::loadForTesting(path);
    EXPECT_EQ(callNative("call_get_package_info", "", ""),
              NativeBridge::packageInfo("https://game.example:7000/init-query.php"));
    std::ofstream(path) << "{}";
    Settings::loadForTesting(path);
    EXPECT_EQ(callNative("call_get_package_info", "", ""),
              NativeBridge::packageInfo("http://localhost:7000/init-query.php"));
    unlink(path);

    EXPECT_EQ(callNative("call_unknown", "x", "y"), "");
    EXPECT_EQ(callNative("", "", ""), "");
}

// A stand-in opener on PATH records the arguments it receives.
TEST(NativeBridge, OpenUrlPassesTheUrlAsOneArgumentAndRefusesOthers) {
    char dir[] = "/tmp/dorv-opener-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string record = std::string(dir) + "/args";
    std::string script = std::string(dir) + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record << "'\n";
    chmod(script.c_str(), 0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (std::string(dir) + ":" + oldPath).c_str(), 1);

    EXPECT_EQ(callNative("call_open_url", "file:///etc/passwd", ""), "");
    EXPECT_EQ(callNative("call_open_url", "https://example.com/a b", ""), "");
    EXPECT_EQ(callNative("call_open_url", "https://example.com/x?a=1;rm -rf", ""), "");  // has a blank: refused
    EXPECT_EQ(callNative("call_open_url", "https://example.com/x?a=1;$(id)", ""), "");

    std::string got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream ss;
        ss << in.rdbuf();
        got = ss.str();
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(got, "https://example.com/x?a=1;$(id)\n");
    std::string cmd = std::string("rm -rf '") + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

}  // namespace
