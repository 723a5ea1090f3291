#pragma once
#include <functional>
#include <string>
#include <vector>

#include "os/Process.h"

using NativeCallback = std::function<void(const std::string&, const std::string&, const std::string&)>;

// Calls by name from the scripts to platform services. Every call answers at
// once; asynchronous results would arrive through the callback, which no call
// on this platform uses.
std::string callNative(const std::string& name, const std::string& param, const std::string& extra);
void setNativeCallback(const NativeCallback& callback);

class NativeBridge {
public:
    static NativeBridge& getInstance();
    std::string call(const std::string& name, const std::string& param, const std::string& extra);

    // Hands an http or https URL to the desktop's opener; anything else is
    // logged and ignored.
    void openUrl(const std::string& url);
    // Absolute http(s) URL of bounded length without control characters or blanks.
    static bool isOpenableUrl(const std::string& url);
    // The package information text with `initUrl` as a JSON string.
    static std::string packageInfo(const std::string& initUrl);

    ~NativeBridge();

private:
    NativeBridge() = default;
    void reapOpeners();

    std::vector<os::ProcessId> _openers;
};
