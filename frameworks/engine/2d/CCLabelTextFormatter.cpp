#include "2d/CCLabelTextFormatter.h"

#include <algorithm>
#include <cmath>

#include "2d/CCFontAtlas.h"
#include "2d/CCLabel.h"
#include "base/ccLog.h"
#include "base/ccUTF8.h"

namespace cocos2d {

namespace {
struct Line {
    size_t begin, end;  // letters [begin, end) of the text
    float width;
};

bool breaksAnywhere(char32_t c) {
    // Ideographs beyond the basic plane (extensions B and later) too.
    return (c <= 0xFFFF && isCJKUnicode(static_cast<char16_t>(c))) || (c >= 0x20000 && c <= 0x3FFFF);
}
}  // namespace

bool LabelTextFormatter::createStringSprites(Label* theLabel) {
    Label& l = *theLabel;
    const std::u32string& text = l._utf32;
    const Size dims = l._dimensions;
    if (!l._fontAtlas) {
        log("LabelTextFormatter::createStringSprites theLabel->_fontAtlas == null");
        return false;
    }
    if (!l._horizontalKernings) {
        log("LabelTextFormatter::createStringSprites theLabel->_horizontalKernings == null");
        return false;
    }
    FontAtlas* atlas = l._fontAtlas;
    const int* kern = l._horizontalKernings.get();
    const float maxWidth = dims.width;

    // Kept between layouts (main thread only): a label whose text changes
    // every frame lays out without allocating.
    static std::vector<float> advance;
    static std::vector<Line> lines;
    advance.assign(text.size(), 0);
    lines.clear();
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != U'\n') advance[i] = atlas->getLetter(text[i]).xAdvance;

    // Greedy lines: a letter that would pass the width ends the line at the
    // last chance to break (a space, which is dropped, or either side of a
    // CJK letter), or before itself when the line has none. Without a width
    // only line feeds end lines, and the chances to break are not needed.
    const bool wraps = maxWidth > 0;
    auto widthOf = [&](size_t begin, size_t end) {
        float w = 0;
        for (size_t k = begin; k < end; ++k) w += advance[k] + (k > begin ? static_cast<float>(kern[k]) : 0.0f);
        return w;
    };
    size_t start = 0;
    for (;;) {
        float x = 0;
        size_t i = start;
        size_t breakEnd = start, breakNext = start;
        bool wrapped = false;
        for (; i < text.size() && text[i] != U'\n'; ++i) {
            const char32_t c = text[i];
            const float step = advance[i] + (i > start ? static_cast<float>(kern[i]) : 0.0f);
            if (wraps) {
                if (i > start && x + step > maxWidth) {
                    wrapped = true;
                    break;
                }
                if (c == U' ') {
                    breakEnd = i;
                    breakNext = i + 1;
                } else if (breaksAnywhere(c)) {
                    breakEnd = breakNext = i;
                }
            }
            x += step;
            if (wraps && breaksAnywhere(c)) breakEnd = breakNext = i + 1;
        }
        if (!wrapped) {
            lines.push_back({start, i, x});  // x summed the line's steps as widthOf does
            if (i >= text.size()) break;
            start = i + 1;  // past the line feed
            continue;
        }
        size_t end = i, next = i;  // a word wider than the line breaks inside it
        if (text[i] == U' ') {
            next = i + 1;  // the space at the break is dropped
        } else if (!breaksAnywhere(text[i]) && breakEnd > start) {
            end = breakEnd;
            next = breakNext;
        }
        lines.push_back({start, end, widthOf(start, end)});
        if (next >= text.size()) break;  // only a dropped space was left
        start = next;
    }

    const float lineHeight = l.getLineHeight();
    float widest = 0;
    for (const Line& ln : lines) widest = std::max(widest, ln.width);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    const float contentWidth = maxWidth > 0 ? maxWidth : std::ceil(widest);
    const float contentHeight = dims.height > 0 ? dims.height : blockHeight;
    float top = contentHeight;
    if (l._vAlignment == TextVAlignment::CENTER) top = (contentHeight + blockHeight) / 2;
    if (l._vAlignment == TextVAlignment::BOTTOM) top = blockHeight;
    const float ascender = atlas->getAscender() + (lineHeight - atlas->getLineHeight()) / 2;

    l._letters.clear();
    l._letters.reserve(text.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& ln = lines[n];
        float x = 0;
        if (l._hAlignment == TextHAlignment::CENTER) x = std::floor((contentWidth - ln.width) / 2 + 0.5f);
        if (l._hAlignment == TextHAlignment::RIGHT) x = contentWidth - ln.width;
        const float baseline = top - lineHeight * static_cast<float>(n) - ascender;
        for (size_t k = ln.begin; k < ln.end; ++k) {
            if (k > ln.begin) x += static_cast<float>(kern[k]);
            l._letters.push_back({text[k], x, baseline});
            x += advance[k];
        }
    }
    l._numLines = static_cast<int>(lines.size());
    l.setContentSize(Size(contentWidth, contentHeight));
    return true;
}

float LabelTextFormatter::contentWidth(const Label& l, const char32_t* text, size_t count) {
    const float maxWidth = l._dimensions.width;
    if (count == 0 || !l._fontAtlas || maxWidth > 0) return maxWidth;
    FontAtlas* atlas = l._fontAtlas;
    float widest = 0, x = 0;
    size_t start = 0;
    for (size_t i = 0; i <= count; ++i) {
        if (i == count || text[i] == U'\n') {
            widest = std::max(widest, x);
            x = 0;
            start = i + 1;
            continue;
        }
        x += atlas->getLetter(text[i]).xAdvance +
             (i > start ? static_cast<float>(atlas->getKerning(text[i - 1], text[i])) : 0.0f);
    }
    return std::ceil(widest);
}

}  // namespace cocos2d
