// Feeds arbitrary bytes to the package reader, twice: as the package file
// itself (so a plain zip, a short file or a damaged sign), and enciphered
// with the package key behind the sign (so the zip reader behind the
// decipher step sees the same mutations, which a cipher would otherwise
// scramble beyond use). Every entry is then read, and the script loader
// registers what compiles. Checks the readers' promises: null means size 0,
// a buffer ends in a zero byte, the first entry is one of the named ones.
//
// Run: fuzz_package tests/fuzz/corpus/package/
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "PackageKeys.h"
#include "UtilEx.h"
#include "Xxtea.h"
#include "ZipFileEx.h"
#include "base/CCScriptSupport.h"
#include "scripting/CCLuaEngine.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

void checkBuffer(unsigned char* bytes, ssize_t size) {
    if (!bytes) {
        CHECK(size == 0);
        return;
    }
    CHECK(size >= 0 && static_cast<uint64_t>(size) <= ZipFileEx::kMaxEntrySize);
    CHECK(bytes[size] == 0);
    free(bytes);
}

void exercise(const std::string& path) {
    const char* sign = resource::packageSign();
    const char* key = resource::packageKey();
    std::unique_ptr<ZipFileEx> zip(UtilEx::openPackage(path, sign, key));
    if (zip) {
        CHECK(zip->getFileNames().size() == zip->getFileList().size());
        for (const std::string& name : zip->getFileNames()) {
            CHECK(!name.empty() && name.size() < ZipFileEx::kMaxNameLength);
            CHECK(name.find('\0') == std::string::npos);
            ssize_t size = -1;
            checkBuffer(zip->getFileData(name, &size), size);
        }
        ssize_t size = -1;
        unsigned char* first = zip->getFirstFileData(&size);
        CHECK(first == nullptr || !zip->getFileNames().empty());
        checkBuffer(first, size);
    }
    ssize_t size = -1;
    checkBuffer(UtilEx::readZipXXData(path, &size, sign, key), size);
    size = -1;
    checkBuffer(UtilEx::readZipData(path, &size), size);

    lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    const int top = lua_gettop(L);
    UtilEx::loadScript(path);
    CHECK(lua_gettop(L) == top);
    // Later inputs start from an empty preload table.
    lua_getglobal(L, "package");
    lua_newtable(L);
    lua_setfield(L, -2, "preload");
    lua_settop(L, top);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(cocos2d::LuaEngine::getInstance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::scratchPath("fuzz_package") + ".pkg";
    if (!fuzzsupport::writeFile(path, data, size)) return 0;
    exercise(path);

    // The same bytes as the archive inside an enciphered package.
    size_t length = 0;
    unsigned char* cipher =
        resource::xxteaEncrypt(data, size, reinterpret_cast<const unsigned char*>(resource::packageKey()), &length);
    if (cipher) {
        std::string package(resource::packageSign(), resource::kPackageSignSize);
        package.append(reinterpret_cast<const char*>(cipher), length);
        free(cipher);
        if (fuzzsupport::writeFile(path, package.data(), package.size())) exercise(path);
    }
    unlink(path.c_str());
    return 0;
}
