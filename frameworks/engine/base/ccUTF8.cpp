/*
 * Converts text between UTF-8, UTF-16 and code points, refusing malformed input instead of
 * substituting characters. Everything that reads UTF-8 steps through it with decodeOne, so the
 * functions agree on what is valid. The two UTF-8/UTF-16 converters build their result aside and
 * swap it in at the end, which leaves the output empty on failure. The cut helpers and the CJK
 * test work on UTF-16 units instead.
 */
#include "base/ccUTF8.h"

namespace cocos2d {

namespace {
// Decodes the sequence at `i`; false on an invalid or truncated one.
bool decodeOne(const std::string& s, size_t& i, char32_t& cp) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // the ASCII test below.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int trail;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        trail = 1;
        cp = b0 & 0x1F;
        // The smallest code point that needs this length; the check after the loop uses it to
        // refuse overlong forms, such as C0 80 for zero.
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        trail = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        trail = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    // The last byte needed is at i + trail, so that index must lie inside the string.
    if (i + static_cast<size_t>(trail) >= s.size()) return false;  // truncated
    for (int k = 1; k <= trail; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The index moves only on success, so a caller has to stop at false or it would meet the same
    // byte again.
    i += static_cast<size_t>(trail) + 1;
    return true;
}
}  // namespace

bool utf8ToCodePoints(const std::string& utf8, std::u32string& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!decodeOne(utf8, i, cp)) {
            out.clear();
            return false;
        }
        out.push_back(cp);
    }
    return true;
}

namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    outUtf16.clear();
    std::u16string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!decodeOne(utf8, i, cp)) return false;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
    }
    outUtf16.swap(result);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    outUtf8.clear();
    std::string result;
    // Three bytes per unit is the worst case, as a surrogate pair takes four bytes for two units.
    result.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Steps over the low half, which is already part of cp.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    outUtf8.swap(result);
    return true;
}

long getCharacterCountInUTF8String(const std::string& utf8) {
    long count = 0;
    bool counting = true;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!decodeOne(utf8, i, cp)) return 0;
        // Counting stops here but decoding goes on, so a bad sequence after the zero still makes
        // the result 0: "ab", a zero and "c" count as 2.
        if (cp == 0) counting = false;
        if (counting) ++count;
    }
    return count;
}

namespace {
bool splitsPair(const std::u16string& s, size_t cut) {
    // The bounds are tested first because both neighbours of the cut are read; a cut at either end
    // of the text splits nothing.
    return cut > 0 && cut < s.size() && s[cut - 1] >= 0xD800 && s[cut - 1] <= 0xDBFF && s[cut] >= 0xDC00 &&
           s[cut] <= 0xDFFF;
}
}  // namespace

size_t cutBeforePair(const std::u16string& utf16, size_t cut) { return splitsPair(utf16, cut) ? cut - 1 : cut; }
size_t cutAfterPair(const std::u16string& utf16, size_t cut) { return splitsPair(utf16, cut) ? cut + 1 : cut; }

}  // namespace StringUtils

bool isCJKUnicode(char16_t ch) {
    // Units are judged one at a time, so an ideograph above U+FFFF, such as U+20000, gives false
    // for both of its halves.
    return (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x303F) ||
           (ch >= 0x3040 && ch <= 0x31FF) || (ch >= 0x3200 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0xA960 && ch <= 0xA97F) || (ch >= 0xAC00 && ch <= 0xD7FF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFFEF);
}

}  // namespace cocos2d
