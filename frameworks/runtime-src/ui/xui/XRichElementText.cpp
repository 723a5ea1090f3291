/*
 * Fills in a run's string and style and creates no label: XRichText reads both when it lays out.
 * Nothing here marks that widget dirty, so a change to an element already added shows at its next
 * layout.
 */
#include "XRichElementText.h"

namespace cocos2d {
namespace xui {

XRichElementText* XRichElementText::create(const std::string& text, const std::string& fontName, float fontSize,
                                           const Color3B& color, uint8_t opacity) {
    auto* e = new XRichElementText();
    e->_text = text;
    e->_style.fontName = fontName;
    e->_style.fontSize = fontSize;
    e->_style.color = color;
    e->_style.opacity = opacity;
    e->autorelease();
    return e;
}

void XRichElementText::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    _style.shadow = true;
    _style.shadowColor = color;
    _style.shadowOffset = offset;
    _style.shadowBlurRadius = blurRadius;
}

void XRichElementText::enableOutline(const Color4B& color, int size) {
    _style.outline = true;
    _style.outlineColor = color;
    _style.outlineSize = size;
}

void XRichElementText::enableGlow(const Color4B& color) {
    _style.glow = true;
    _style.glowColor = color;
}

// Clears the flags alone: colours, offset and sizes stay stored without effect until an enable
// call overwrites them, and the underline is kept.
void XRichElementText::disableEffect() { _style.shadow = _style.outline = _style.glow = false; }

}  // namespace xui
}  // namespace cocos2d
