// A list view of 5,000 text items (a label of 12 characters each, DejaVu Sans
// 14, 20 points high) in a 400 x 600 view, scrolled through (down the whole
// list and back over 600 frames): the list hides the items outside its
// window. The peer is a plain list (bench/glyph_peer.h): it keeps the 5,000
// strings, works out from the scroll offset which rows show, and draws their
// glyphs from one atlas texture, written into one vertex buffer each frame,
// with one draw call. Frames per second in a real window (run it under
// xvfb-run), ours and the peer in turns (paired runs), after checking once
// that the peer's frame equals ours pixel by pixel; then our headless frame
// time (visit and batching, no GL).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_list_view
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "glyph_peer.h"
#include "side_by_side.h"
#include "ui/xui/XListView.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kItems = 5000;
constexpr int kFrames = 600;
constexpr float kItemHeight = 20;
constexpr float kViewW = 400, kViewH = 600;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string text(int i) {
    char t[32];
    snprintf(t, sizeof(t), "Item %07d", i);
    return t;
}

// The inner position of frame f: down the whole list and back.
float scrollY(int f, float minY) {
    const float t = static_cast<float>(f % kFrames) / kFrames;
    const float u = t < 0.5f ? t * 2 : 2 - t * 2;
    return minY * (1 - u);
}

void drawFrame(Node* root, GLView* view) {
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(view, Color4F(0, 0, 0, 1));
    root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    view->swapBuffers();
    view->pollEvents();
}

struct ListScene {
    Node* root = nullptr;
    std::function<void(int)> scroll;
    ~ListScene() {
        if (root) root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void makeList(ListScene* s) {
    s->root = new Node();
    XListView* list = XListView::create(1);
    list->setContentSize(Size(kViewW, kViewH));
    for (int i = 0; i < kItems; ++i) {
        auto* item = new XWidget();
        item->init();
        item->autorelease();
        item->setContentSize(Size(kViewW, kItemHeight));
        Label* l = Label::createWithTTF(text(i), kFont, 14);
        l->setAnchorPoint(Vec2(0, 0));
        item->addChild(l);
        list->pushBackItem(item);
    }
    s->root->addChild(list);
    const float minY = kViewH - kItems * kItemHeight;
    s->scroll = [list, minY](int f) { list->jumpToPositionY(scrollY(f, minY)); };
}

// The plain list's frame f: the rows the window shows, and only those.
void plainFrame(bench::GlyphPeer& peer, const std::vector<std::string>& texts, int f) {
    const float total = kItems * kItemHeight;
    const float inner = scrollY(f, kViewH - total);
    peer.clearText();
    const int first = std::max(0, static_cast<int>((inner + total - kViewH) / kItemHeight) - 1);
    for (int i = first; i < kItems; ++i) {
        const float top = inner + (total - static_cast<float>(i) * kItemHeight);
        if (top <= 0) break;
        if (top - kItemHeight >= kViewH) continue;
        peer.addText(texts[static_cast<size_t>(i)].c_str(), 0, top - kItemHeight);
    }
    peer.upload();
    peer.draw(0);
}

double ourFps(ListScene& s, GLView* view, int from, int frames) {
    const auto start = Clock::now();
    for (int f = from; f < from + frames; ++f) {
        s.scroll(f);
        drawFrame(s.root, view);
    }
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

double plainFps(bench::GlyphPeer& peer, const std::vector<std::string>& texts, int from, int frames) {
    const auto start = Clock::now();
    for (int f = from; f < from + frames; ++f) {
        plainFrame(peer, texts, f);
        peer.swap();
    }
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

// Frame f of ours and of the peer, compared on screen.
bool checkFrame(ListScene& s, GLView* view, bench::GlyphPeer& peer, const std::vector<std::string>& texts, int f) {
    s.scroll(f);
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(view, Color4F(0, 0, 0, 1));
    s.root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    const std::vector<unsigned char> ours = bench::readFrame(static_cast<int>(kViewW), static_cast<int>(kViewH));
    view->swapBuffers();
    const std::vector<unsigned char> theirs = peer.instead(view->getWindow(), [&] {
        plainFrame(peer, texts, f);
        std::vector<unsigned char> px = bench::readFrame(static_cast<int>(kViewW), static_cast<int>(kViewH));
        peer.swap();
        return px;
    });
    char what[32];
    snprintf(what, sizeof(what), "frame %d", f);
    return bench::sameFrame(what, ours, theirs, 0);
}

double headlessMs(int frames) {
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kViewW, kViewH));
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    double ms = 0;
    {
        ListScene s;
        makeList(&s);
        for (int i = 0; i < 3; ++i) drawFrame(s.root, view);
        const auto start = Clock::now();
        for (int f = 0; f < frames; ++f) {
            s.scroll(f);
            drawFrame(s.root, view);
        }
        ms = std::chrono::duration<double>(Clock::now() - start).count() * 1000 / frames;
    }
    Director::getInstance()->setOpenGLView(nullptr);
    view->release();
    return ms;
}

}  // namespace

int main() {
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    constexpr int kRounds = 5;
    printf("%d text items, scrolled down and back over %d frames, view %gx%g\n", kItems, kFrames,
           static_cast<double>(kViewW), static_cast<double>(kViewH));
    bool checked = true;
    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_list_view", Rect(0, 0, kViewW, kViewH));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            std::vector<std::string> texts;
            for (int i = 0; i < kItems; ++i) texts.push_back(text(i));
            bench::GlyphPeer peer;
            if (peer.open(kFont, 14, static_cast<int>(kViewW), static_cast<int>(kViewH))) {
                ListScene s;
                makeList(&s);
                for (int i = 0; i < 3; ++i) drawFrame(s.root, view);
                for (int f : {0, 123, 300, 451}) checked = checkFrame(s, view, peer, texts, f) && checked;
                std::vector<double> ours, plain;
                for (int round = 0; round < kRounds; ++round) {
                    ours.push_back(ourFps(s, view, 0, kFrames));
                    plain.push_back(peer.instead(view->getWindow(), [&] { return plainFps(peer, texts, 0, kFrames); }));
                }
                printf("frames per second, %d paired runs of %d frames\n", kRounds, kFrames);
                bench::printPaired("window, plain list peer", "fps", ours, plain, true);
            } else {
                printf("plain peer: no window or font for it\n");
            }
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
        } else {
            printf("no GL window could be made on DISPLAY=%s\n", display);
        }
    } else {
        printf("no display: run under xvfb-run for the window figures\n");
    }
    setenv("DORV_HEADLESS", "1", 1);
    printf("ours headless (no GL): %.4f ms a frame\n", headlessMs(kFrames));
    return checked ? 0 : 1;
}
