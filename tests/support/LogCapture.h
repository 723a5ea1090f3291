#pragma once
// Points the log file at a file of the running test and reads it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/ccLog.h"

namespace testsupport {

// This test's name, usable as part of a file name (parameterised names hold '/').
inline std::string testFileName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
        if (ch == '/') ch = '_';
    return name;
}

class LogCapture {
public:
    explicit LogCapture(const std::string& prefix = "test")
        : _path(::testing::TempDir() + prefix + "_" + std::to_string(getpid()) + "_" + testFileName() + ".log") {
        unlink(_path.c_str());
        cocos2d::logdetail::setLogFilePathForTesting(_path.c_str());
    }
    ~LogCapture() {
        cocos2d::logdetail::setLogFilePathForTesting("./dorv.log");
        unlink(_path.c_str());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::ifstream in(_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string _path;
};

}  // namespace testsupport
