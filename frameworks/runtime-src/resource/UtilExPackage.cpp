// The package half of UtilEx: zip archives, enciphered script packages and the
// string scramble.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PackageKeys.h"
#include "UtilEx.h"
#include "Xxtea.h"
#include "ZipFileEx.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "scripting/CCLuaEngine.h"

namespace {

// Shared by encode and decode; changing it makes every stored scramble unreadable.
constexpr unsigned kScrambleAddend = 0x5B;

// A package name from a script may name any package the search paths reach,
// but it may not climb out of them, and a zero byte would cut it short.
bool isAcceptablePath(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

void scramble(std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ ((i + kScrambleAddend) & 0xFF));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

std::string takeText(unsigned char* bytes, ssize_t size) {
    if (!bytes) return "";
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    free(bytes);
    return text;
}

}  // namespace

ZipFileEx* UtilEx::openPackage(const std::string& path, const char* sign, const char* key) {
    if (!isAcceptablePath(path)) {
        cocos2d::log("UtilEx::openPackage refused the path %s", path.c_str());
        return nullptr;
    }
    ssize_t size = 0;
    unsigned char* bytes = cocos2d::FileUtils::getInstance()->getFileData(path, "rb", &size);
    if (!bytes) return nullptr;  // the file layer has logged why
    if (size <= 0) {
        free(bytes);
        cocos2d::log("UtilEx::openPackage: %s is empty", path.c_str());
        return nullptr;
    }

    const size_t length = static_cast<size_t>(size);
    const bool isSigned = sign && key && length >= resource::kPackageSignSize &&
                          memcmp(bytes, sign, resource::kPackageSignSize) == 0;
    if (!isSigned) return ZipFileEx::createWithBuffer(bytes, length, "", path);

    size_t plainLength = 0;
    unsigned char* plain = resource::xxteaDecrypt(bytes + resource::kPackageSignSize,
                                                  length - resource::kPackageSignSize,
                                                  reinterpret_cast<const unsigned char*>(key), &plainLength);
    free(bytes);
    if (!plain || plainLength == 0) {
        free(plain);
        cocos2d::log("UtilEx::openPackage: %s cannot be deciphered", path.c_str());
        return nullptr;
    }
    return ZipFileEx::createWithBuffer(plain, plainLength, "", path);
}

bool UtilEx::loadScript(const std::string& path) {
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    if (!L) return false;

    std::unique_ptr<ZipFileEx> zip(openPackage(path, resource::packageSign(), resource::packageKey()));
    if (!zip) return false;

    // Raw access throughout: a script's metatable on package or preload must
    // not run (or raise) in the middle of native code.
    const int top = lua_gettop(L);
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "preload");
        lua_rawget(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        cocos2d::log("UtilEx::loadScript: package.preload is not a table, %s not loaded", path.c_str());
        return false;
    }
    const int preload = lua_gettop(L);

    // In the archive's order, so that a package loads the same way every time.
    for (const std::string& entry : zip->getFileNames()) {
        if (entry.size() >= ZipFileEx::kMaxNameLength) continue;
        ssize_t size = 0;
        unsigned char* chunk = zip->getFileData(entry, &size);
        if (!chunk) continue;  // the reader has logged why

        // Module names use '/', as require() is given them.
        std::string module = entry;
        for (char& c : module)
            if (c == '.') c = '/';

        if (stack->luaLoadBuffer(L, reinterpret_cast<const char*>(chunk), static_cast<int>(size),
                                        ZipFileEx::forLog(module).c_str()) == 0) {
            lua_pushlstring(L, module.data(), module.size());
            lua_insert(L, -2);
            lua_rawset(L, preload);
        } else {
            lua_pop(L, 1);  // the error text, which the stack has logged
        }
        free(chunk);
        lua_settop(L, preload);
    }
    lua_settop(L, top);
    return true;
}

unsigned char* UtilEx::readZipData(const std::string& path, ssize_t* outSize) {
    if (outSize) *outSize = 0;
    std::unique_ptr<ZipFileEx> zip(openPackage(path, nullptr, nullptr));
    return zip ? zip->getFirstFileData(outSize) : nullptr;
}

unsigned char* UtilEx::readZipXXData(const std::string& path, ssize_t* outSize, const char* sign, const char* key) {
    if (outSize) *outSize = 0;
    if (!sign || !key) return nullptr;
    std::unique_ptr<ZipFileEx> zip(openPackage(path, sign, key));
    return zip ? zip->getFirstFileData(outSize) : nullptr;
}

std::string UtilEx::readZipText(const std::string& path) {
    ssize_t size = 0;
    unsigned char* bytes = readZipData(path, &size);
    return takeText(bytes, size);
}

std::string UtilEx::readZipXXText(const std::string& path) {
    ssize_t size = 0;
    unsigned char* bytes = readZipXXData(path, &size, resource::packageSign(), resource::packageKey());
    return takeText(bytes, size);
}

std::string UtilEx::encode(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string bytes = text;
    scramble(bytes);
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string UtilEx::decode(const std::string& text) {
    if (text.size() % 2 != 0) return text;
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(hexValue(text[2 * i]) << 4 | hexValue(text[2 * i + 1]));
    scramble(bytes);
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    return bytes;
}
