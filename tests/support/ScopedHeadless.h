#pragma once
// Sets DORV_HEADLESS=1 for as long as it lives, so that views made meanwhile
// have no window, and gives back what was set before.
#include <cstdlib>
#include <string>

namespace testsupport {

class ScopedHeadless {
public:
    ScopedHeadless() {
        const char* h = getenv("DORV_HEADLESS");
        had_ = h != nullptr;
        if (h) saved_ = h;
        setenv("DORV_HEADLESS", "1", 1);
    }
    ~ScopedHeadless() {
        if (had_)
            setenv("DORV_HEADLESS", saved_.c_str(), 1);
        else
            unsetenv("DORV_HEADLESS");
    }
    ScopedHeadless(const ScopedHeadless&) = delete;
    ScopedHeadless& operator=(const ScopedHeadless&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

}  // namespace testsupport
