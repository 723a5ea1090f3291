#pragma once
// UTF-8 and UTF-16 conversions and counts, and the test for characters of
// East Asian scripts that the text layout and the widgets treat as wide.
#include <string>

namespace cocos2d {

namespace StringUtils {
// False, with `outUtf16` emptied, when `utf8` is not valid UTF-8 (a stray or
// missing continuation byte, an overlong form, an encoded surrogate, a code
// point above U+10FFFF). Code points above U+FFFF become surrogate pairs.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
// False, with `outUtf8` emptied, when `utf16` holds a lone surrogate.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);
// The code points before the first zero byte; 0 when the text holds an
// invalid or truncated sequence anywhere.
long getCharacterCountInUTF8String(const std::string& utf8);

// Cuts of a UTF-16 text that keep a surrogate pair whole: a cut that falls
// between the two halves of a pair moves back before the pair, or forward
// past it. Any other cut is returned as it is.
size_t cutBeforePair(const std::u16string& utf16, size_t cut);
size_t cutAfterPair(const std::u16string& utf16, size_t cut);
}  // namespace StringUtils

// Decodes all of `utf8` into code points; false (output emptied) when it is
// not valid UTF-8, by the rules of UTF8ToUTF16.
bool utf8ToCodePoints(const std::string& utf8, std::u32string& out);

// True for a UTF-16 unit in one of these ranges (inclusive):
//   U+1100-U+11FF  Hangul Jamo
//   U+2E80-U+2FDF  CJK radicals, Kangxi radicals
//   U+2FF0-U+303F  ideographic description, CJK symbols and punctuation
//   U+3040-U+31FF  Hiragana, Katakana, Bopomofo, Hangul compatibility jamo,
//                  Kanbun, CJK strokes, Katakana phonetic extensions
//   U+3200-U+4DBF  enclosed CJK letters and months, CJK compatibility,
//                  CJK unified ideographs extension A
//   U+4E00-U+9FFF  CJK unified ideographs
//   U+A960-U+A97F  Hangul Jamo extended A
//   U+AC00-U+D7FF  Hangul syllables, Hangul Jamo extended B
//   U+F900-U+FAFF  CJK compatibility ideographs
//   U+FE30-U+FE4F  CJK compatibility forms
//   U+FF00-U+FFEF  half-width and full-width forms
// Surrogate halves are not in any range.
bool isCJKUnicode(char16_t ch);

}  // namespace cocos2d
