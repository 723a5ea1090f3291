// N moving 32 x 32 sprites of one texture in a real 960 x 640 window (run it
// under xvfb-run), vsync off: frames per second over 600 frames, beside SDL's
// testsprite2 drawing the same number of sprites with its OpenGL renderer in
// the same X server. Then the headless frame time (visit, sort, batch; no GL)
// for 20,000 sprites.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_sprites [N ...]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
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

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Scene {
    Node* root = nullptr;
    std::vector<Sprite*> sprites;
    std::vector<Vec2> velocity;

    Scene(int n, Texture2D* texture) {
        root = new Node();
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> x(16, kWidth - 16), y(16, kHeight - 16), v(-120, 120);
        for (int i = 0; i < n; ++i) {
            Sprite* s = Sprite::createWithTexture(texture);
            s->setPosition(x(rng), y(rng));
            root->addChild(s);
            sprites.push_back(s);
            velocity.emplace_back(v(rng), v(rng));
        }
    }
    ~Scene() {
        root->removeAllChildren();
        root->release();
    }
    void move(float dt) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            Vec2 p = sprites[i]->getPosition() + velocity[i] * dt;
            if (p.x < 16 || p.x > kWidth - 16) velocity[i].x = -velocity[i].x;
            if (p.y < 16 || p.y > kHeight - 16) velocity[i].y = -velocity[i].y;
            sprites[i]->setPosition(p);
        }
    }
    void frame(GLView* view) {
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.5f, 0.5f, 0.5f, 1));
        root->visit(r, Mat4::IDENTITY, 0);
        r->render();
        view->swapBuffers();
        view->pollEvents();
    }
};

Texture2D* spriteTexture() {
    // A disc with a soft edge, straight alpha.
    std::vector<unsigned char> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            unsigned char* p = &px[static_cast<size_t>((y * 32 + x) * 4)];
            const float d = std::hypot(x - 15.5f, y - 15.5f);
            p[0] = static_cast<unsigned char>(x * 8);
            p[1] = static_cast<unsigned char>(y * 8);
            p[2] = 200;
            p[3] = d < 14 ? 255 : d < 16 ? 128 : 0;
        }
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, 32, 32, Size(32, 32));
    return t;
}

double ourFps(GLView* view, Texture2D* texture, int n) {
    Scene scene(n, texture);
    for (int i = 0; i < 10; ++i) scene.frame(view);  // warm-up
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        scene.move(1.0f / 60);
        scene.frame(view);
    }
    const double s = seconds(start, Clock::now());
    PoolManager::getInstance()->getCurrentPool()->clear();
    return kFrames / s;
}

double headlessFrameMs(Texture2D* texture, int n) {
    Scene scene(n, texture);
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kWidth, kHeight));
    view->retain();
    for (int i = 0; i < 5; ++i) scene.frame(view);
    const int frames = 200;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.move(1.0f / 60);
        scene.frame(view);
    }
    const double ms = seconds(start, Clock::now()) * 1000 / frames;
    view->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(atoi(argv[i]));
    if (counts.empty()) counts = {2000, 20000};
    GL::setRecording(false);  // measured as a game runs: nothing recorded

    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_sprites", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            Texture2D* texture = spriteTexture();
            std::vector<double> ours;
            for (int n : counts) ours.push_back(ourFps(view, texture, n));
            texture->release();  // before its context goes
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
            PoolManager::getInstance()->getCurrentPool()->clear();
            const bool havePeer = bench::haveTestsprite();
            printf("%-8s %12s %12s %8s   (960x640 window, vsync off, %d frames)\n", "sprites", "ours fps",
                   "peer fps", "ratio", kFrames);
            for (size_t i = 0; i < counts.size(); ++i) {
                const double peer = havePeer ? bench::testspriteFps(counts[i], kFrames) : 0;
                printf("%-8d %12.1f %12.1f %8.2f\n", counts[i], ours[i], peer, peer > 0 ? ours[i] / peer : 0.0);
            }
            if (!havePeer) printf("peer: %s/testsprite2 not found (Debian package libsdl2-tests)\n", bench::kTestspriteDir);
        } else {
            printf("no GL window could be made on DISPLAY=%s\n", display);
        }
    } else {
        printf("no display: run under xvfb-run for the window figures\n");
    }

    setenv("DORV_HEADLESS", "1", 1);
    Texture2D* texture = spriteTexture();
    printf("headless frame, 20000 sprites (visit + sort + batch, no GL): %.3f ms\n", headlessFrameMs(texture, 20000));
    texture->release();
    return 0;
}
