#include "base/ccLog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "base/CCConsole.h"
#include "base/CCDirector.h"
#include "platform/CCPlatformSystem.h"

namespace cocos2d {

namespace logdetail {

int64_t wallClockTicks() {
    int64_t seconds = 0;
    long nanoseconds = 0;
    platform::wallClock(&seconds, &nanoseconds);
    return seconds * 10000000 + nanoseconds / 100;
}

size_t formatLine(char* buf, int64_t nowTicks, int64_t lastTicks, const char* format, va_list args) {
    int64_t elapsedMs = (nowTicks - lastTicks) / 10000;
    // The stamp shows the nearest whole second.
    time_t seconds = static_cast<time_t>((nowTicks + 5000000) / 10000000);
    struct tm local;
    platform::localCalendarTime(seconds, &local);

    size_t len = strftime(buf, kTextRoom, "%Y-%m-%d %X", &local);
    int n = snprintf(buf + len, kTextRoom + 1 - len, "\t%u\t", static_cast<unsigned>(static_cast<uint64_t>(elapsedMs)));
    if (n > 0) len += std::min(static_cast<size_t>(n), kTextRoom - len);
    if (len < kTextRoom) {
        n = vsnprintf(buf + len, kTextRoom + 1 - len, format, args);
        if (n > 0) len += std::min(static_cast<size_t>(n), kTextRoom - len);
    }
    buf[len++] = '\n';
    buf[len] = '\0';
    return len;
}

namespace {
std::mutex& logMutex() {
    static std::mutex* m = new std::mutex();  // outlives every thread that may still log at exit
    return *m;
}
int64_t lastLogTime = 0;  // the epoch: the first line carries the time since 1970
FILE* logFile = nullptr;
std::string& logFilePath() {
    static std::string* p = new std::string("./dorv.log");
    return *p;
}

FILE* openLogFile() {
    // The file is replaced at every start; never follow a link planted in its place.
    return platform::openTruncatedNoFollow(logFilePath().c_str());
}
}  // namespace

void setLogFilePathForTesting(const char* path) {
    std::lock_guard<std::mutex> lock(logMutex());
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
    logFilePath() = path;
}

}  // namespace logdetail

void writeLogLine(const char* format, va_list args) {
    using namespace logdetail;
    char line[kLineBuffer];
    std::lock_guard<std::mutex> lock(logMutex());
    int64_t now = wallClockTicks();
    size_t len = formatLine(line, now, lastLogTime, format, args);
    lastLogTime = now;

    fputs(line, stdout);
    fflush(stdout);

    // Never creates the director: worker threads log before it exists and
    // after the loop has ended.
    if (Director* director = Director::getInstanceIfCreated()) {
        if (Console* console = director->getConsole()) console->log(line);
    }

    if (!logFile) logFile = openLogFile();
    if (logFile) {
        fwrite(line, 1, len, logFile);
        fflush(logFile);
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLogLine(format, args);
    va_end(args);
}

void CCLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLogLine(format, args);
    va_end(args);
}

}  // namespace cocos2d
