#include "XRichText.h"

#include <algorithm>

#include "2d/CCDrawNode.h"
#include "2d/CCLabel.h"
#include "2d/CCSprite.h"
#include "XCommon.h"
#include "XLayout.h"
#include "XRichElementCustom.h"
#include "XRichElementImage.h"
#include "XRichElementText.h"
#include "base/ccLog.h"
#include "base/ccUTF8.h"

namespace cocos2d {
namespace xui {

namespace {
// The name that marks an underlined run's label.
const char* const kUnderLineName = "_";
// Lines beyond this are never laid out, whatever the limit says.
constexpr int kLineCap = 1000;

// The font units of a character, as XCommon counts its UTF-16 units: 2 for
// a CJK unit, 1 for any other, so 2 for a surrogate pair.
int fontUnits(char32_t c) {
    if (c >= 0x10000) return 2;
    return isCJKUnicode(static_cast<char16_t>(c)) ? 2 : 1;
}

// The bytes of a character in (shortest, the only valid) UTF-8.
size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
}  // namespace

Label* createRichTextLabel(const std::string& text, const XRichTextStyle& style) {
    Label* label = XCommon::getInstance()->isTtfFont(style.fontName)
                       ? Label::createWithTTF(text, style.fontName, style.fontSize, Size::ZERO)
                       : Label::createWithSystemFont(text, style.fontName, style.fontSize, Size::ZERO);
    if (!label) return nullptr;
    label->setTag(style.tag);
    label->setColor(style.color);
    label->setOpacity(style.opacity);
    if (style.underLine) label->setName(kUnderLineName);
    if (style.shadow) label->enableShadow(style.shadowColor, style.shadowOffset, style.shadowBlurRadius);
    if (style.outline) label->enableOutline(style.outlineColor, style.outlineSize);
    if (style.glow) label->enableGlow(style.glowColor);
    return label;
}

XRichText* XRichText::create() {
    auto* r = new XRichText();
    if (r->init()) {
        r->autorelease();
        return r;
    }
    delete r;
    return nullptr;
}

XRichText::~XRichText() = default;

bool XRichText::init() {
    if (!XWidget::init()) return false;
    _innerContainer = XLayout::create();
    if (!_innerContainer) return false;
    _innerContainer->setAnchorPoint(Vec2(0, 0));
    addChild(_innerContainer);
    return true;
}

void XRichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_dirty) {
        _dirty = false;
        refreshView();
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

void XRichText::pushBackElement(XRichElement* element) {
    if (!element) return;
    _elements.pushBack(element);
    _dirty = true;
}

void XRichText::insertElement(XRichElement* element, int index) {
    if (!element) return;
    if (index < 0 || static_cast<size_t>(index) > _elements.size()) {
        log("XRichText::insertElement index %d out of range (%zu elements)", index, _elements.size());
        return;
    }
    _elements.insert(index, element);
    _dirty = true;
}

void XRichText::pushBackImage(const std::string& filePath, uint8_t texType) {
    pushBackElement(XRichElementImage::create(filePath, texType));
}

void XRichText::removeElement(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _elements.size()) {
        log("XRichText::removeElement index %d out of range (%zu elements)", index, _elements.size());
        return;
    }
    _elements.erase(index);
    _dirty = true;
}

void XRichText::removeElement(XRichElement* element) {
    _elements.eraseObject(element);
    _dirty = true;
}

void XRichText::removeAllElements() {
    _elements.clear();
    _dirty = true;
}

void XRichText::setMaxLine(uint16_t maxLine) {
    if (maxLine == _maxLine) return;
    _maxLine = maxLine;
    _dirty = true;
}

void XRichText::setVerticalSpace(float space) {
    if (space == _verticalSpace) return;
    _verticalSpace = space;
    _dirty = true;
}

void XRichText::setIgnoreSize(bool ignore) {
    if (ignore == _ignoreSize) return;
    _ignoreSize = ignore;
    _dirty = true;
}

void XRichText::setHorizontalAlignment(int alignment) {
    if (alignment == _horizontalAlignment) return;
    _horizontalAlignment = alignment;
    applyAlignment();
}

void XRichText::setVerticalAlignment(int alignment) {
    if (alignment == _verticalAlignment) return;
    _verticalAlignment = alignment;
    applyAlignment();
}

const Size& XRichText::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

void XRichText::onSizeChanged() { applyAlignment(); }

void XRichText::applyAlignment() {
    if (!_innerContainer) return;
    const Size& size = _contentSize;
    Vec2 anchor, position;
    switch (_horizontalAlignment) {
        case 0: anchor.x = 0; position.x = 0; break;
        case 1: anchor.x = 0.5f; position.x = size.width / 2; break;
        default: anchor.x = 1; position.x = size.width; break;
    }
    switch (_verticalAlignment) {
        case 0: anchor.y = 1; position.y = size.height; break;
        case 1: anchor.y = 0.5f; position.y = size.height / 2; break;
        default: anchor.y = 0; position.y = 0; break;
    }
    _innerContainer->setAnchorPoint(anchor);
    _innerContainer->setPosition(position);
}

void XRichText::refreshView() {
    _innerContainer->removeAllChildrenExInner(true);
    if (_ignoreSize || _contentSize.equals(Size::ZERO)) {
        formatIgnoreSize();
    } else {
        format();
    }
    applyAlignment();
}

bool XRichText::openLine() {
    ++_lineCount;
    if (_lineCount > _maxLine || _lineCount >= kLineCap) {
        _contentClipped = true;
        return false;
    }
    if (!_lines.empty() && _lines.back().empty()) {
        // An empty line keeps the height of the text around it.
        Label* placeholder = Label::createWithSystemFont(" ", "Arial", _lastFontSize, Size::ZERO);
        if (placeholder) _lines.back().pushBack(placeholder);
    }
    _freeWidth = _contentSize.width;
    _lines.emplace_back();
    return true;
}

void XRichText::appendToLine(Node* node) { _lines.back().pushBack(node); }

void XRichText::placeRenderer(Node* node) {
    if (!node) return;
    const float w = node->getContentSize().width;
    if (_freeWidth - w < 0 && _freeWidth < _contentSize.width && !openLine()) return;
    appendToLine(node);
    _freeWidth -= w;
}

void XRichText::format() {
    _contentClipped = false;
    _lineCount = 0;
    _lines.clear();
    if (!openLine()) {
        _lines.clear();
        return;
    }
    for (XRichElement* element : _elements) {
        if (_lineCount > _maxLine || _contentClipped) break;
        switch (static_cast<XRichElementType>(element->getType())) {
            case XRichElementType::TEXT: {
                auto* text = static_cast<XRichElementText*>(element);
                wrapTextRun(text->getText(), text->getStyle());
                break;
            }
            case XRichElementType::IMAGE: {
                auto* image = static_cast<XRichElementImage*>(element);
                Sprite* sprite = XCommon::createSprite(image->getFilePath(), image->getTexType() != 0);
                if (!sprite) {
                    log("XRichText::format() error elmtImage->m_filePath:%s", image->getFilePath().c_str());
                    break;
                }
                sprite->setTag(image->getTag());
                placeRenderer(sprite);
                break;
            }
            case XRichElementType::CUSTOM:
                placeRenderer(static_cast<XRichElementCustom*>(element)->getCustomNode());
                break;
            case XRichElementType::BASE: break;
        }
    }
    stackLines();
    _measurer = nullptr;
}

void XRichText::wrapTextRun(const std::string& text, const XRichTextStyle& style) {
    const size_t feed = text.find('\n');
    if (feed == std::string::npos) {
        wrapTextSegment(text, style);
        return;
    }
    if (feed > 0) wrapTextSegment(text.substr(0, feed), style);
    _lastFontSize = style.fontSize;
    if (!openLine()) return;
    if (feed + 1 < text.size()) wrapTextRun(text.substr(feed + 1), style);
}

void XRichText::wrapTextSegment(const std::string& text, const XRichTextStyle& style) {
    // The run is decoded once; each pass measures, counts and cuts the rest
    // of it by code point indices, as the string functions of XCommon do on
    // the rest's bytes (a surrogate pair counts as two units and is never
    // cut), and only the kept pieces become strings again.
    std::u32string& codes = _runCodes;
    std::vector<int>& unitsBefore = _runUnitsBefore;  // font units of the code points before each one
    if (!utf8ToCodePoints(text, codes)) {
        // Text that is not UTF-8 measures 0 wide and so stays whole.
        _lastFontSize = style.fontSize;
        if (!measurerFor(style)) return;
        if (Label* label = createRichTextLabel(text, style)) appendToLine(label);
        return;
    }
    const size_t count = codes.size();
    unitsBefore.resize(count + 1);
    unitsBefore[0] = 0;
    for (size_t i = 0; i < count; ++i) unitsBefore[i + 1] = unitsBefore[i] + fontUnits(codes[i]);
    size_t from = 0, fromByte = 0;  // the rest: code points [from, count), bytes [fromByte, text.size())
    // Each pass fills the open line with a head of the run and opens the
    // next; a loop rather than recursion keeps a long paragraph off the stack.
    while (true) {
        _lastFontSize = style.fontSize;
        // The width the label of the rest would have, told by a label of the
        // style kept for measuring: a label is made only for a piece kept,
        // and no text is laid out only to be measured.
        Label* measurer = measurerFor(style);
        if (!measurer) return;
        const float w = measurer->getContentWidthFor(codes.data() + from, count - from);
        if (_freeWidth - w >= 0 || w <= 0) {
            if (Label* label = createRichTextLabel(from == 0 ? text : text.substr(fromByte), style)) {
                _freeWidth -= w;
                appendToLine(label);
            }
            return;
        }
        const int units = unitsBefore[count] - unitsBefore[from];
        const int k = static_cast<int>(units * (_freeWidth / w));
        const bool emptyLine = _lines.back().empty();
        size_t head = 0, headBytes = 0;  // code points and bytes of the head
        if (k > 0) {
            // Greedy by units, as utf8TruncateByFontCount: a character is
            // kept while its units fit the budget (a pair needs both).
            const unsigned int budget = static_cast<unsigned int>(k);
            while (from + head < count &&
                   static_cast<unsigned int>(unitsBefore[from + head + 1] - unitsBefore[from]) <= budget) {
                headBytes += utf8Length(codes[from + head]);
                ++head;
            }
        }
        // An empty line always takes something, also when the estimate is
        // narrower than the run's first character.
        if (head == 0 && emptyLine) {
            head = 1;
            headBytes = utf8Length(codes[from]);
        }
        if (head > 0) {
            if (Label* headLabel = createRichTextLabel(text.substr(fromByte, headBytes), style))
                appendToLine(headLabel);
        }
        if (!openLine()) return;
        if (from + head >= count) return;
        from += head;
        fromByte += headBytes;
    }
}

Label* XRichText::measurerFor(const XRichTextStyle& style) {
    const int border = style.glow ? -1 : style.outline ? style.outlineSize : 0;
    if (_measurer && style.fontSize == _measuredSize && border == _measuredBorder && style.fontName == _measuredFont)
        return _measurer;
    XRichTextStyle plain;  // only the font, its size and its border make a label wider
    plain.fontName = style.fontName;
    plain.fontSize = style.fontSize;
    plain.outline = style.outline;
    plain.outlineSize = style.outlineSize;
    plain.glow = style.glow;
    _measurer = createRichTextLabel(std::string(), plain);
    _measuredFont = style.fontName;
    _measuredSize = style.fontSize;
    _measuredBorder = border;
    return _measurer;
}

void XRichText::addRenderer(Node* renderer, float x, float y, DrawNode*& underLines) {
    const Size size = renderer->getContentSize();
    renderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    renderer->setPosition(x + size.width / 2, y + size.height / 2);
    _innerContainer->addChild(renderer, renderer->getLocalZOrder(), renderer->getTag());
    if (renderer->getName() != kUnderLineName) return;
    if (!underLines) {
        underLines = DrawNode::create();
        _innerContainer->addChild(underLines, -1);
    }
    const Color3B& c = renderer->getColor();
    underLines->drawSegment(Vec2(x, y), Vec2(x + size.width, y), 1, Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, 1));
}

void XRichText::stackLines() {
    float blockHeight = 0;
    std::vector<float> heights;
    heights.reserve(_lines.size());
    for (const auto& line : _lines) {
        float h = 0;
        for (Node* n : line) h = std::max(h, n->getContentSize().height);
        heights.push_back(h);
        blockHeight += h + _verticalSpace;
    }
    if (!_lines.empty()) blockHeight -= _verticalSpace;

    DrawNode* underLines = nullptr;
    float blockWidth = 0;
    float y = blockHeight;
    for (size_t i = 0; i < _lines.size(); ++i) {
        y -= heights[i];
        float x = 0;
        for (Node* n : _lines[i]) {
            addRenderer(n, x, y, underLines);
            x += n->getContentSize().width;
        }
        blockWidth = std::max(blockWidth, x);
        y -= _verticalSpace;
    }
    _lines.clear();
    _innerContainer->setContentSize(Size(blockWidth, blockHeight));
}

void XRichText::formatIgnoreSize() {
    float x = 0, blockHeight = 0;
    DrawNode* underLines = nullptr;
    for (XRichElement* element : _elements) {
        Node* renderer = nullptr;
        switch (static_cast<XRichElementType>(element->getType())) {
            case XRichElementType::TEXT: {
                auto* text = static_cast<XRichElementText*>(element);
                renderer = createRichTextLabel(text->getText(), text->getStyle());
                break;
            }
            case XRichElementType::IMAGE: {
                auto* image = static_cast<XRichElementImage*>(element);
                Sprite* sprite = XCommon::createSprite(image->getFilePath(), image->getTexType() != 0);
                if (!sprite) {
                    log("XRichText::formatIgnoreSize() error elmtImage->m_filePath:%s",
                        image->getFilePath().c_str());
                    break;
                }
                sprite->setTag(image->getTag());
                renderer = sprite;
                break;
            }
            case XRichElementType::CUSTOM:
                renderer = static_cast<XRichElementCustom*>(element)->getCustomNode();
                break;
            case XRichElementType::BASE: break;
        }
        if (!renderer) continue;
        const Size size = renderer->getContentSize();
        addRenderer(renderer, x, 0, underLines);
        x += size.width;
        blockHeight = std::max(blockHeight, size.height);
    }
    _innerContainer->setContentSize(Size(x, blockHeight));
}

}  // namespace xui
}  // namespace cocos2d
