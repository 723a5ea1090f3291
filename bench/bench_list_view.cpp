// A list view of 5,000 text items (a label of 12 characters each, DejaVu Sans
// 14, 20 points high) in a 400 x 600 view, scrolled through for 600 frames:
// the list hides the items outside its window. The peer is the same 5,000
// labels in a plain node at the same places, every one visible and
// moved with the content each frame: what drawing without the culling costs.
// Headless frame time (visit and batching, no GL), then frames per second in
// a real window when there is a display.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_list_view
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

struct Scene {
    Node* root = nullptr;
    std::function<void(int)> scroll;
    ~Scene() {
        if (root) root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void makeList(Scene* s) {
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

// The same labels in a plain node at the same places,
// all visible, moved with the content.
void makeSprites(Scene* s) {
    s->root = new Node();
    Node* content = Node::create();
    s->root->addChild(content);
    const float total = kItems * kItemHeight;
    for (int i = 0; i < kItems; ++i) {
        Label* l = Label::createWithTTF(text(i), kFont, 14);
        l->setAnchorPoint(Vec2(0, 0));
        l->setPosition(Vec2(0, total - (i + 1) * kItemHeight));
        content->addChild(l);
    }
    const float minY = kViewH - total;
    s->scroll = [content, minY](int f) { content->setPositionY(scrollY(f, minY)); };
}

double frameMs(void (*make)(Scene*), GLView* view, int frames) {
    Scene s;
    make(&s);
    for (int i = 0; i < 3; ++i) drawFrame(s.root, view);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        s.scroll(f);
        drawFrame(s.root, view);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() * 1000 / frames;
}

void report(const char* what, double ours, double peer) {
    printf("%-24s %10.3f %10.3f %8.2f   (ms per frame; fps %.1f / %.1f)\n", what, ours, peer, peer / ours,
           1000 / ours, 1000 / peer);
}

}  // namespace

int main() {
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    printf("%d text items, %d frames scrolled, view %gx%g\n", kItems, kFrames, static_cast<double>(kViewW),
           static_cast<double>(kViewH));
    printf("%-24s %10s %10s %8s\n", "", "ours", "peer", "peer/ours");
    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_list_view", Rect(0, 0, kViewW, kViewH));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            const double ours = frameMs(makeList, view, kFrames);
            const double peer = frameMs(makeSprites, view, kFrames);
            report("window", ours, peer);
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
        }
    }
    setenv("DORV_HEADLESS", "1", 1);
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kViewW, kViewH));
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    const double ours = frameMs(makeList, view, kFrames);
    const double peer = frameMs(makeSprites, view, kFrames);
    report("headless (no GL)", ours, peer);
    Director::getInstance()->setOpenGLView(nullptr);
    view->release();
    printf("ours: the list view with its culling; peer: every text drawn as plain quads, no culling\n");
    return 0;
}
