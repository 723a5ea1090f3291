/*
 * Keeps a text run as plain data, a string with its style, from which createRichTextLabel builds a
 * label for each piece the run is cut into.
 */
#pragma once

#include <string>

#include "XRichElement.h"
#include "base/ccTypes.h"

namespace cocos2d {
namespace xui {

// How a text run looks.
struct XRichTextStyle {
    int tag = 0;
    std::string fontName;
    float fontSize = 20;
    Color3B color = Color3B(255, 255, 255);
    uint8_t opacity = 255;
    // Travels as the label's name, which addRenderer checks before drawing a segment in the text
    // colour along the label's bottom edge.
    bool underLine = false;
    bool shadow = false;
    // Outline and glow count towards measured width, so measurerFor keys its label on them:
    // outline size 2 gives border 2, glow gives -1 whatever the outline.
    bool outline = false;
    bool glow = false;
    Color4B shadowColor = Color4B(0, 0, 0, 0);
    Size shadowOffset = Size(0, 0);
    int shadowBlurRadius = 0;
    Color4B outlineColor = Color4B(0, 0, 0, 0);
    int outlineSize = 0;
    Color4B glowColor = Color4B(0, 0, 0, 0);
};

class XRichElementText : public XRichElement {
public:
    static XRichElementText* create(const std::string& text, const std::string& fontName, float fontSize,
                                    const Color3B& color, uint8_t opacity);

    // XRichText picks its static_cast by this value, so it must match the class.
    int getType() const override { return static_cast<int>(XRichElementType::TEXT); }

    void enableShadow(const Color4B& color, const Size& offset, int blurRadius);
    void enableOutline(const Color4B& color, int size);
    void enableGlow(const Color4B& color);
    void disableEffect();
    void setUnderLine(bool underLine) { _style.underLine = underLine; }
    bool getUnderLine() const { return _style.underLine; }
    void setTag(int tag) { _style.tag = tag; }
    int getTag() const { return _style.tag; }

    const std::string& getText() const { return _text; }
    const XRichTextStyle& getStyle() const { return _style; }

private:
    std::string _text;
    XRichTextStyle _style;
};

}  // namespace xui
}  // namespace cocos2d
