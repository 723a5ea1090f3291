#include "PackageKeys.h"

#include <cstring>
#include <mutex>
#include <string>

#include "base/ccLog.h"
#include "lib/common/Settings.h"

namespace resource {

namespace {

// The built-in values; tools/mkpackage.py carries the same two.
const char kDefaultSign[] = "dorv.package.v1!";
const char kDefaultKey[] = "kqdwzrftmbhnclsp";
static_assert(sizeof kDefaultSign - 1 == kPackageSignSize, "the sign is 16 bytes");
static_assert(sizeof kDefaultKey - 1 == kPackageKeySize, "the key is 16 bytes");

// Fixed storage, so the pointers handed out stay valid across a reload.
char s_sign[kPackageSignSize];
char s_key[kPackageKeySize];
std::once_flag s_loaded;

void fromSettings(const char* name, const char* fallback, char* out, size_t size) {
    std::string value = Settings::get().getString(name, fallback);
    if (value.size() != size) {
        // Only the name and the expected length: the value is a secret.
        cocos2d::log("settings.json: \"%s\" must be %zu bytes long, using the default", name, size);
        value = fallback;
    }
    memcpy(out, value.data(), size);
}

void load() {
    fromSettings("package_sign", kDefaultSign, s_sign, kPackageSignSize);
    fromSettings("package_key", kDefaultKey, s_key, kPackageKeySize);
}

}  // namespace

const char* packageSign() {
    std::call_once(s_loaded, load);
    return s_sign;
}

const char* packageKey() {
    std::call_once(s_loaded, load);
    return s_key;
}

void reloadPackageKeysForTesting() {
    std::call_once(s_loaded, [] {});
    load();
}

}  // namespace resource
