#include "lib/common/Settings.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <mutex>

#include "base/ccLog.h"
#include "os/Process.h"

struct Settings::Impl {
    rapidjson::Document doc;
};

namespace {
Settings* s_settings = nullptr;
std::once_flag s_once;
}  // namespace

const Settings& Settings::get() {
    std::call_once(s_once, [] {
        s_settings = new Settings();
        s_settings->load(os::executableDir() + "settings.json");
    });
    return *s_settings;
}

void Settings::loadForTesting(const std::string& path) {
    get();
    s_settings->load(path);
}

void Settings::load(const std::string& path) {
    delete _impl;
    _impl = new Impl();
    _impl->doc.SetObject();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // no file: every setting keeps its default
    // One byte past the cap is enough to know the file is too large.
    std::string text(kMaxFileSize + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileSize) {
        cocos2d::log("settings.json: larger than %zu bytes, using the defaults", kMaxFileSize);
        return;
    }
    // Editors may start the file with a UTF-8 byte-order mark.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The parser reads a zero byte as the end of the text, so one inside the
    // file would quietly cut it; JSON allows none outside escapes anyway.
    const size_t zero = text.find('\0', start);
    if (zero != std::string::npos) {
        cocos2d::log("settings.json: not a JSON object (a zero byte at offset %zu), using the defaults", zero);
        return;
    }
    // Iterative: nesting depth costs heap, never stack, so no file can crash
    // the start.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data() + start, text.size() - start);
    if (doc.HasParseError() || !doc.IsObject()) {
        cocos2d::log("settings.json: not a JSON object (%s at offset %zu), using the defaults",
                     doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError()) : "wrong type",
                     doc.HasParseError() ? doc.GetErrorOffset() + start : start);
        return;
    }
    _impl->doc.Swap(doc);
}

std::string Settings::getString(const char* key, const std::string& def) const {
    auto it = _impl->doc.FindMember(key);
    if (it == _impl->doc.MemberEnd()) return def;
    if (!it->value.IsString()) {
        cocos2d::log("settings.json: \"%s\" is not a string, using the default", key);
        return def;
    }
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

int64_t Settings::getInt(const char* key, int64_t def) const {
    auto it = _impl->doc.FindMember(key);
    if (it == _impl->doc.MemberEnd()) return def;
    if (!it->value.IsInt64()) {
        cocos2d::log("settings.json: \"%s\" is not an integer, using the default", key);
        return def;
    }
    return it->value.GetInt64();
}

int64_t Settings::getPositiveInt(const char* key, int64_t def) const {
    const int64_t value = getInt(key, def);
    if (value > 0) return value;
    cocos2d::log("settings.json: \"%s\" must be above 0, using the default", key);
    return def;
}

bool Settings::getBool(const char* key, bool def) const {
    auto it = _impl->doc.FindMember(key);
    if (it == _impl->doc.MemberEnd()) return def;
    if (!it->value.IsBool()) {
        cocos2d::log("settings.json: \"%s\" is not true or false, using the default", key);
        return def;
    }
    return it->value.GetBool();
}
