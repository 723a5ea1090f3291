// 1,000 animated sprites of one 32-frame animation in one render group, in a
// real 960 x 640 window (run it under xvfb-run), vsync off: frames per second
// over 600 frames and the share of the frame spent in the animation update,
// beside SDL's testsprite2 drawing 1,000 sprites in the same X server. Then
// the headless frame time (update, visit, sort, batch; no GL).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_anim [N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "AnimateInfo.h"
#include "AnimateSprite.h"
#include "GameScene.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "testsprite_peer.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 600;
constexpr int kWidth = 960, kHeight = 640;
constexpr int kAnimationFrames = 32;
constexpr float kDt = 1.0f / 60;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 32 frames of 32 x 32 in an 8 x 4 atlas, each a different shade.
Texture2D* atlas() {
    const int w = 256, h = 128;
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[static_cast<size_t>((y * w + x) * 4)];
            const int frame = (y / 32) * 8 + x / 32;
            p[0] = static_cast<unsigned char>(frame * 8);
            p[1] = static_cast<unsigned char>(255 - frame * 8);
            p[2] = static_cast<unsigned char>((x % 32) * 8);
            p[3] = 255;
        }
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, w, h, Size(w, h));
    return t;
}

struct World {
    RenderGroup* group = nullptr;
    double updateSeconds = 0;
    double totalSeconds = 0;

    World(int n, Texture2D* texture) {
        auto* info = new AnimateInfo("bench.sheet");
        for (int i = 0; i < kAnimationFrames; ++i)
            info->addFrame(SpriteFrame::createWithTexture(
                texture, Rect(static_cast<float>(i % 8 * 32), static_cast<float>(i / 8 * 32), 32, 32)));
        AnimateInfoCache::getInstance()->add("bench", info);
        group = new RenderGroup(GRQ_SCENE_OBJ);
        group->onEnter();  // as in the running scene: the sprites' updates tick
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> x(16, kWidth - 16), y(16, kHeight - 16), start(0, 1.6f);
        for (int i = 0; i < n; ++i) {
            AnimateSprite* s = AnimateSprite::create("bench.sheet", "bench", 1000000, 0.05f, i % 2 == 1);
            s->setPosition(x(rng), y(rng));
            s->setElapsed(start(rng));  // not all on the same frame
            group->addChild(s);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~World() {
        group->onExit();
        group->removeAllChildren();
        group->release();
        AnimateInfoCache::destroyInstance();
    }
    void frame(GLView* view) {
        const auto a = Clock::now();
        Director::getInstance()->getScheduler()->update(kDt);
        const auto b = Clock::now();
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.5f, 0.5f, 0.5f, 1));
        group->visit(r, Mat4::IDENTITY, 0);
        r->render();
        view->swapBuffers();
        view->pollEvents();
        PoolManager::getInstance()->getCurrentPool()->clear();
        updateSeconds += seconds(a, b);
        totalSeconds += seconds(a, Clock::now());
    }
};

struct Figures {
    double fps = 0;
    double updateShare = 0;
    double frameMs = 0;
};

Figures run(GLView* view, Texture2D* texture, int n, int frames) {
    World world(n, texture);
    for (int i = 0; i < 10; ++i) world.frame(view);  // warm-up
    world.updateSeconds = world.totalSeconds = 0;
    for (int i = 0; i < frames; ++i) world.frame(view);
    Figures f;
    f.fps = frames / world.totalSeconds;
    f.updateShare = world.updateSeconds / world.totalSeconds;
    f.frameMs = world.totalSeconds * 1000 / frames;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? atoi(argv[1]) : 1000;
    GL::setRecording(false);  // measured as a game runs: nothing recorded

    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_anim", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            Texture2D* texture = atlas();
            const Figures ours = run(view, texture, n, kFrames);
            texture->release();  // before its context goes
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
            PoolManager::getInstance()->getCurrentPool()->clear();
            const double peer = bench::haveTestsprite() ? bench::testspriteFps(n, kFrames) : 0;
            printf("%-8s %12s %12s %8s %14s   (960x640 window, vsync off, %d frames)\n", "sprites", "ours fps",
                   "peer fps", "ratio", "update share", kFrames);
            printf("%-8d %12.1f %12.1f %8.2f %13.1f%%\n", n, ours.fps, peer, peer > 0 ? ours.fps / peer : 0.0,
                   ours.updateShare * 100);
            if (peer <= 0) printf("peer: %s/testsprite2 not found (Debian package libsdl2-tests)\n",
                                  bench::kTestspriteDir);
        } else {
            printf("no GL window could be made on DISPLAY=%s\n", display);
        }
    } else {
        printf("no display: run under xvfb-run for the window figures\n");
    }

    setenv("DORV_HEADLESS", "1", 1);
    GLView* headless = GLView::createWithRect("bench_anim headless", Rect(0, 0, kWidth, kHeight));
    headless->retain();
    Texture2D* texture = atlas();
    const Figures h = run(headless, texture, n, 200);
    printf("headless frame, %d animated sprites (update + visit + sort + batch, no GL): %.3f ms, %.1f%% in the "
           "animation update\n",
           n, h.frameMs, h.updateShare * 100);
    texture->release();
    headless->release();
    return 0;
}
