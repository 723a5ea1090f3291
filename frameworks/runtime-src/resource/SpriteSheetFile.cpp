#include "SpriteSheetFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ccLog.h"

namespace {

constexpr size_t kFieldCount = 10;

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The table length as the tool chain's readers have always taken it: C's
// strtoul in base 16 over the trailer's first eight bytes, so leading blanks,
// a sign and "0x" pass. The "____" behind them ends the number at the latest,
// so nothing past the trailer is read and no more than eight digits count.
uint64_t trailerLength(const unsigned char* p) {
    size_t i = 0;
    while (isBlank(p[i])) ++i;
    bool negative = false;
    if (p[i] == '+' || p[i] == '-') negative = p[i++] == '-';
    if (p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X') && hexDigit(p[i + 2]) >= 0) i += 2;
    uint64_t n = 0;
    for (int d; (d = hexDigit(p[i])) >= 0; ++i) n = n * 16 + static_cast<uint64_t>(d);
    // strtoul negates in unsigned arithmetic: "-1" is the largest length.
    return negative ? 0 - n : n;
}

// Reads fields the way the table has always been read, strtok on '|': a run
// of separators is one, so no field is empty; a zero byte ends the line.
// `field` collects the text of one numeric field so strtod stops at its end.
void parseLine(const char* begin, const char* end, PlistInfo& info, std::string& field) {
    if (const void* zero = memchr(begin, '\0', static_cast<size_t>(end - begin)))
        end = static_cast<const char*>(zero);
    const char* starts[kFieldCount];
    size_t lengths[kFieldCount];
    size_t count = 0;
    for (const char* p = begin; p < end && count < kFieldCount;) {
        while (p < end && *p == '|') ++p;
        if (p == end) break;
        const char* stop = static_cast<const char*>(memchr(p, '|', static_cast<size_t>(end - p)));
        if (!stop) stop = end;
        starts[count] = p;
        lengths[count++] = static_cast<size_t>(stop - p);
        p = stop;
    }
    if (count < kFieldCount) return;

    float numbers[kFieldCount - 2];
    for (size_t i = 1; i < kFieldCount - 1; ++i) {
        field.assign(starts[i], lengths[i]);
        numbers[i - 1] = static_cast<float>(strtod(field.c_str(), nullptr));  // atof
    }
    field.assign(starts[kFieldCount - 1], lengths[kFieldCount - 1]);
    // A carriage return of a CRLF line end stays in this field; strtol stops at it.
    bool rotated = strtol(field.c_str(), nullptr, 10) != 0;

    SpriteFrameInfo frame;
    frame.name.assign(starts[0], lengths[0]);
    frame.rect = cocos2d::Rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    frame.offset = cocos2d::Vec2(numbers[4], numbers[5]);
    frame.originalSize = cocos2d::Size(numbers[6], numbers[7]);
    frame.rotated = rotated;
    info.frames.push_back(std::move(frame));
}

}  // namespace

SpriteSheetFile::Split SpriteSheetFile::parsePlistBufLen(const unsigned char* bytes, size_t size) {
    Split split;
    split.imageLength = size;
    if (!bytes || size <= kTrailerSize || memcmp(bytes + size - 4, "____", 4) != 0) return split;
    uint64_t n = trailerLength(bytes + size - kTrailerSize);
    if (n == 0) return split;
    if (n >= size - kTrailerSize) {
        split.layout = Layout::Unfit;
        split.imageLength = 0;
        return split;
    }
    split.layout = Layout::Sheet;
    split.tableLength = static_cast<size_t>(n);
    split.imageLength = size - split.tableLength - kTrailerSize;
    return split;
}

std::unique_ptr<PlistInfo> SpriteSheetFile::parsePlistInfo(const char* table, size_t length) {
    std::unique_ptr<PlistInfo> info(new (std::nothrow) PlistInfo);
    if (!info) {
        cocos2d::log("ResourceMgr::parsePlistInfo new PlistInfo fail");
        return nullptr;
    }
    if (!table || length == 0) return info;
    try {
        // The table's last byte (normally the last line's line feed) ends the text.
        const char* end = table + length - 1;
        // The header line is skipped unread.
        const char* lf = static_cast<const char*>(memchr(table, '\n', length - 1));
        std::string field;
        for (int examined = 0; lf && examined < kMaxFrameLines; ++examined) {
            const char* start = lf + 1;
            lf = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
            parseLine(start, lf ? lf : end, *info, field);
        }
    } catch (const std::bad_alloc&) {
        cocos2d::log("ResourceMgr::parsePlistInfo new PlistInfo fail");
        return nullptr;
    }
    return info;
}

SpriteSheetFile::Contents SpriteSheetFile::read(const unsigned char* bytes, size_t size, bool parseTable) {
    Contents contents;
    Split split = parsePlistBufLen(bytes, size);
    contents.layout = split.layout;
    if (split.layout == Layout::Unfit) return contents;
    contents.image = bytes;
    contents.imageLength = split.imageLength;
    if (split.layout == Layout::Sheet && parseTable)
        contents.plistInfo = parsePlistInfo(reinterpret_cast<const char*>(bytes) + split.imageLength, split.tableLength);
    return contents;
}
