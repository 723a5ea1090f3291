// 1,000 animated sprites of one 32-frame animation in one render group, in a
// real 960 x 640 window (run it under xvfb-run), vsync off: frames per second
// of runs of 600 frames and the share of the frame spent in the animation
// update, beside SDL's testsprite2 drawing 1,000 sprites in the same X server,
// in pairs of runs (at least 5): the medians and the median of the pairs'
// ratios with their range. Then the headless frame time (update, visit, sort,
// batch; no GL), the median of runs with their range.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_anim [N [pairs]]
#include <algorithm>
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
#include "paired_runs.h"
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

// Frames per second, the update's share and the frame time of `frames` frames.
struct Figures {
    double fps = 0;
    double updateShare = 0;
    double frameMs = 0;
};

Figures run(World& world, GLView* view, int frames) {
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
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int pairs = std::max(5, argc > 2 ? atoi(argv[2]) : 5);
    GL::setRecording(false);  // measured as a game runs: nothing recorded

    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_anim", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            Texture2D* texture = atlas();
            const bool havePeer = bench::haveTestsprite();
            std::vector<double> shares;
            {
                World world(n, texture);
                run(world, view, 10);  // warm-up
                const bench::Paired p = bench::pairedRuns(
                    pairs, true,
                    [&] {
                        const Figures f = run(world, view, kFrames);
                        shares.push_back(f.updateShare);
                        return f.fps;
                    },
                    [&] { return havePeer ? bench::testspriteFps(n, kFrames) : 0.0; });
                printf("window 960x640, vsync off, %d frames a run; ours spends %.1f%% of its frame in the animation "
                       "update\n",
                       kFrames, bench::median(shares) * 100);
                bench::printHeader("frames", "second", pairs);
                char what[64];
                snprintf(what, sizeof(what), "%d, testsprite2", n);
                bench::printRow(what, p, 1);
            }
            if (!havePeer) printf("peer: %s/testsprite2 not found (Debian package libsdl2-tests)\n",
                                  bench::kTestspriteDir);
            texture->release();  // before its context goes
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
            PoolManager::getInstance()->getCurrentPool()->clear();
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
    {
        World world(n, texture);
        run(world, headless, 10);
        std::vector<double> ms, shares;
        for (int i = 0; i < 2 * pairs + 1; ++i) {
            const Figures h = run(world, headless, 200);
            ms.push_back(h.frameMs);
            shares.push_back(h.updateShare);
        }
        printf("headless frame, %d animated sprites (update + visit + sort + batch, no GL), median of %zu runs of 200 "
               "frames: %.3f ms (%.3f-%.3f), %.1f%% in the animation update\n",
               n, ms.size(), bench::median(ms), *std::min_element(ms.begin(), ms.end()),
               *std::max_element(ms.begin(), ms.end()), bench::median(shares) * 100);
    }
    texture->release();
    headless->release();
    return 0;
}
