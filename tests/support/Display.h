#pragma once
// Whether a test may open a real window: an X display is named and
// DORV_HEADLESS does not ask for headless views.
#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool displayAvailable() {
    const char* display = getenv("DISPLAY");
    const char* headless = getenv("DORV_HEADLESS");
    return display && *display && !(headless && strcmp(headless, "1") == 0);
}

}  // namespace testsupport

// Skips the running test where no window can be opened.
#define SKIP_WITHOUT_DISPLAY()             \
    if (testsupport::displayAvailable()) { \
    } else                                 \
        GTEST_SKIP() << "no display (DISPLAY unset or DORV_HEADLESS=1)"
