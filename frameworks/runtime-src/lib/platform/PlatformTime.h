#pragma once
// Sleeping, the millisecond tick and today's date.
//
// What belongs here: every clock and calendar call of the libraries above;
// they ask this header rather than the system for the time.
#include <cstdint>

// Local calendar date in 4 bytes.
struct PlatformDate {
    uint16_t year;  // years since 1900
    uint8_t month;  // 0-11
    uint8_t day;    // day of the month, 1-31
};
static_assert(sizeof(PlatformDate) == 4, "the date record is 4 bytes");

void PlatformSleep(unsigned int ms);
// Milliseconds on a monotonic clock; wraps at 32 bits like the timer it replaces.
uint32_t PlatformTickCount();
PlatformDate PlatformToday();
