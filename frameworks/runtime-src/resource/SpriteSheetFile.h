#pragma once
// The game's own sprite-sheet file: an image file with a text table of the
// frames cut from it appended, then a 12-byte trailer:
//
//   [image][frame table, n bytes][n as 8 hex digits]["____"]
//
// The frame table is a header line the reader skips, then one line per frame,
// ten fields separated by '|':
//   name|x|y|width|height|offsetX|offsetY|originalWidth|originalHeight|rotated
//
// The reader only cuts the file and parses the table; decoding the image and
// registering the frames is the caller's business. It touches no engine
// object, so loader threads may call it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/ccTypes.h"

// One frame of the table, in the units of SpriteFrame::createWithTexture.
struct SpriteFrameInfo {
    std::string name;
    cocos2d::Rect rect;
    cocos2d::Vec2 offset;
    cocos2d::Size originalSize;
    bool rotated = false;
};

// One parsed sheet. The reader fills the frames; the other fields are the
// resource manager's bookkeeping for the sheet's life.
struct PlistInfo {
    bool loaded = false;
    int useCount = 0;
    double lastRelease = 0;
    std::vector<SpriteFrameInfo> frames;
};

class SpriteSheetFile {
public:
    SpriteSheetFile() = delete;

    static constexpr size_t kTrailerSize = 12;
    // The longest table a trailer can announce: eight hexadecimal digits.
    static constexpr unsigned long long kMaxTableLength = 0xFFFFFFFFull;
    // Table lines after the header that are looked at; later ones are ignored.
    static constexpr int kMaxFrameLines = 10000;

    enum class Layout {
        PlainImage,  // no trailer, or a table length of 0: the whole file is the image
        Sheet,       // image, table and trailer
        Unfit,       // a trailer whose table length is not below size - 12: nothing loadable
    };

    struct Split {
        Layout layout = Layout::PlainImage;
        size_t imageLength = 0;  // the image is the file's first imageLength bytes
        size_t tableLength = 0;  // n: the table follows the image
    };

    // Reads the trailer of a whole file of `size` bytes.
    static Split parsePlistBufLen(const unsigned char* bytes, size_t size);

    // Parses a frame table of `length` bytes (its last byte belongs to no
    // line). Malformed lines are skipped. Null only when memory runs out
    // (logged). The bytes are not changed.
    static std::unique_ptr<PlistInfo> parsePlistInfo(const char* table, size_t length);

    struct Contents {
        Layout layout = Layout::PlainImage;
        const unsigned char* image = nullptr;  // points into the caller's buffer; null when Unfit
        size_t imageLength = 0;
        // The parsed table of a Sheet when it was asked for; null otherwise
        // (and when memory ran out).
        std::unique_ptr<PlistInfo> plistInfo;
    };

    // Both steps on a whole file held by the caller.
    static Contents read(const unsigned char* bytes, size_t size, bool parseTable);
};
