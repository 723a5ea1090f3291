// Headless widget costs, ours beside a plain peer in the same run (paired
// rounds, the median ratio and its range):
//  - a rich text of 2,000 mixed runs (Latin, CJK, custom boxes) laid out
//    again after a width change, against a plain wrapper: it measures each
//    run's width from a table of glyph advances and kerning pairs (FreeType's,
//    read once per character), cuts the run where our proportional estimate
//    cuts it, so that its lines are ours, and makes one label per line piece,
//    stacked as our lines are. Its labels are checked once against ours (the
//    same pieces, glyph quads at the same places);
//  - 200 text widgets changing their strings every frame (change, lazy size
//    refresh, visit and batch), against 200 plain labels doing the same.
//
//   build/bin/bench_xui_text
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCScene.h"
#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/ccUTF8.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "side_by_side.h"
#include "ui/xui/XLayout.h"
#include "ui/xui/XRichElementCustom.h"
#include "ui/xui/XRichElementText.h"
#include "ui/xui/XRichText.h"
#include "ui/xui/XText.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kRuns = 2000;
constexpr int kTexts = 200;

std::string runText(int i) {
    static const char* const words[] = {"alpha ", "beta gamma ", "delta epsilon zeta ", "\xe6\xb1\x89\xe5\xad\x97",
                                        "eta theta iota kappa lambda "};
    std::string t;
    for (int k = 0; k <= i % 4; ++k) t += words[(i + k) % 5];
    return t;
}

// A run of the rich text, or (empty text) a box of 24 x 24 points.
struct Run {
    std::string text;
};

// The plain wrapper: the widths come from its own table of FreeType's
// advances and kerning pairs; only the pieces it keeps become labels.
class PlainWrapper {
public:
    explicit PlainWrapper(float size) {
        FT_Init_FreeType(&_ft);
        FT_New_Face(_ft, kFont, 0, &_face);
        FT_Set_Char_Size(_face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        _size = size;
        _root = Node::create();
        _root->retain();
    }
    ~PlainWrapper() {
        _root->release();
        FT_Done_Face(_face);
        FT_Done_FreeType(_ft);
    }
    Node* root() const { return _root; }
    size_t lines() const { return _lineCount; }

    void layout(const std::vector<Run>& runs, float width) {
        _root->removeAllChildren();
        _width = width;
        _lines.clear();
        _lineCount = 0;
        openLine();
        for (const Run& run : runs) {
            if (_lineCount > kLineCap) break;
            if (run.text.empty()) {
                Node* box = Node::create();
                box->setContentSize(Size(24, 24));
                place(box);
                continue;
            }
            std::u16string units;
            StringUtils::UTF8ToUTF16(run.text, units);
            wrap(units);
        }
        stack();
    }

private:
    static constexpr size_t kLineCap = 999;  // lines ours lays out at most

    float advance(char32_t c) {
        auto it = _advances.find(c);
        if (it != _advances.end()) return it->second;
        FT_Load_Glyph(_face, FT_Get_Char_Index(_face, c), FT_LOAD_NO_BITMAP);
        return _advances[c] = static_cast<float>(_face->glyph->advance.x) / 64;
    }
    int kerning(char32_t a, char32_t b) {
        const uint64_t key = static_cast<uint64_t>(a) << 32 | b;
        auto it = _kernings.find(key);
        if (it != _kernings.end()) return it->second;
        FT_Vector k{0, 0};
        FT_Get_Kerning(_face, FT_Get_Char_Index(_face, a), FT_Get_Char_Index(_face, b), FT_KERNING_DEFAULT, &k);
        return _kernings[key] = static_cast<int>(k.x >> 6);
    }
    // The width a label of these units has: its pens' advances and kernings, rounded up.
    float widthOf(const std::u16string& s, size_t from) {
        float w = 0;
        for (size_t i = from; i < s.size(); ++i)
            w += advance(s[i]) + (i > from ? static_cast<float>(kerning(s[i - 1], s[i])) : 0.0f);
        return std::ceil(w);
    }
    bool openLine() {
        if (++_lineCount > kLineCap) return false;
        _lines.emplace_back();
        _free = _width;
        return true;
    }
    void place(Node* n) {
        const float w = n->getContentSize().width;
        if (_free - w < 0 && _free < _width && !openLine()) return;
        _lines.back().push_back(n);
        _free -= w;
    }
    Label* label(const std::u16string& s, size_t from, size_t count) {
        std::string utf8;
        StringUtils::UTF16ToUTF8(s.substr(from, count), utf8);
        return Label::createWithTTF(utf8, kFont, _size);
    }
    // Cuts as ours does: the run's units times the share of its width that
    // is free, the first character on an empty line at least.
    void wrap(const std::u16string& s) {
        for (size_t from = 0; from < s.size();) {
            const float w = widthOf(s, from);
            if (_free - w >= 0 || w <= 0) {
                _lines.back().push_back(label(s, from, s.size() - from));
                _free -= w;
                return;
            }
            unsigned int units = 0;
            for (size_t i = from; i < s.size(); ++i) units += isCJKUnicode(s[i]) ? 2 : 1;
            unsigned int budget = static_cast<unsigned int>(static_cast<int>(units * (_free / w)));
            size_t n = 0;
            for (; from + n < s.size(); ++n) {
                const unsigned int u = isCJKUnicode(s[from + n]) ? 2 : 1;
                if (u > budget) break;
                budget -= u;
            }
            if (n == 0 && _lines.back().empty()) n = 1;
            if (n > 0) _lines.back().push_back(label(s, from, n));
            if (!openLine()) return;
            from += n;
        }
    }
    // Lines from the top, each renderer on its line's bottom.
    void stack() {
        float block = 0;
        std::vector<float> heights;
        for (const auto& line : _lines) {
            float h = 0;
            for (Node* n : line) h = std::max(h, n->getContentSize().height);
            heights.push_back(h);
            block += h;
        }
        float y = block;
        for (size_t i = 0; i < _lines.size(); ++i) {
            y -= heights[i];
            float x = 0;
            for (Node* n : _lines[i]) {
                const Size size = n->getContentSize();
                n->setPosition(x + size.width / 2, y + size.height / 2);
                _root->addChild(n);
                x += size.width;
            }
        }
        _root->setContentSize(Size(_width, block));
        _lines.clear();
    }

    FT_Library _ft = nullptr;
    FT_Face _face = nullptr;
    float _size = 0;
    Node* _root = nullptr;
    float _width = 0, _free = 0;
    size_t _lineCount = 0;
    std::vector<std::vector<Node*>> _lines;
    std::unordered_map<char32_t, float> _advances;
    std::unordered_map<uint64_t, int> _kernings;
};

// The labels' glyph quads of one frame drawing `root`, in drawing order (world space).
std::vector<V3F_C4B_T2F_Quad> labelQuads(Node* root) {
    GL::setRecording(true);
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(Director::getInstance()->getOpenGLView(), Color4F(0, 0, 0, 1));
    root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    std::vector<V3F_C4B_T2F_Quad> out;
    for (const GLRecord& e : GL::getRecord())
        if (e.type == GLRecord::Type::Command && e.nodeClass == "cocos2d::Label")
            out.insert(out.end(), e.quads.begin(), e.quads.end());
    GL::setRecording(false);
    return out;
}

// Ours and the wrapper at `width`: the same pieces in the same lines, their
// glyphs at the same places.
bool checkWrap(XRichText* rich, PlainWrapper& plain, const std::vector<Run>& runs, float width) {
    rich->setContentSize(Size(width, 600));
    rich->refreshView();
    plain.layout(runs, width);
    Node* inner = rich->getinnerContainer();
    std::vector<std::string> ours, theirs;
    for (Node* n : inner->getChildren())
        if (auto* l = dynamic_cast<Label*>(n)) ours.push_back(l->getString());
    for (Node* n : plain.root()->getChildren())
        if (auto* l = dynamic_cast<Label*>(n)) theirs.push_back(l->getString());
    Node* ourRoot = Node::create();
    ourRoot->addChild(rich);
    // The wrapper's container stands where our inner container does.
    plain.root()->setPosition(inner->convertToWorldSpace(Vec2::ZERO));
    const auto a = labelQuads(ourRoot), b = labelQuads(plain.root());
    ourRoot->removeChild(rich);
    float worst = 0;
    bool sameTex = a.size() == b.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const V3F_C4B_T2F* p = &a[i].tl;
        const V3F_C4B_T2F* q = &b[i].tl;
        for (int k = 0; k < 4; ++k) {
            worst = std::max({worst, std::fabs(p[k].vertices.x - q[k].vertices.x),
                              std::fabs(p[k].vertices.y - q[k].vertices.y)});
            sameTex = sameTex && p[k].texCoords.u == q[k].texCoords.u && p[k].texCoords.v == q[k].texCoords.v;
        }
    }
    const bool same = ours == theirs && sameTex && worst < 1e-3f && !a.empty();
    printf("check width %-4g %s: %zu pieces (%s) on %zu lines, %zu glyph quads (%zu), largest distance %g\n",
           static_cast<double>(width), same ? "same" : "DIFFERENT", ours.size(), ours == theirs ? "same" : "other",
           plain.lines(), a.size(), b.size(), static_cast<double>(worst));
    return same;
}

}  // namespace

int main() {
    setenv("DORV_HEADLESS", "1", 1);
    GLView* view = GLView::createWithRect("bench", Rect(0, 0, 960, 640));
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    GL::setRecording(false);

    // Rich text.
    XRichText* rich = XRichText::create();
    rich->retain();
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 50 == 49) {
            Node* box = Node::create();
            box->setContentSize(Size(24, 24));
            rich->pushBackElement(XRichElementCustom::create(box));
            runs.push_back({""});
            continue;
        }
        runs.push_back({runText(i)});
        rich->pushBackElement(XRichElementText::create(runs.back().text, kFont, 16, Color3B(255, 255, 255), 255));
    }
    PlainWrapper plain(16);
    bool checked = checkWrap(rich, plain, runs, 400);
    checked = checkWrap(rich, plain, runs, 520) && checked;
    // Every unit lays out at both widths, so ours and the peer, taking turns
    // a unit at a time, lay out the same lines (alternating one width a
    // layout, ours would always get the wider one with its more pieces).
    const float widths[] = {400, 520};
    bench::sideBySide("layout", {{"rich text, 2000 runs", [&](long n) {
                                            for (long k = 0; k < n; ++k)
                                                for (float width : widths) {
                                                    rich->setContentSize(Size(width, 600));
                                                    rich->refreshView();
                                                    PoolManager::getInstance()->getCurrentPool()->clear();
                                                }
                                        },
                                        [&](long n) {
                                            for (long k = 0; k < n; ++k)
                                                for (float width : widths) {
                                                    plain.layout(runs, width);
                                                    PoolManager::getInstance()->getCurrentPool()->clear();
                                                }
                                        },
                                        2, 2}},
                      5, true);
    rich->release();

    // Text widgets against plain labels, one frame each.
    std::vector<XText*> widgets;
    std::vector<Label*> labels;
    Node* ourRoot = Node::create();
    Node* peerRoot = Node::create();
    scene->addChild(ourRoot);
    scene->addChild(peerRoot);
    for (int i = 0; i < kTexts; ++i) {
        XText* t = XText::create("start", kFont, 14);
        t->setPosition(static_cast<float>(i % 10 * 90 + 40), static_cast<float>(i / 10 * 30 + 20));
        ourRoot->addChild(t);
        widgets.push_back(t);
        Label* l = Label::createWithTTF("start", kFont, 14);
        l->setPosition(t->getPosition());
        peerRoot->addChild(l);
        labels.push_back(l);
    }
    long frame = 0;
    char buffer[32];
    bench::sideBySide("frame", {{"200 texts changing", [&](long n) {
                                     ourRoot->setVisible(true);
                                     peerRoot->setVisible(false);
                                     for (long k = 0; k < n; ++k, ++frame) {
                                         for (int i = 0; i < kTexts; ++i) {
                                             snprintf(buffer, sizeof(buffer), "Text%03d f%06ld", i, frame);
                                             widgets[static_cast<size_t>(i)]->setString(buffer);
                                         }
                                         director->drawScene();
                                     }
                                 },
                                 [&](long n) {
                                     ourRoot->setVisible(false);
                                     peerRoot->setVisible(true);
                                     for (long k = 0; k < n; ++k, ++frame) {
                                         for (int i = 0; i < kTexts; ++i) {
                                             snprintf(buffer, sizeof(buffer), "Text%03d f%06ld", i, frame);
                                             labels[static_cast<size_t>(i)]->setString(buffer);
                                         }
                                         director->drawScene();
                                     }
                                 },
                                 200, 1}},
                      5, true);
    GL::resetRecording();
    director->end();
    return checked ? 0 : 1;
}
