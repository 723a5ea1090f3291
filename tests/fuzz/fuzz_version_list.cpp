// Feeds arbitrary bytes to the resource version-list parser as the text of
// the list file. Beyond staying inside the buffer (the sanitizers watch that),
// every entry must be one the format allows: a key cut from a line that
// begins with ["data/res/, so it begins with "res" (the '/' is cut when the
// ']' follows the prefix at once) and holds no line feed,
// and no more entries than the line limit. The same bytes always give the
// same list.
//
// Run: fuzz_version_list tests/fuzz/corpus/version_list/
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ResourceMgr.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

ResourceMgr::ResVersionList parse(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the end is caught.
    std::vector<char> text(data, data + size);
    ResourceMgr::ResVersionList list;
    ResourceMgr::parseResVersionList(size ? text.data() : nullptr, size, list);
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResourceMgr::ResVersionList list = parse(data, size);
    CHECK(list.size() <= static_cast<size_t>(ResourceMgr::kMaxVersionListLines));
    for (const auto& entry : list) {
        CHECK(entry.first.compare(0, 3, "res") == 0);
        CHECK(entry.first.find('\n') == std::string::npos);
    }
    CHECK(parse(data, size) == list);
    return 0;
}
