#pragma once
#include <cstddef>

namespace cocos2d {

class Label;

// The label's layout: lines broken by line feeds and by the label's width,
// placed by its alignments, letters on their pens, and the content size.
class LabelTextFormatter {
public:
    // False, with one log line, when the label has no font atlas or no
    // kerning array for its text: it then shows no letters.
    static bool createStringSprites(Label* theLabel);
    // The content width createStringSprites gives the text of `count` code
    // points at `text` in this label, summed as it sums a line; the label is
    // not changed.
    static float contentWidth(const Label& label, const char32_t* text, size_t count);
};

}  // namespace cocos2d
