// Feeds arbitrary bytes to the property-list readers as a file, then walks
// what they give: nesting stays within the reader's cap, a copy compares
// equal, and every leaf converts to every scalar. The file layer logs to
// /dev/null.
//
// Run: fuzz_plist -dict=tests/fuzz/plist.dict tests/fuzz/corpus/plist/
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "platform/CCFileUtils.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

using cocos2d::Value;

// The reader's cap on containers inside containers.
constexpr int kMaxNesting = 64;

// True when a NaN is held somewhere, which compares unequal to itself.
bool walk(const Value& v, int depth) {
    bool nan = false;
    switch (v.getType()) {
    case Value::Type::VECTOR:
        CHECK(depth < kMaxNesting);
        for (const Value& e : v.asValueVector()) nan |= walk(e, depth + 1);
        break;
    case Value::Type::MAP:
        CHECK(depth < kMaxNesting);
        for (const auto& kv : v.asValueMap()) nan |= walk(kv.second, depth + 1);
        break;
    case Value::Type::INT_KEY_MAP:
    case Value::Type::NONE:
        CHECK(false);  // the reader makes neither
        break;
    default:
        (void)v.asInt();
        (void)v.asUnsignedInt();
        (void)v.asByte();
        (void)v.asFloat();
        (void)v.asBool();
        (void)v.asString();
        nan = v.asDouble() != v.asDouble() && v.getType() == Value::Type::DOUBLE;
        break;
    }
    return nan;
}

void check(const Value& top) {
    bool nan = walk(top, 0);
    Value copy(top);
    CHECK(nan || copy == top);
    Value moved(std::move(copy));
    CHECK(copy.isNull());
    CHECK(nan || moved == top);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::scratchPath("fuzz_plist") + ".plist";
    if (!fuzzsupport::writeFile(path, data, size)) return 0;
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    check(Value(files->getValueMapFromFile(path)));
    check(Value(files->getValueVectorFromFile(path)));
    unlink(path.c_str());
    return 0;
}
