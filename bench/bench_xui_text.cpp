// Headless widget costs, ours beside a plain peer in the same run:
//  - a rich text of 2,000 mixed runs (Latin, CJK, pictures) laid out again
//    after a width change, against the same runs wrapped by measuring each
//    cut with a plain label, letter by letter (what the one proportional
//    estimate per run saves);
//  - 200 text widgets changing their strings every frame (change, lazy size
//    refresh, visit and batch), against 200 plain labels doing the same.
//
//   build/bin/bench_xui_text
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCScene.h"
#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/ccUTF8.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "side_by_side.h"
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

// The peer's wrap: a run that does not fit is cut where a label of the
// growing head, measured after every character, first passes the free width.
float exactLayout(const std::vector<std::string>& runs, float width) {
    Label* measure = Label::createWithTTF("", kFont, 16);
    float free = width, lines = 1;
    for (const std::string& run : runs) {
        std::u16string text;
        StringUtils::UTF8ToUTF16(run, text);
        size_t start = 0;
        while (start < text.size()) {
            size_t n = 0;
            float w = 0;
            while (start + n < text.size()) {
                std::string head;
                StringUtils::UTF16ToUTF8(text.substr(start, n + 1), head);
                measure->setString(head);
                const float next = measure->getContentSize().width;
                if (next > free && (n > 0 || free < width)) break;
                w = next;
                ++n;
            }
            if (n == 0) {
                free = width;
                ++lines;
                continue;
            }
            std::string piece;
            StringUtils::UTF16ToUTF8(text.substr(start, n), piece);
            Label::createWithTTF(piece, kFont, 16);  // the renderer the layout keeps
            start += n;
            free -= w;
            if (start < text.size()) {
                free = width;
                ++lines;
            }
        }
    }
    return lines;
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
    std::vector<std::string> texts;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 50 == 49) {
            Node* box = Node::create();
            box->setContentSize(Size(24, 24));
            rich->pushBackElement(XRichElementCustom::create(box));
            continue;
        }
        texts.push_back(runText(i));
        rich->pushBackElement(XRichElementText::create(texts.back(), kFont, 16, Color3B(255, 255, 255), 255));
    }
    float width = 400;
    bench::sideBySide("layout", {{"rich text, 2000 runs", [&](long n) {
                                      for (long k = 0; k < n; ++k) {
                                          width = width == 400 ? 520 : 400;
                                          rich->setContentSize(Size(width, 600));
                                          rich->refreshView();
                                          PoolManager::getInstance()->getCurrentPool()->clear();
                                      }
                                  },
                                  [&](long n) {
                                      for (long k = 0; k < n; ++k) {
                                          width = width == 400 ? 520 : 400;
                                          exactLayout(texts, width);
                                          PoolManager::getInstance()->getCurrentPool()->clear();
                                      }
                                  },
                                  4, 1}},
                      3);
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
                                 200, 1}});
    GL::resetRecording();
    director->end();
    return 0;
}
