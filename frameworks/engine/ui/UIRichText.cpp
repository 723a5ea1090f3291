/*
 * Lays out a list of text, image and custom-node elements as labels, sprites and nodes, on one
 * line or wrapped to the custom width. Edits only set formatDirty; the next visit calls
 * formatText, which rebuilds everything. That fills the lines from left to right, using
 * leftSpaceWidth as the room left on the last one, and arrangeLines then positions the nodes and
 * moves them into renderersContainer. Text is wrapped by estimated width: glyph units times an
 * average glyph width per font.
 */
#include "ui/UIRichText.h"

#include <algorithm>

#include "2d/CCLabel.h"
#include "2d/CCSprite.h"
#include "base/ccUTF8.h"
#include "platform/CCFileUtils.h"

namespace cocos2d {
namespace ui {

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    auto* e = new RichElementText();
    e->init(tag, color, opacity);
    e->_text = text;
    e->_fontName = fontName;
    e->_fontSize = fontSize;
    e->autorelease();
    return e;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    auto* e = new RichElementImage();
    e->init(tag, color, opacity);
    e->_filePath = filePath;
    e->autorelease();
    return e;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    auto* e = new RichElementCustomNode();
    e->init(tag, color, opacity);
    e->_customNode = customNode;
    // This reference, released in the destructor, keeps the node alive when formatText empties the
    // container before a new layout.
    if (customNode) customNode->retain();
    e->autorelease();
    return e;
}

RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) _customNode->release();
}

RichText* RichText::create() {
    auto* r = new RichText();
    if (r->init()) {
        r->autorelease();
        return r;
    }
    delete r;
    return nullptr;
}

RichText::RichText() = default;

RichText::~RichText() { clearLines(); }

bool RichText::init() { return Widget::init(); }

void RichText::initRenderer() {
    renderersContainer = Widget::create();
    renderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(renderersContainer, 0, -1);
}

void RichText::insertElement(RichElement* element, int index) {
    elements.insert(index, element);
    // The layout is not redone here, so several edits before the next visit cost one rebuild.
    formatDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    elements.pushBack(element);
    formatDirty = true;
}

void RichText::removeElement(int index) {
    elements.erase(index);
    formatDirty = true;
}

void RichText::removeElement(RichElement* element) {
    elements.eraseObject(element);
    formatDirty = true;
}

void RichText::enableOutline(const Color4B& color, int size) {
    outlineColor = color;
    outlineSize = size;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    // Compared before the base call, which is given the new value; a changed mode needs a new
    // layout.
    if (_ignoreSize != ignore) formatDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

void RichText::setAnchorPoint(const Vec2& point) { Node::setAnchorPoint(point); }

void RichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A disabled rich text is neither laid out nor drawn; pending edits wait until it is enabled.
    if (!_enabled) return;
    // Comes before the base visit, so that new nodes are drawn in the same frame.
    formatText();
    Widget::visit(renderer, parentTransform, parentFlags);
}

// Estimates width in units: 2 for a character in the table, 1 for others. Each half of a surrogate
// pair lies outside the ranges and counts 1, so a pair counts 2.
int RichText::glyphWidthUnits(char16_t c) {
    struct Range {
        char16_t lo, hi;
    };
    static const Range wide[] = {
        {0x4E00, 0x9FBF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x30FF}, {0x3100, 0x31BF}, {0xAC00, 0xD7AF},
        {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0x31C0, 0x4DFF}, {0xFF01, 0xFF1F}, {0x201C, 0x201D},
        {0x2026, 0x2026}, {0x2116, 0x2116}, {0x3002, 0x3002},
    };
    for (const Range& r : wide)
        if (c >= r.lo && c <= r.hi) return 2;
    return 1;
}

float RichText::measureTextUnits(const std::u16string& s) {
    float units = 0;
    for (char16_t c : s) units += static_cast<float>(glyphWidthUnits(c));
    return units;
}

// Returns how many leading UTF-16 units of s fit into the given fraction of its estimated width.
// Two wide characters measure 4; a fraction of 0.75 gives a budget of 3, the first takes 2, the
// second does not fit in the 1 left, and the result is 1.
size_t RichText::findCutIndex(const std::u16string& s, float fraction) {
    if (fraction <= 0) return 0;
    if (fraction >= 1) return s.size();
    // The conversion cuts off decimals, so 0.1 is added to keep a product such as 2.9999 from
    // dropping to 2.
    unsigned int budget = static_cast<unsigned int>(measureTextUnits(s) * fraction + 0.1f);
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned int w = static_cast<unsigned int>(glyphWidthUnits(s[i]));
        if (w > budget) return i;
        budget -= w;
    }
    return s.size();
}

Label* RichText::createTextLabel(const std::string& text, const std::string& fontName, float fontSize) {
    // A font name that is an existing file is loaded as a TTF font, and other names go to the
    // system font. The result can be null, so callers test it.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        Label* label = Label::create();
        if (!label->setTTFConfig(TTFConfig(fontName.c_str(), fontSize, GlyphCollection::DYNAMIC, nullptr, false, 0)))
            return nullptr;
        label->setString(text);
        return label;
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

float RichText::averageGlyphWidth(const std::string& fontName, float fontSize) {
    // Measured once per font name and integer size for the whole process.
    static std::map<std::string, std::map<int, float>> averageGlyphWidthCache;
    // Sizes 14.0 and 14.5 share the key 14, and whichever is measured first serves both.
    const int size = static_cast<int>(fontSize);
    auto& bySize = averageGlyphWidthCache[fontName];
    auto it = bySize.find(size);
    if (it != bySize.end()) return it->second;
    Label* sample = createTextLabel(fontName == "tahoma" ? "abcde" : "aBcDe", fontName, fontSize);
    // A failed sample is not cached, so the next call tries again; layoutTextElement skips the
    // element on 0.
    if (!sample) return 0;
    // The sample has five letters, so a label 35 wide gives an average of 7.
    const float avg = sample->getContentSize().width / 5;
    bySize[size] = avg;
    return avg;
}

void RichText::startNewLine() {
    leftSpaceWidth = _customSize.width;
    lines.push_back(new Vector<Node*>());
    ++lineCount;
}

void RichText::addRendererToLine(Node* node) {
    if (!lines.empty()) lines.back()->pushBack(node);
}

void RichText::clearLines() {
    // Deleting a line drops its references to its nodes; nodes already added to the container live
    // on through it.
    for (Vector<Node*>* line : lines) delete line;
    lines.clear();
}

void RichText::formatText() {
    // A rich text made without init has no container to lay out into.
    if (!formatDirty || !renderersContainer) return;
    lineCount = 0;
    renderersContainer->removeAllChildren();
    clearLines();
    // Opens the first line, as addRendererToLine drops a node when there is no line.
    startNewLine();
    if (_ignoreSize) {
        // One renderer per element, all on one line; the line limit does not apply.
        for (RichElement* e : elements.raw()) {
            Node* renderer = nullptr;
            switch (e->getType()) {
            case RichElement::Type::TEXT: {
                auto* t = static_cast<RichElementText*>(e);
                renderer = createTextLabel(t->getText(), t->getFontName(), t->getFontSize());
                break;
            }
            case RichElement::Type::IMAGE:
                renderer = Sprite::create(static_cast<RichElementImage*>(e)->getFilePath());
                break;
            case RichElement::Type::CUSTOM:
                renderer = static_cast<RichElementCustomNode*>(e)->getCustomNode();
                break;
            }
            // An element that gives no renderer is left out.
            if (!renderer) continue;
            renderer->setColor(e->getColor());
            renderer->setOpacity(e->getOpacity());
            addRendererToLine(renderer);
        }
    } else {
        for (RichElement* e : elements.raw()) {
            if (linesExhausted()) break;
            switch (e->getType()) {
            case RichElement::Type::TEXT: {
                auto* t = static_cast<RichElementText*>(e);
                layoutTextElement(t->getText(), t->getFontName(), t->getFontSize(), t->getColor(), t->getOpacity());
                break;
            }
            case RichElement::Type::IMAGE:
                layoutImageElement(static_cast<RichElementImage*>(e)->getFilePath(), e->getColor(), e->getOpacity());
                break;
            case RichElement::Type::CUSTOM:
                layoutCustomElement(static_cast<RichElementCustomNode*>(e)->getCustomNode());
                break;
            }
        }
    }
    arrangeLines();
    formatDirty = false;
}

void RichText::layoutTextElement(const std::string& text, const std::string& fontName, float fontSize,
                                 const Color3B& color, uint8_t opacity) {
    const float avg = averageGlyphWidth(fontName, fontSize);
    // With no usable width the steps below could not work out a cut.
    if (avg <= 0) return;
    std::u16string rest;
    StringUtils::UTF8ToUTF16(text, rest);
    size_t placed = 0;  // units of this element on the current line
    // Each pass places one piece on one line. The bound ends the loop after 256 passes, and text
    // still left then is not placed.
    for (int pass = 0; pass < 256 && !rest.empty(); ++pass) {
        if (leftSpaceWidth <= 0) {
            startNewLine();
            if (linesExhausted()) return;
            placed = 0;
            // A fresh line without room means the custom width is not positive, so no further line
            // would help.
            if (leftSpaceWidth <= 0) return;
        }
        const size_t nl = rest.find(u'\n');
        std::u16string piece = nl == std::u16string::npos ? rest : rest.substr(0, nl);
        if (!piece.empty()) {
            const float w = measureTextUnits(piece) * avg;
            leftSpaceWidth -= w;
            // The overflow gives the fraction that fits. With 100 left, an average of 10 and 25
            // narrow letters, w is 250 and leftSpaceWidth becomes -150; 1 - 150/250 is 0.4, so 10
            // letters stay. The negative rest makes the next pass open a new line, and the lines
            // end up with 10, 10 and 5 letters.
            if (leftSpaceWidth < 0 && w > 0) {
                // A cut never parts a surrogate pair: one that falls inside
                // moves back before it, and the first cut of a line that
                // must take something takes the whole pair.
                size_t cut = StringUtils::cutBeforePair(piece, findCutIndex(piece, 1 - (-leftSpaceWidth / w)));
                // Taking at least one character guarantees progress when the line is narrower than
                // a single glyph.
                if (cut == 0 && placed == 0) cut = StringUtils::cutAfterPair(piece, 1);
                if (cut > 0 && cut < piece.size()) piece = rest.substr(0, cut);
            }
        }
        if (!piece.empty()) {
            std::string utf8;
            StringUtils::UTF16ToUTF8(piece, utf8);
            if (Label* label = createTextLabel(utf8, fontName, fontSize)) {
                label->setColor(color);
                label->setOpacity(opacity);
                addRendererToLine(label);
            }
            placed += piece.size();
            rest.erase(0, piece.size());
        }
        if (nl != std::u16string::npos) {
            // The line break is consumed only once all text before it is placed. In "ab\ncd" nl is
            // 2, and it goes after the piece "ab"; had the piece been cut shorter, it would stay
            // for a later pass.
            if (piece.size() == nl) rest.erase(0, 1);
            // When the line is already full, the next pass opens the new one; doing it here too
            // would break twice.
            if (leftSpaceWidth > 0) {
                startNewLine();
                if (linesExhausted()) return;
                placed = 0;
            }
        }
    }
}

void RichText::layoutImageElement(const std::string& filePath, const Color3B&, uint8_t) {
    layoutCustomElement(Sprite::create(filePath));
}

void RichText::layoutCustomElement(Node* node) {
    // An image that did not load gives nothing to place.
    if (!node) return;
    leftSpaceWidth -= node->getContentSize().width;
    // A node that fits exactly leaves 0 and stays on this line. With 30 left, a node 50 wide goes
    // to a new line, where its width is taken off again from the full width.
    if (leftSpaceWidth < 0) {
        startNewLine();
        if (linesExhausted()) return;
        addRendererToLine(node);
        leftSpaceWidth -= node->getContentSize().width;
    } else {
        addRendererToLine(node);
    }
}

void RichText::arrangeLines() {
    if (_ignoreSize) {
        float x = 0, height = 0;
        if (!lines.empty()) {
            // In this mode formatText puts all nodes on the first line, so only that one is read.
            for (Node* n : lines.front()->raw()) {
                n->setAnchorPoint(Vec2::ZERO);
                n->setPosition(Vec2(x, 0));
                renderersContainer->addChild(n, 1);
                x += n->getContentSize().width;
                height = std::max(height, n->getContentSize().height);
            }
        }
        textSize = Size(x, height);
        renderersContainer->setContentSize(textSize);
    } else {
        std::vector<float> heights;
        float maxWidth = 0, totalHeight = 0;
        // Heights are collected first, because a line's position depends on its tallest node.
        for (Vector<Node*>* line : lines) {
            float w = 0, h = 0;
            for (Node* n : line->raw()) {
                w += n->getContentSize().width;
                h = std::max(h, n->getContentSize().height);
            }
            heights.push_back(h);
            maxWidth = std::max(maxWidth, w);
            totalHeight += h;
        }
        textSize = Size(maxWidth, totalHeight);
        float y = _customSize.height;
        for (size_t i = 0; i < lines.size(); ++i) {
            y -= heights[i] + verticalSpace;
            float x = 0;
            for (Node* n : lines[i]->raw()) {
                n->setAnchorPoint(Vec2::ZERO);
                n->setPosition(Vec2(x, y));
                renderersContainer->addChild(n, 1);
                x += n->getContentSize().width;
            }
        }
        renderersContainer->setContentSize(_customSize);
    }
    // The container now holds the nodes, so the lines can let go of them.
    clearLines();
    updateContentSize(_ignoreSize ? textSize : _customSize);
    // Uses _contentSize, so it has to follow updateContentSize; the container's middle anchor then
    // centres it in the widget.
    renderersContainer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

}  // namespace ui
}  // namespace cocos2d
