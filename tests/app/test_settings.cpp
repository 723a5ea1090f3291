// settings.json: whatever the file holds, the start never crashes and a bad
// file means the defaults, with one log line.
#include "lib/common/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/LogCapture.h"

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void TearDown() override {
        Settings::loadForTesting("/nonexistent/settings.json");
        unlink(path_.c_str());
    }

    // Loads `text` as the settings file; the log lines the load left.
    std::string load(const std::string& text) {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        testsupport::LogCapture log("settings");
        Settings::loadForTesting(path_);
        return log.text();
    }

    const std::string path_ = ::testing::TempDir() + "settings_" + std::to_string(getpid()) + ".json";
};

TEST_F(SettingsFile, HostileFilesFallBackToTheDefaults) {
    const std::string object = "{\"k\": 7}";
    struct Row {
        const char* what;
        std::string text;
        const char* line;  // what the one log line says
    };
    const Row rows[] = {
        {"200,000 deep, unclosed", "{\"k\": 7, \"d\": " + std::string(200000, '[') + "}", "not a JSON object"},
        {"1,000,000 unclosed", std::string(1000000, '['), "not a JSON object"},
        {"one byte past 1 MiB", object + std::string(Settings::kMaxFileSize + 1 - object.size(), ' '),
         "larger than 1048576 bytes"},
        {"a zero byte after the object", object + std::string(1, '\0') + "{\"k\": 8}", "a zero byte at offset 8"},
        {"a zero byte inside a string", "{\"k\": 7, \"s\": \"a" + std::string(1, '\0') + "b\"}", "a zero byte"},
        {"an array", "[1, 2]", "wrong type"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string log = load(row.text);
        EXPECT_EQ(Settings::get().getInt("k", -1), -1);
        EXPECT_NE(log.find("settings.json: "), std::string::npos) << log;
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << "exactly one line: " << log;
    }
}

TEST_F(SettingsFile, GoodFilesAreReadWhole) {
    const std::string padded = "{\"k\": 7}" + std::string(Settings::kMaxFileSize - 8, ' ');
    struct Row {
        const char* what;
        std::string text;
    };
    const Row rows[] = {
        {"plain", "{\"k\": 7}"},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"k\": 7}"},
        {"exactly 1 MiB", padded},
        {"200,000 deep beside the key",
         "{\"deep\": " + std::string(200000, '[') + std::string(200000, ']') + ", \"k\": 7}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string log = load(row.text);
        EXPECT_EQ(Settings::get().getInt("k", -1), 7);
        EXPECT_EQ(log, "");
    }
    // An escaped zero byte is part of the value, kept whole.
    load("{\"s\": \"a\\u0000b\"}");
    EXPECT_EQ(Settings::get().getString("s", ""), std::string("a\0b", 3));
}

}  // namespace
