#pragma once
#include <map>
#include <string>

#include "base/CCRef.h"
#include "base/ccTypes.h"

namespace cocos2d {

class Node;
class Sprite;

namespace xui {

class XScale9Sprite;

// What the widgets and the script utilities share: sprites and nine-slice
// sprites from an image file or a sprite-frame name (`fromFrame`: look the
// name up as a frame first and fall back to a file of that name), the TTF
// test, the grey switch, a high-precision clock, and UTF-8 counting and
// cutting by characters, bytes or display width.
class XCommon : public Ref {
public:
    static XCommon* getInstance();

    // Whether the name is a font file. The first answer for a name stays.
    bool isTtfFont(const std::string& fontName);

    static Sprite* createSprite(const std::string& name, bool fromFrame);
    static XScale9Sprite* createSprite9S(const std::string& name, const Rect& capInsets, bool fromFrame);
    static void updateSprite(Sprite* sprite, const std::string& name, bool fromFrame);
    static void updateSprite9S(XScale9Sprite* sprite, const std::string& name, const Rect& capInsets,
                               bool fromFrame);

    // Seconds on the monotonic clock.
    static double getHighPrecisionTime();

    // Grey (true) or the ordinary textured program (false); a null node is
    // left alone.
    static void makeGrey(Node* node, bool grey);

    static int utf8CharCount(const std::string& text);
    static int utf8FontCount(const std::string& text);
    static std::string utf8TruncateByByteCount(const std::string& text, int maxBytes);
    static std::string utf8TruncateByCharCount(const std::string& text, int maxChars);
    static std::string utf8TruncateByFontCount(const std::string& text, int maxWidth);

    // The cache key of the grey program.
    static const char* const GREY_PROGRAM_NAME;

private:
    XCommon() = default;
    std::map<std::string, bool> _ttfFonts;
};

}  // namespace xui
}  // namespace cocos2d
