#pragma once

namespace cocos2d {

class Label;

// The label's layout: lines broken by line feeds and by the label's width,
// placed by its alignments, letters on their pens, and the content size.
class LabelTextFormatter {
public:
    // False, with one log line, when the label has no font atlas or no
    // kerning array for its text: it then shows no letters.
    static bool createStringSprites(Label* theLabel);
};

}  // namespace cocos2d
