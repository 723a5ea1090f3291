/*
 * Answers script calls by name: one name opens a URL through xdg-open, another returns package
 * information as JSON text, and other names yield an empty string. Each opener started is a child
 * process whose id stays in the bridge until it has been reaped, which is tried before each new
 * request and at destruction.
 */
#include "app/NativeBridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ccLog.h"
#include "lib/common/Settings.h"

namespace {
NativeCallback s_callback;

// Bytes are read as unsigned, so UTF-8 bytes above 0x7f pass through unchanged instead of
// comparing as negative control codes.
void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}
}  // namespace

std::string callNative(const std::string& name, const std::string& param, const std::string& extra) {
    if (name == "call_open_url") {
        NativeBridge::getInstance().openUrl(param);
        return "";
    }
    return NativeBridge::getInstance().call(name, param, extra);
}

void setNativeCallback(const NativeCallback& callback) { s_callback = callback; }

NativeBridge& NativeBridge::getInstance() {
    static NativeBridge bridge;
    return bridge;
}

NativeBridge::~NativeBridge() { reapOpeners(); }

std::string NativeBridge::call(const std::string& name, const std::string&, const std::string&) {
    if (name == "call_get_package_info")
        return packageInfo(Settings::get().getString("init_query_url", "http://localhost:7000/init-query.php"));
    return "";
}

std::string NativeBridge::packageInfo(const std::string& initUrl) {
    std::string text = "{\"version\": \"0\",\"vername\": \"0\",\"config\": {\"agent_id\": \"dev\",\"init_url\": ";
    appendJsonString(text, initUrl);
    text += "}}";
    return text;
}

bool NativeBridge::isOpenableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    auto startsWith = [&](const char* p) { return url.compare(0, strlen(p), p) == 0; };
    size_t hostStart;
    if (startsWith("https://"))
        hostStart = 8;
    else if (startsWith("http://"))
        hostStart = 7;
    else
        return false;
    if (url.size() == hostStart || url[hostStart] == '/') return false;  // no host
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

void NativeBridge::openUrl(const std::string& url) {
    // Runs even when the URL is then refused, so finished openers do not pile up.
    reapOpeners();
    if (!isOpenableUrl(url)) {
        cocos2d::log("NativeBridge: refused to open \"%.*s\": only http and https URLs are opened",
                     static_cast<int>(std::min<size_t>(url.size(), 200)), url.c_str());
        return;
    }
    // The URL is one argument of the opener, never text for a shell.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    os::ProcessId pid;
    int err = os::spawnProcess("xdg-open", argv, &pid);
    if (err != 0) {
        cocos2d::log("NativeBridge: cannot start xdg-open: %s", strerror(err));
        return;
    }
    // Kept because a finished child remains a zombie until its parent collects it.
    _openers.push_back(pid);
}

void NativeBridge::reapOpeners() {
    // reapChild has a side effect, and remove_if applies it exactly once per id; ids it answers
    // false for stay for the next pass.
    _openers.erase(std::remove_if(_openers.begin(), _openers.end(),
                                  [](os::ProcessId pid) { return os::reapChild(pid); }),
                   _openers.end());
}
