#include "lib/common/Settings.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <mutex>
#include <sstream>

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
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        cocos2d::log("settings.json: not a JSON object (%s at offset %zu), using the defaults",
                     doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError()) : "wrong type",
                     doc.GetErrorOffset());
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

bool Settings::getBool(const char* key, bool def) const {
    auto it = _impl->doc.FindMember(key);
    if (it == _impl->doc.MemberEnd()) return def;
    if (!it->value.IsBool()) {
        cocos2d::log("settings.json: \"%s\" is not true or false, using the default", key);
        return def;
    }
    return it->value.GetBool();
}
