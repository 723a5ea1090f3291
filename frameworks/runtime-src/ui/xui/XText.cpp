/*
 * Wraps a Label in a widget whose size follows the text and which can draw an underline. Most
 * setters that alter the text's look pass the change to the label and set _contentDirty. The
 * measuring waits until updateContent runs, from the next getContentSize or the next visit, so
 * several changes in a row cost one refresh. _systemFont records which of the label's two font
 * sources is in use, and the font getters and setters choose their path by it.
 */
#include "XText.h"

#include "2d/CCDrawNode.h"
#include "XCommon.h"

namespace cocos2d {
namespace xui {

namespace {
// Drops the fraction, so 99.7 becomes 99. Zero, negative and NaN input gives 0, since converting a
// negative float of -1 or less to unsigned is undefined.
unsigned truncated(float v) { return v > 0 ? static_cast<unsigned>(v) : 0u; }

// Hands a new object to the autorelease pool and returns it; null passes through.
template <class T>
T* made(T* obj) {
    if (obj) obj->autorelease();
    return obj;
}
}  // namespace

XText* XText::create() {
    auto* t = new XText();
    if (t->init()) return made(t);
    delete t;
    return nullptr;
}

XText* XText::create(const std::string& text, const std::string& fontName, int fontSize, const Size& dimensions,
                     int hAlignment, int vAlignment) {
    auto* t = new XText();
    if (t->init(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) return made(t);
    delete t;
    return nullptr;
}

bool XText::init() {
    if (!XWidget::init()) return false;
    _label = Label::create();
    if (!_label) return false;
    addChild(_label);
    return true;
}

// The font name decides the kind of label: a TTF label is set up step by step, while a system font
// label takes everything at creation. The alignments are cast unchecked, so they must be values of
// the label's enums.
bool XText::init(const std::string& text, const std::string& fontName, int fontSize, const Size& dimensions,
                 int hAlignment, int vAlignment) {
    if (!XWidget::init()) return false;
    if (XCommon::getInstance()->isTtfFont(fontName)) {
        _systemFont = false;
        _label = Label::create();
        if (_label) {
            _label->setDimensions(truncated(dimensions.width), truncated(dimensions.height));
            _label->setHorizontalAlignment(static_cast<TextHAlignment>(hAlignment));
            _label->setVerticalAlignment(static_cast<TextVAlignment>(vAlignment));
            _label->setString(text);
            _label->setTTFConfig(TTFConfig(fontName.c_str(), static_cast<float>(fontSize)));
        }
    } else {
        _systemFont = true;
        _label = Label::createWithSystemFont(text, fontName, static_cast<float>(fontSize), dimensions,
                                             static_cast<TextHAlignment>(hAlignment),
                                             static_cast<TextVAlignment>(vAlignment));
    }
    // Covers a failed creation on both paths before the label is used as a child.
    if (!_label) return false;
    addChild(_label);
    _fontSize = fontSize;
    _contentDirty = true;
    return true;
}

const Size& XText::getContentSize() const {
    // The size is part of what a reader asks for, so the refresh is not a
    // visible change of state.
    if (_contentDirty) const_cast<XText*>(this)->updateContent();
    return _contentSize;
}

void XText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Must come before the children are drawn, so that the label's place and the underline match
    // the current text in this frame.
    if (_contentDirty) updateContent();
    Node::visit(renderer, parentTransform, parentFlags);
}

void XText::setColor(const Color3B& color) { _label->setColor(color); }

void XText::setString(const std::string& text) {
    _label->setString(text);
    _contentDirty = true;
}

const std::string& XText::getString() const { return _label->getString(); }

// May switch between a TTF and a system font. The TTF path edits a copy of the label's current
// config, so its other settings carry over.
void XText::setFontName(const std::string& name) {
    if (XCommon::getInstance()->isTtfFont(name)) {
        _systemFont = false;
        TTFConfig config = _label->getTTFConfig();
        config.fontFilePath = name;
        // After a plain create no size was ever given: keep the label's own
        // rather than asking for glyphs of size 0, which draw nothing.
        config.fontSize = _fontSize > 0 ? static_cast<float>(_fontSize) : _label->getSystemFontSize();
        _label->setTTFConfig(config);
    } else {
        _systemFont = true;
        _label->setSystemFontName(name);
    }
    _contentDirty = true;
}

const std::string& XText::getFontName() const {
    // The name is read from the font source last chosen by init or setFontName.
    return _systemFont ? _label->getSystemFontName() : _label->getTTFConfig().fontFilePath;
}

// The size is also kept in _fontSize, which the underline's position and a later switch to a TTF
// font use.
void XText::setFontSize(int size) {
    _fontSize = size;
    if (_systemFont) {
        _label->setSystemFontSize(static_cast<float>(size));
    } else {
        TTFConfig config = _label->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _label->setTTFConfig(config);
    }
    _contentDirty = true;
}

void XText::setDimensions(const Size& dimensions) {
    // Whole units only: a width of 120.8 becomes 120, and a negative one becomes 0.
    _label->setDimensions(truncated(dimensions.width), truncated(dimensions.height));
}

const Size& XText::getDimensions() const { return _label->getDimensions(); }

void XText::setHorizontalAlignment(int alignment) {
    _label->setHorizontalAlignment(static_cast<TextHAlignment>(alignment));
}

int XText::getHorizontalAlignment() const { return static_cast<int>(_label->getHorizontalAlignment()); }

void XText::setVerticalAlignment(int alignment) { _label->setVerticalAlignment(static_cast<TextVAlignment>(alignment)); }

int XText::getVerticalAlignment() const { return static_cast<int>(_label->getVerticalAlignment()); }

void XText::setTextColor(const Color4B& color) { _label->setTextColor(color); }

const Color4B& XText::getTextColor() const { return _label->getTextColor(); }

void XText::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    _label->enableShadow(color, offset, blurRadius);
    _contentDirty = true;
}

void XText::enableOutline(const Color4B& color, int outlineSize) {
    _label->enableOutline(color, outlineSize);
    _contentDirty = true;
}

void XText::enableGlow(const Color4B& color) {
    _label->enableGlow(color);
    _contentDirty = true;
}

void XText::disableEffect() {
    _label->disableEffect();
    _contentDirty = true;
}

void XText::setUnderLine(bool underLine) {
    _underLine = underLine;
    _contentDirty = true;
}

void XText::updateContent() {
    // Cleared first, so that a getContentSize call made during the refresh returns at once instead
    // of starting another one.
    _contentDirty = false;
    // With _ignoreSize set, the widget keeps its own size whatever the text measures; the
    // underline is still refreshed.
    if (!_ignoreSize) {
        const Size& size = _label->getContentSize();
        // A text changed for one of the same size (a counter, a timer)
        // leaves the widget and the label's place as they are; setting them
        // again would only make the widget's transform be computed anew.
        if (!size.equals(_contentSize) || _label->getPosition() != Vec2(size.width / 2, size.height / 2))
            setContentSize(size);
    }
    if (_underLine) {
        // The node is made on first use and kept. Its z-order of -1 puts it behind the label.
        if (!_underLineNode) {
            _underLineNode = DrawNode::create();
            addChild(_underLineNode, -1);
        }
        // A DrawNode adds each segment to those it already has, so the old line has to go first.
        _underLineNode->clear();
        const Size& labelSize = _label->getContentSize();
        float y = 0;
        // Finds the height of the line from the label's bottom edge. For a label 60 high with font
        // size 20, top alignment gives 40, centre gives 20 and bottom gives 0.
        switch (_label->getVerticalAlignment()) {
            case TextVAlignment::TOP: y = labelSize.height - _fontSize; break;
            case TextVAlignment::CENTER: y = (labelSize.height - _fontSize) / 2; break;
            case TextVAlignment::BOTTOM: break;
        }
        const Color3B& c = _label->getColor();
        // The line spans the label's full width, not just the glyphs. Colour bytes are scaled to
        // 0..1, so 255 becomes 1, and the line is opaque.
        _underLineNode->drawSegment(Vec2(0, y), Vec2(labelSize.width, y), 1,
                                    Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, 1));
    } else if (_underLineNode) {
        // Turning the underline off only empties the node, which stays ready for reuse.
        _underLineNode->clear();
    }
}

// Keeps the label centred in the widget. updateContent compares against this same point when it
// decides whether the size must be set again.
void XText::onSizeChanged() {
    const Size& size = _contentSize;
    _label->setPosition(size.width / 2, size.height / 2);
}

// Mirrors the label rather than the widget, so the widget's own scale is untouched. The label's x
// scale is overwritten with 1 or -1.
void XText::updateFlippedX() { _label->setScaleX(isFlippedX() ? -1.f : 1.f); }

void XText::updateFlippedY() { _label->setScaleY(isFlippedY() ? -1.f : 1.f); }

}  // namespace xui
}  // namespace cocos2d
