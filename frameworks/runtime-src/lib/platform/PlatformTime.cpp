#include "lib/platform/PlatformTime.h"

#include <chrono>
#include <ctime>
#include <thread>

void PlatformSleep(unsigned int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint32_t PlatformTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

PlatformDate PlatformToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    PlatformDate date;
    date.year = static_cast<uint16_t>(local.tm_year);
    date.month = static_cast<uint8_t>(local.tm_mon);
    date.day = static_cast<uint8_t>(local.tm_mday);
    return date;
}
