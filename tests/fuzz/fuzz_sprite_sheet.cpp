// Feeds arbitrary bytes to the sprite-sheet file reader, as a whole file
// (trailer, then the table it names) and as a frame table on its own, and
// compares every answer with a plain model kept here: the C library's strtoul
// on the trailer, and strtok/atof on a writable copy of the table, the way
// the table has always been read. Also checks that the input is not changed.
//
// Run: fuzz_sprite_sheet tests/fuzz/corpus/sprite_sheet/
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SpriteSheetFile.h"
#include "FuzzSupport.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

using Layout = SpriteSheetFile::Layout;

SpriteSheetFile::Split modelSplit(const uint8_t* data, size_t size) {
    SpriteSheetFile::Split s;
    s.imageLength = size;
    if (size <= 12 || memcmp(data + size - 4, "____", 4) != 0) return s;
    char trailer[13];
    memcpy(trailer, data + size - 12, 12);
    trailer[12] = '\0';
    unsigned long n = strtoul(trailer, nullptr, 16);
    if (n == 0) return s;
    if (n >= size - 12) return {Layout::Unfit, 0, 0};
    return {Layout::Sheet, size - n - 12, n};
}

std::vector<SpriteFrameInfo> modelTable(const uint8_t* data, size_t n) {
    std::vector<SpriteFrameInfo> frames;
    if (n == 0) return frames;
    std::vector<char> copy(data, data + n);
    char* table = copy.data();
    char* end = table + n - 1;
    *end = '\0';
    char* lf = static_cast<char*>(memchr(table, '\n', static_cast<size_t>(end - table)));
    for (int examined = 0; lf && examined < SpriteSheetFile::kMaxFrameLines; ++examined) {
        char* line = lf + 1;
        lf = static_cast<char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (lf) *lf = '\0';
        char* fields[10];
        int count = 0;
        char* save = nullptr;
        for (char* f = strtok_r(line, "|", &save); f && count < 10; f = strtok_r(nullptr, "|", &save))
            fields[count++] = f;
        if (count < 10) continue;
        SpriteFrameInfo info;
        info.name = fields[0];
        info.rect = cocos2d::Rect(static_cast<float>(atof(fields[1])), static_cast<float>(atof(fields[2])),
                                  static_cast<float>(atof(fields[3])), static_cast<float>(atof(fields[4])));
        info.offset = cocos2d::Vec2(static_cast<float>(atof(fields[5])), static_cast<float>(atof(fields[6])));
        info.originalSize = cocos2d::Size(static_cast<float>(atof(fields[7])), static_cast<float>(atof(fields[8])));
        info.rotated = strtol(fields[9], nullptr, 10) != 0;
        frames.push_back(info);
    }
    return frames;
}

bool sameFloat(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

void checkFrames(const PlistInfo* info, const std::vector<SpriteFrameInfo>& want) {
    CHECK(info != nullptr);
    CHECK(info->frames.size() == want.size());
    CHECK(want.size() <= static_cast<size_t>(SpriteSheetFile::kMaxFrameLines));
    for (size_t i = 0; i < want.size(); ++i) {
        const SpriteFrameInfo& f = info->frames[i];
        const SpriteFrameInfo& w = want[i];
        CHECK(f.name == w.name);
        CHECK(!f.name.empty() && f.name.find_first_of(std::string("|\n\0", 3)) == std::string::npos);
        CHECK(sameFloat(f.rect.origin.x, w.rect.origin.x) && sameFloat(f.rect.origin.y, w.rect.origin.y));
        CHECK(sameFloat(f.rect.size.width, w.rect.size.width) && sameFloat(f.rect.size.height, w.rect.size.height));
        CHECK(sameFloat(f.offset.x, w.offset.x) && sameFloat(f.offset.y, w.offset.y));
        CHECK(sameFloat(f.originalSize.width, w.originalSize.width) &&
              sameFloat(f.originalSize.height, w.originalSize.height));
        CHECK(f.rotated == w.rotated);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly `size` bytes, so a read past the end is caught.
    std::vector<uint8_t> file(data, data + size);
    const uint8_t* bytes = file.empty() ? nullptr : file.data();

    SpriteSheetFile::Contents c = SpriteSheetFile::read(bytes, size, true);
    SpriteSheetFile::Split want = modelSplit(data, size);
    CHECK(c.layout == want.layout);
    CHECK(c.imageLength == want.imageLength);
    if (c.layout == Layout::Unfit) {
        CHECK(c.image == nullptr && !c.plistInfo);
    } else {
        CHECK(c.image == bytes);
    }
    if (c.layout == Layout::Sheet) {
        CHECK(want.imageLength > 0 && want.imageLength + want.tableLength + 12 == size);
        checkFrames(c.plistInfo.get(), modelTable(data + want.imageLength, want.tableLength));
    } else {
        CHECK(!c.plistInfo);
    }

    // The same bytes as a table of their own, which reaches every line rule
    // without the fuzzer having to find a matching trailer.
    std::unique_ptr<PlistInfo> table = SpriteSheetFile::parsePlistInfo(reinterpret_cast<const char*>(bytes), size);
    checkFrames(table.get(), modelTable(data, size));

    CHECK(file.empty() || memcmp(file.data(), data, size) == 0);
    return 0;
}
