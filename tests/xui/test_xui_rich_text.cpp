// Rich text: the wrapped layout (line limit, placeholders, bottom-aligned
// renderers, vertical space, cuts, CJK), the single-line mode, alignment and
// underlines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "2d/CCDrawNode.h"
#include "2d/CCLabel.h"
#include "base/CCDirector.h"
#include "base/ccUTF8.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "XuiPictures.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "ui/xui/XCommon.h"
#include "ui/xui/XLayout.h"
#include "ui/xui/XRichElementCustom.h"
#include "ui/xui/XRichElementImage.h"
#include "ui/xui/XRichElementText.h"
#include "ui/xui/XRichText.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kWqy = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

class XuiRichText : public xuitest::PictureScene {
protected:
    XRichText* rich(float w, float h) {
        XRichText* r = XRichText::create();
        r->setContentSize(Size(w, h));
        return r;
    }
    static XRichElementText* run(const std::string& text, float size = 20) {
        return XRichElementText::create(text, kDejaVu, size, Color3B(255, 255, 255), 255);
    }
    static float labelWidth(const std::string& text, float size = 20) {
        return Label::createWithTTF(text, kDejaVu, size)->getContentSize().width;
    }
    // The inner container's renderers, without the underline node.
    static std::vector<Node*> renderers(XRichText* r) {
        std::vector<Node*> out;
        for (Node* n : r->getinnerContainer()->getChildren())
            if (!dynamic_cast<DrawNode*>(n)) out.push_back(n);
        return out;
    }
    static std::string textOf(Node* n) {
        auto* l = dynamic_cast<Label*>(n);
        return l ? l->getString() : "<node>";
    }
    static float bottom(Node* n) { return n->getPositionY() - n->getContentSize().height / 2; }
};

TEST_F(XuiRichText, ANoughtSizeUsesOneLineAndTheBlockTakesTheLabelsSize) {
    XRichText* r = XRichText::create();
    r->pushBackElement(run("abc"));
    r->pushBackElement(run("a\nb"));  // line feeds are not read in this mode
    EXPECT_TRUE(r->isDirty());
    r->refreshView();
    const auto nodes = renderers(r);
    ASSERT_EQ(nodes.size(), 2u);
    const Size a = nodes[0]->getContentSize();
    const Size b = nodes[1]->getContentSize();
    EXPECT_EQ(r->getInnerContainerSize(), Size(a.width + b.width, std::max(a.height, b.height)));
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), a.width + b.width / 2);
    EXPECT_EQ(r->getDescription(), "XRichText");
}

TEST_F(XuiRichText, LineFeedsLimitsPlaceholdersAndVerticalSpace) {
    XRichText* r = rich(300, 200);
    r->pushBackElement(run("a\n\nb"));
    r->setVerticalSpace(4);
    r->refreshView();
    auto nodes = renderers(r);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(textOf(nodes[0]), "a");
    EXPECT_EQ(textOf(nodes[1]), " ");  // the empty line's placeholder
    EXPECT_EQ(textOf(nodes[2]), "b");
    EXPECT_GT(nodes[1]->getContentSize().height, 0);
    float sum = 0;
    for (Node* n : nodes) sum += n->getContentSize().height;
    EXPECT_FLOAT_EQ(r->getInnerContainerSize().height, sum + 2 * 4);
    // Top down, each on its line's bottom.
    EXPECT_GT(bottom(nodes[0]), bottom(nodes[1]));
    EXPECT_GT(bottom(nodes[1]), bottom(nodes[2]));
    EXPECT_FLOAT_EQ(bottom(nodes[2]), 0);
    EXPECT_FALSE(r->isClippingContent());

    struct Case {
        uint16_t maxLine;
        std::vector<std::string> shown;
        bool clipped;
    } cases[] = {{2, {"a", "b"}, true}, {3, {"a", "b", "c"}, false}, {0, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLine);
        XRichText* limited = rich(300, 200);
        limited->pushBackElement(run("a\nb\nc"));
        limited->setMaxLine(c.maxLine);
        limited->refreshView();
        std::vector<std::string> shown;
        for (Node* n : renderers(limited)) shown.push_back(textOf(n));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(limited->isClippingContent(), c.clipped);
    }
}

TEST_F(XuiRichText, ARunIsCutByItsAverageUnitWidthAndAWideNodeStandsAlone) {
    const std::string text = "abcdefghijklmnopqrst";  // 20 units
    const float full = labelWidth(text);
    XRichText* r = rich(full / 2, 100);
    r->pushBackElement(run(text));
    r->refreshView();
    auto nodes = renderers(r);
    ASSERT_GE(nodes.size(), 2u);
    // The head is the estimate: half the units, never measured again.
    EXPECT_EQ(textOf(nodes[0]), text.substr(0, 10));
    std::string joined;
    for (Node* n : nodes) joined += textOf(n);
    EXPECT_EQ(joined, text);

    // An empty line takes at least one character, however narrow.
    XRichText* narrow = rich(1, 100);
    narrow->pushBackElement(run("abc"));
    narrow->refreshView();
    std::vector<std::string> pieces;
    for (Node* n : renderers(narrow)) pieces.push_back(textOf(n));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));

    // A node wider than the line goes alone on its own line.
    Node* wide = Node::create();
    wide->setContentSize(Size(500, 30));
    XRichText* mixed = rich(200, 100);
    mixed->pushBackElement(run("x"));
    mixed->pushBackElement(XRichElementCustom::create(wide));
    mixed->pushBackElement(run("y"));
    mixed->refreshView();
    nodes = renderers(mixed);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1], wide);
    EXPECT_FLOAT_EQ(wide->getPositionX(), 250);
    EXPECT_FLOAT_EQ(nodes[2]->getPositionX(), nodes[2]->getContentSize().width / 2);  // a line of its own
    EXPECT_GT(bottom(nodes[0]), bottom(wide));
    EXPECT_GT(bottom(wide), bottom(nodes[2]));
    EXPECT_FLOAT_EQ(mixed->getInnerContainerSize().width, 500);
    // An image and a missing one.
    picture("rich_icon", 16, 16);
    testsupport::LogCapture log;
    XRichText* images = rich(300, 100);
    images->pushBackImage("rich_icon", 1);
    images->pushBackImage("no/such/icon.png", 0);
    images->pushBackElement(run("z"));
    images->refreshView();
    nodes = renderers(images);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->getTag(), 1);
    EXPECT_EQ(nodes[0]->getContentSize(), Size(16, 16));
    EXPECT_NE(log.text().find("XRichText::format() error elmtImage->m_filePath:no/such/icon.png"), std::string::npos);
}

// The label that measured a run too wide for its line is given the rest of
// the run and measures that in the next pass: every label the layout keeps
// is the one a fresh label of its piece and style would be (size, style,
// glyph quads), over wrapped Latin and CJK runs, effects and line feeds.
TEST_F(XuiRichText, EveryKeptLabelIsWhatAFreshLabelOfItsPieceIs) {
    struct Run {
        const char* text;
        float size;
        const char* font;
        int effect;  // 0 none, 1 underline and outline, 2 shadow
    };
    const Run runs[] = {
        {"The quick brown fox jumps over the lazy dog and runs on over many lines of the block", 20, kDejaVu, 0},
        {"\xe6\xb1\x89\xe5\xad\x97\xe6\xb1\x89\xe5\xad\x97\xe6\xb1\x89\xe5\xad\x97\xe6\xb1\x89\xe5"
         "\xad\x97\xe6\xb1\x89\xe5\xad\x97",
         24, kWqy, 0},
        {"Outlined and underlined words that wrap\nafter a line feed too", 18, kDejaVu, 1},
        {"Shadowed AVATAR Toyota WAVY text wraps", 22, "DejaVu Sans", 2},
    };
    XRichText* r = rich(90, 400);
    std::vector<XRichElementText*> elements;
    for (const Run& run : runs) {
        XRichElementText* e = XRichElementText::create(run.text, run.font, run.size, Color3B(200, 100, 50), 180);
        if (run.effect == 1) {
            e->setUnderLine(true);
            e->enableOutline(Color4B(255, 0, 0, 255), 2);
        }
        if (run.effect == 2) e->enableShadow(Color4B(0, 0, 255, 255), Size(2, -2), 0);
        r->pushBackElement(e);
        elements.push_back(e);
    }
    r->refreshView();
    const std::vector<Node*> kept = renderers(r);
    ASSERT_GT(kept.size(), 12u);  // every run took several lines
    auto quadsOf = [](Node* n) {
        std::vector<V3F_C4B_T2F_Quad> out;
        for (const GLRecord& e : testsupport::drawFrame(Director::getInstance()->getOpenGLView(), n))
            if (e.type == GLRecord::Type::Command) out.insert(out.end(), e.quads.begin(), e.quads.end());
        return out;
    };
    size_t element = 0;
    std::vector<std::string> joined(std::size(runs));
    for (Node* n : kept) {
        auto* label = dynamic_cast<Label*>(n);
        ASSERT_NE(label, nullptr);
        // The pieces come in element order: find this piece's run.
        while (element < std::size(runs) &&
               std::string(runs[element].text).find(label->getString()) == std::string::npos)
            ++element;
        ASSERT_LT(element, std::size(runs)) << label->getString();
        SCOPED_TRACE(label->getString());
        Label* fresh = createRichTextLabel(label->getString(), elements[element]->getStyle());
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(label->getContentSize(), fresh->getContentSize());
        EXPECT_EQ(label->getTag(), fresh->getTag());
        EXPECT_EQ(label->getName(), fresh->getName());
        EXPECT_EQ(label->getColor(), fresh->getColor());
        EXPECT_EQ(label->getOpacity(), fresh->getOpacity());
        EXPECT_EQ(label->getLabelEffectType(), fresh->getLabelEffectType());
        EXPECT_EQ(label->isShadowEnabled(), fresh->isShadowEnabled());
        // Drawn alone at the same place, the same quads.
        fresh->setAnchorPoint(label->getAnchorPoint());
        const Vec2 at = label->getPosition();
        Node* parent = label->getParent();
        label->retain();
        label->removeFromParent();
        label->setPosition(Vec2::ZERO);
        const auto a = quadsOf(label), b = quadsOf(fresh);
        label->setPosition(at);
        parent->addChild(label);
        label->release();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(0, memcmp(a.data(), b.data(), a.size() * sizeof(a[0])));
        joined[element] += label->getString();
    }
    // The pieces of each run, joined, are the run without its line feeds.
    for (size_t i = 0; i < std::size(runs); ++i) {
        std::string text = runs[i].text;
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        EXPECT_EQ(joined[i], text);
    }
}

// Every cut of a run keeps a surrogate pair whole, whatever the width: the
// labels made, joined, are the run, and each holds valid UTF-8 (a lone
// surrogate would leave a label empty). From about 38 points the estimate of
// the first cut is 3 of the run's 6 units, between the pair's halves: it
// moves back to "ab". Narrower lines start with the forced one-unit cut.
TEST_F(XuiRichText, ACutNeverSeparatesASurrogatePair) {
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const std::string text = "ab" + smile + "cd";
    auto element = [](const std::string& t) {
        return XRichElementText::create(t, "DejaVu Sans", 20, Color3B(255, 255, 255), 255);
    };
    const float full = Label::createWithSystemFont(text, "DejaVu Sans", 20)->getContentSize().width;
    int insidePair = 0;
    for (int width = 1; width <= 48; ++width) {
        SCOPED_TRACE(width);
        XRichText* r = rich(static_cast<float>(width), 200);
        r->pushBackElement(element(text));
        r->refreshView();
        std::vector<std::string> pieces;
        std::string joined;
        for (Node* n : renderers(r)) {
            pieces.push_back(textOf(n));
            std::u16string units;
            EXPECT_FALSE(pieces.back().empty());
            EXPECT_TRUE(StringUtils::UTF8ToUTF16(pieces.back(), units));
            joined += pieces.back();
        }
        EXPECT_EQ(joined, text);
        // The estimate of the first cut, in units.
        const int k = static_cast<int>(6 * (width / full));
        if (k == 3) {
            ++insidePair;
            EXPECT_EQ(pieces.front(), "ab");
        }
    }
    EXPECT_GT(insidePair, 0);
    // The forced first piece of an empty line takes the whole pair.
    XRichText* narrow = rich(1, 200);
    narrow->pushBackElement(element(smile + "a"));
    narrow->refreshView();
    std::vector<std::string> pieces;
    for (Node* n : renderers(narrow)) pieces.push_back(textOf(n));
    EXPECT_EQ(pieces, (std::vector<std::string>{smile, "a"}));
}

// The rich text cuts a run by code point indices, decoded once. Its pieces,
// and the line each stands on, are those of the cut on the rest's bytes by
// XCommon's string functions (measured, counted and truncated anew each
// pass), over Latin, CJK, surrogate pairs, text that is not UTF-8 and the
// empty text, in a TTF file and a system font, on lines that start empty, a
// little used, or overfull.
TEST_F(XuiRichText, CutsByCodePointIndicesAreTheCutsOfTheStringFunctions) {
    using Piece = std::pair<std::string, int>;  // text, line
    // One pass of the string cut per line, after a box `lead` wide on the first line.
    auto stringCut = [](const std::string& text, const XRichTextStyle& style, float width, float lead) {
        std::vector<Piece> out;
        Label* measurer = createRichTextLabel(std::string(), style);
        float free = width - lead;
        bool empty = lead == 0;
        int line = 0;
        for (std::string rest = text;;) {
            const float w = measurer->getContentWidthFor(rest);
            if (free - w >= 0 || w <= 0) {
                out.push_back({rest, line});
                return out;
            }
            const int k = static_cast<int>(XCommon::utf8FontCount(rest) * (free / w));
            std::string head = k > 0 ? XCommon::utf8TruncateByFontCount(rest, k) : std::string();
            std::u16string units;
            if (head.empty() && empty) {
                head = rest;  // one character, a pair whole; text that is not UTF-8 whole
                if (StringUtils::UTF8ToUTF16(rest, units) && units.size() > 1)
                    StringUtils::UTF16ToUTF8(units.substr(0, StringUtils::cutAfterPair(units, 1)), head);
            }
            if (!head.empty()) out.push_back({head, line});
            ++line;
            free = width;
            empty = true;
            if (head.size() >= rest.size()) return out;
            rest = rest.substr(head.size());
        }
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string han = "\xe6\xb1\x89";
    const std::string texts[] = {"AVAT Toyota WAVY wraps over the lazy dog again",
                                 han + han + " mixed " + han + han + han + " text" + han,
                                 "ab" + smile + "cd" + smile + smile + "e f" + smile,
                                 "ok \xff not UTF-8 and long enough to be cut", ""};
    int compared = 0, cut = 0;
    for (const char* font : {kDejaVu, "DejaVu Sans"})
        for (const std::string& text : texts)
            for (float lead : {0.0f, 30.0f, 300.0f})
                for (float width = 1; width < 260; width += 7) {
                    SCOPED_TRACE(std::string(font) + " " + text + " " + std::to_string(width) + " " +
                                 std::to_string(lead));
                    XRichText* r = rich(width, 400);
                    Node* box = nullptr;
                    if (lead > 0) {
                        box = Node::create();
                        box->setContentSize(Size(lead, 10));
                        r->pushBackElement(XRichElementCustom::create(box));
                    }
                    auto* element = XRichElementText::create(text, font, 20, Color3B(255, 255, 255), 255);
                    r->pushBackElement(element);
                    r->refreshView();
                    // Lines by the renderers' bottoms, from the top.
                    std::vector<float> bottoms;
                    for (Node* n : renderers(r)) bottoms.push_back(bottom(n));
                    std::sort(bottoms.begin(), bottoms.end(), std::greater<float>());
                    bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
                    std::vector<Piece> ours;
                    for (Node* n : renderers(r)) {
                        if (n == box) continue;
                        const auto line = std::find(bottoms.begin(), bottoms.end(), bottom(n)) - bottoms.begin();
                        ours.push_back({textOf(n), static_cast<int>(line)});
                    }
                    const std::vector<Piece> theirs = stringCut(text, element->getStyle(), width, lead);
                    EXPECT_EQ(ours, theirs);
                    ++compared;
                    cut += theirs.size() > 1;
                }
    EXPECT_EQ(compared, 2 * 5 * 3 * 37);
    EXPECT_GT(cut, compared / 2);
}

TEST_F(XuiRichText, ACjkRunTwiceTheFreeWidthSplitsAboutInHalf) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\xe6\xb1\x89";  // U+6C49
    auto* element = XRichElementText::create(text, kWqy, 20, Color3B(255, 255, 255), 255);
    const float full = Label::createWithTTF(text, kWqy, 20)->getContentSize().width;
    XRichText* r = rich(full / 2, 100);
    r->pushBackElement(element);
    r->refreshView();
    auto nodes = renderers(r);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(textOf(nodes[0]).size(), 10u * 3);
    EXPECT_EQ(textOf(nodes[1]).size(), 10u * 3);
}

TEST_F(XuiRichText, AlignmentMovesTheBlockWithoutALayoutAndUnderlinesShareOneNode) {
    XRichText* r = rich(200, 100);
    r->pushBackElement(run("left"));
    scene->addChild(r);
    frame();
    EXPECT_FALSE(r->isDirty());
    XLayout* inner = r->getinnerContainer();
    struct Case {
        int h, v;
        Vec2 anchor, position;
    } cases[] = {{0, 0, Vec2(0, 1), Vec2(0, 100)},
                 {1, 1, Vec2(0.5f, 0.5f), Vec2(100, 50)},
                 {2, 2, Vec2(1, 0), Vec2(200, 0)},
                 {7, 9, Vec2(1, 0), Vec2(200, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        r->setHorizontalAlignment(c.h);
        r->setVerticalAlignment(c.v);
        EXPECT_EQ(inner->getAnchorPoint(), c.anchor);
        EXPECT_EQ(inner->getPosition(), c.position);
        EXPECT_FALSE(r->isDirty());
    }
    r->setContentSize(Size(400, 300));
    EXPECT_EQ(inner->getPosition(), Vec2(400, 0));
    EXPECT_FALSE(r->isDirty());

    // Two underlined runs on two lines: two segments in one node behind them.
    XRichText* u = rich(300, 100);
    auto* first = run("under");
    first->setUnderLine(true);
    auto* second = run("lined");
    second->setUnderLine(true);
    u->pushBackElement(first);
    u->pushBackElement(run("\n"));
    u->pushBackElement(second);
    scene->addChild(u);
    frame();
    int drawNodes = 0;
    for (Node* n : u->getinnerContainer()->getChildren()) {
        if (auto* d = dynamic_cast<DrawNode*>(n)) {
            ++drawNodes;
            EXPECT_EQ(d->getLocalZOrder(), -1);
        }
    }
    EXPECT_EQ(drawNodes, 1);
    // Changes of the list and settings mark the widget; a null element does not.
    u->insertElement(nullptr, 0);
    EXPECT_EQ(u->getElementCount(), 3u);
    EXPECT_FALSE(u->isDirty());
    u->insertElement(run("front"), 0);
    EXPECT_TRUE(u->isDirty());
    u->refreshView();
    u->insertElement(run("bad"), 9);  // out of range: left as it is
    EXPECT_EQ(u->getElementCount(), 4u);
    u->removeElement(0);
    EXPECT_EQ(u->getElementCount(), 3u);
    u->removeElement(7);
    EXPECT_EQ(u->getElementCount(), 3u);
}

}  // namespace
