// A panel of 500 titled buttons and 500 nine-slice images: the frame time
// headless and the frames per second in a real window (run it under
// xvfb-run), and the time of one touch dispatch over the panel. The peer
// draws the same picture with plain engine nodes (a sprite and a label per
// button, nine sprites per image) and hit-tests plain touch listeners, in the
// same run.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_xui
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCScene.h"
#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCEventDispatcher.h"
#include "base/CCEventListener.h"
#include "base/CCTouch.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "side_by_side.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XImage.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using Clock = std::chrono::steady_clock;

namespace {

// Draws one picture in two ways, as widgets and as plain nodes, and times both in the same run.
// For each view, main makes the textures and registers the sprite frames, then runOn builds both
// panels from them. With a window the two panels take turns at whole runs of frames. Headless, it
// times frames without a swap, then taps that miss. The order is fixed: a view comes before the
// textures, the sprite frames before the widgets, and a running scene before the panels.
constexpr int kWidth = 960, kHeight = 640, kEach = 500, kFrames = 100, kPairs = 7;

// Every byte is 200, alpha included, so the fill is slightly transparent. The texture comes from
// new and is not autoreleased, so the caller owns the reference.
Texture2D* solid(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 200);
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, w, h,
                    Size(static_cast<float>(w), static_cast<float>(h)));
    return t;
}

// Cell i of a 25 x 40 grid over the left 900 x 600 points.
Vec2 cell(int i) { return Vec2(18 + 36.0f * (i % 25), 8 + 15.0f * (i / 25)); }

// The panel holds its own reference to root, so root outlives being taken out of the scene between
// runs. The destructor empties root first, so the children go even while the scene still holds it.
struct Panel {
    Node* root = new Node();
    virtual ~Panel() {
        root->removeAllChildren();
        root->release();
    }
};

struct Widgets : Panel {
    Widgets() {
        for (int i = 0; i < kEach; ++i) {
            XButton* b = XButton::create("bench_button", "", "", true);
            b->setTitle("ok", Color3B::WHITE, 10, "DejaVu Sans");
            // Buttons take the even cells and images the odd ones, so 500 of each fill all 1000
            // cells without sharing one.
            b->setPosition(cell(2 * i));
            root->addChild(b);
            XImage* image = XImage::create9Sprite("bench_nine", Rect::ZERO, true);
            image->setContentSize(Size(32, 12));
            image->setPosition(cell(2 * i + 1));
            root->addChild(image);
        }
    }
};

struct Plain : Panel {
    explicit Plain(Texture2D* button, Texture2D* nine) {
        for (int i = 0; i < kEach; ++i) {
            Node* b = Node::create();
            b->setContentSize(Size(32, 12));
            // A plain Node's anchor is its lower left corner; this centres the 32 x 12 box on the
            // cell, and (16, 6) is then its middle for the sprite and the label.
            b->setAnchorPoint(Vec2(0.5f, 0.5f));
            b->setPosition(cell(2 * i));
            Sprite* s = Sprite::createWithTexture(button);
            s->setPosition(Vec2(16, 6));
            b->addChild(s);
            Label* l = Label::createWithSystemFont("ok", "DejaVu Sans", 10);
            l->setPosition(Vec2(16, 6));
            b->addChild(l, 1);
            listen(b);
            root->addChild(b);
            Node* image = Node::create();
            image->setPosition(cell(2 * i + 1));
            for (int k = 0; k < 9; ++k) {
                // Slice k takes column k % 3 and row k / 3 of the 12 x 12 texture: k = 5 gives
                // Rect(8, 4, 4, 4).
                const Rect r(static_cast<float>(k % 3) * 4, static_cast<float>(k / 3) * 4, 4, 4);
                Sprite* slice = Sprite::createWithTexture(nine, r);
                slice->setPosition(Vec2(static_cast<float>(k % 3) * 12 - 12, static_cast<float>(k / 3) * 4 - 4));
                slice->setScaleX(k % 3 == 1 ? 6.0f : 1.0f);
                image->addChild(slice);
            }
            root->addChild(image);
        }
    }
    void listen(Node* n) {
        auto* l = EventListenerTouchOneByOne::create();
        // The lambda keeps a bare pointer to n; the listener is registered against the same node,
        // so it must not be used after n is gone. A miss returns false, which leaves the touch
        // unclaimed for the next listener.
        l->onTouchBegan = [n](Touch* t, Event*) {
            const Vec2 p = n->convertToNodeSpace(t->getLocation());
            return p.x >= 0 && p.y >= 0 && p.x <= n->getContentSize().width && p.y <= n->getContentSize().height;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    }
};

// Visits the given root directly rather than through the scene, so a panel can be drawn while
// detached, but a hidden root draws nothing.
void frame(GLView* view, Node* root, bool swap) {
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(view, Color4F(0.1f, 0.1f, 0.1f, 1));
    root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    if (swap) {
        view->swapBuffers();
        view->pollEvents();
    }
}

double fps(GLView* view, Node* root) {
    // Ten untimed frames first, so that first-use costs stay out of the figure.
    for (int i = 0; i < 10; ++i) frame(view, root, true);
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) frame(view, root, true);
    return kFrames / std::chrono::duration<double>(Clock::now() - start).count();
}

// A press and release where nothing claims it: every listener of the panel
// is asked.
void tapMiss(GLView* view, long n) {
    const int id = 0;
    // Cell 999, the last, is centred on (882, 593) and its box ends at (898, 599), so this point
    // is outside every button and image.
    const Vec2 px = view->designToFramePixels(Vec2(940, 620));
    for (long i = 0; i < n; ++i) {
        view->handleTouchesBegin(1, &id, &px.x, &px.y);
        // Ends the touch with the same id, so that id 0 is free for the next press.
        view->handleTouchesEnd(1, &id, &px.x, &px.y);
    }
}

void runOn(GLView* view, Texture2D* button, Texture2D* nine, bool window) {
    Scene* scene = Scene::create();
    Director* d = Director::getInstance();
    d->setOpenGLView(view);
    if (d->getRunningScene())
        d->replaceScene(scene);
    else
        d->runWithScene(scene);
    // The director switches to a new scene only when it draws, so this makes the scene the running
    // one before the panels are added.
    d->drawScene();
    Widgets* ours = new Widgets();
    Plain* peer = new Plain(button, nine);
    scene->addChild(ours->root);
    scene->addChild(peer->root);
    ours->root->setVisible(false);
    peer->root->setVisible(false);
    auto only = [&](Panel* p) {
        ours->root->setVisible(p == ours);
        peer->root->setVisible(p == peer);
    };
    if (window) {
        std::vector<double> oursFps, peerFps, ratios;
        for (int r = 0; r < kPairs; ++r) {
            only(ours);
            oursFps.push_back(fps(view, ours->root));
            only(peer);
            peerFps.push_back(fps(view, peer->root));
            // Frames per second, so ours goes on top: 120 against 100 gives 1.2, and above 1 means
            // ours is faster.
            ratios.push_back(oursFps.back() / peerFps.back());
        }
        char note[96];
        snprintf(note, sizeof note, "   (fps, 960x640 window, %d frames a run, %d pairs)", kFrames, kPairs);
        bench::printRow("panel in a window", oursFps, peerFps, ratios, note);
    } else {
        // Each side is measured alone in the scene: the dispatcher skips
        // the listeners of nodes that are not running.
        ours->root->setVisible(true);
        // Both roots were hidden above and would draw nothing. From here the panels are told apart
        // by being in the scene, not by visibility.
        peer->root->setVisible(true);
        // No cleanup is asked for, because the same root is added back for the taps.
        scene->removeChild(peer->root, false);
        bench::sideBySide("frame", {{"panel frame, headless", [&](long n) {
                                         for (long i = 0; i < n; ++i) frame(view, ours->root, false);
                                     },
                                     [&](long n) {
                                         for (long i = 0; i < n; ++i) frame(view, peer->root, false);
                                     },
                                     200, 1}},
                         kPairs);
        // The same taps over each panel alone in the scene; the panels swap
        // between the timed runs, never inside one.
        constexpr long kTaps = 2000;
        auto perTap = [&](Panel* alone) {
            Panel* other = alone == ours ? static_cast<Panel*>(peer) : ours;
            // The parent checks let this be called in any state: a node that already has a parent
            // must not be added again. The swap happens before the clock starts.
            if (other->root->getParent()) scene->removeChild(other->root, false);
            if (!alone->root->getParent()) scene->addChild(alone->root);
            // Seconds for the whole batch to nanoseconds a tap: 0.004 s over 2000 taps is 2000 ns.
            return bench::secondsOf([&](long n) { tapMiss(view, n); }, kTaps) * 1e9 / kTaps;
        };
        // The first result for each side is dropped, as a warm-up.
        perTap(ours);
        perTap(peer);
        std::vector<double> oursT, peerT, ratios;
        for (int r = 0; r < kPairs; ++r) {
            // Each side goes first in every other pair.
            const bool oursFirst = r % 2 == 0;
            const double a = perTap(oursFirst ? static_cast<Panel*>(ours) : peer);
            const double b = perTap(oursFirst ? static_cast<Panel*>(peer) : ours);
            // a is whichever side ran first, so in odd pairs ours is b.
            oursT.push_back(oursFirst ? a : b);
            peerT.push_back(oursFirst ? b : a);
            // Times, unlike frame rates, are better when small, so the peer goes on top and above
            // 1 still means ours is faster.
            ratios.push_back(peerT.back() / oursT.back());
        }
        bench::printHeader("ns", "tap", kPairs);
        bench::printRow("touch dispatch over panel", oursT, peerT, ratios, "   (a tap that hits nothing)");
        // After the last pair (r = 6, ours first) only the peer is in the scene; the checks add
        // back just the one that is out.
        if (!peer->root->getParent()) scene->addChild(peer->root);
        if (!ours->root->getParent()) scene->addChild(ours->root);
    }
    delete ours;
    delete peer;
    d->setOpenGLView(nullptr);
    // Drops the pool's references to the nodes made here, before main releases the textures they
    // draw with.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace

int main() {
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    printf("%-28s %12s %12s %8s  %s\n", "", "ours", "peer", "ratio", "range");
    // Called once for each view, after it exists, since a texture needs a current GL context to
    // upload to.
    auto textures = [] {
        Texture2D* button = solid(32, 12);
        Texture2D* nine = solid(12, 12);
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(button, Rect(0, 0, 32, 12)),
                                                        "bench_button");
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(nine, Rect(0, 0, 12, 12)),
                                                        "bench_nine");
        return std::make_pair(button, nine);
    };
    const char* display = getenv("DISPLAY");
    // An empty DISPLAY counts as no display.
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_xui", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            // runOn clears the autorelease pool, which would otherwise free the view while main
            // still uses it.
            view->retain();
            auto t = textures();
            runOn(view, t.first, t.second, true);
            // The names are used again for the headless run, which registers frames over its own
            // new textures.
            SpriteFrameCache::getInstance()->removeSpriteFrameByName("bench_button");
            SpriteFrameCache::getInstance()->removeSpriteFrameByName("bench_nine");
            t.first->release();
            t.second->release();
            view->release();
        }
    } else {
        printf("no display: run under xvfb-run for the window figures\n");
    }
    // Set before the view is created, and overwriting any earlier value, so that this second view
    // is the headless one.
    setenv("DORV_HEADLESS", "1", 1);
    GLView* view = GLView::createWithRect("bench_xui headless", Rect(0, 0, kWidth, kHeight));
    view->retain();
    auto t = textures();
    runOn(view, t.first, t.second, false);
    view->release();
    return 0;
}
