// N moving 32 x 32 sprites of one texture in a real 960 x 640 window (run it
// under xvfb-run), vsync off: frames per second beside two peers in the same
// X server:
//  - a plain program that moves the same sprites, writes them all into one
//    vertex buffer and draws them with one call of the GL layer (no nodes,
//    no renderer: the rasteriser's limit);
//  - SDL's testsprite2 drawing the same number of sprites with its OpenGL
//    renderer.
// Then the headless frame time (visit, sort, batch; no GL) for 20,000 sprites
// beside the plain program. Ours and each peer run in pairs (at least 5;
// twice as many and one more headless): the medians and the median of the
// pairs' ratios with their range. The plain program's frame is checked once
// against ours in the record: the same quads (exit status 1 when not).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_sprites [pairs [N ...]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "paired_runs.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "testsprite_peer.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 960, kHeight = 640;
constexpr float kDt = 1.0f / 60;
constexpr int kHeadlessSprites = 20000;
constexpr int kHeadlessFrames = 200;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Window frames a run: 600 at 2,000 sprites, fewer for more, about the same time.
int windowFrames(int n) { return std::max(120, std::min(600, 1200000 / std::max(n, 1))); }

// Where the sprites start and how they move: the same for ours and the plain peer.
struct Motion {
    std::vector<Vec2> position, velocity;
    explicit Motion(int n) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> x(16, kWidth - 16), y(16, kHeight - 16), v(-120, 120);
        for (int i = 0; i < n; ++i) {
            position.emplace_back(x(rng), y(rng));
            velocity.emplace_back(v(rng), v(rng));
        }
    }
    // Sprite i's next position; bounces off the window's edges.
    Vec2 step(size_t i, const Vec2& at) {
        const Vec2 p = at + velocity[i] * kDt;
        if (p.x < 16 || p.x > kWidth - 16) velocity[i].x = -velocity[i].x;
        if (p.y < 16 || p.y > kHeight - 16) velocity[i].y = -velocity[i].y;
        return p;
    }
};

void present(GLView* view) {
    if (view->isHeadless()) return;
    view->swapBuffers();
    view->pollEvents();
}

struct Scene {
    Node* root = nullptr;
    std::vector<Sprite*> sprites;
    Motion motion;

    Scene(int n, Texture2D* texture) : motion(n) {
        root = new Node();
        for (int i = 0; i < n; ++i) {
            Sprite* s = Sprite::createWithTexture(texture);
            s->setPosition(motion.position[static_cast<size_t>(i)]);
            root->addChild(s);
            sprites.push_back(s);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Scene() {
        root->removeAllChildren();
        root->release();
    }
    void frame(GLView* view) {
        for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->setPosition(motion.step(i, sprites[i]->getPosition()));
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.5f, 0.5f, 0.5f, 1));
        root->visit(r, Mat4::IDENTITY, 0);
        r->render();
        present(view);
    }
};

// The plain peer: positions in an array, every sprite's quad written into one
// array each frame and drawn with one call, with the sprites' own program,
// texture and blend.
struct Plain {
    Motion motion;
    std::vector<V3F_C4B_T2F_Quad> quads;
    Texture2D* texture;
    GLProgram* program;
    BlendFunc blend;

    Plain(int n, Texture2D* t, GLProgram* p, const BlendFunc& b)
        : motion(n), quads(static_cast<size_t>(n)), texture(t), program(p), blend(b) {
        for (V3F_C4B_T2F_Quad& q : quads) {
            q.bl.texCoords = Tex2F(0, 1);
            q.br.texCoords = Tex2F(1, 1);
            q.tl.texCoords = Tex2F(0, 0);
            q.tr.texCoords = Tex2F(1, 0);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
        }
    }
    void frame(GLView* view) {
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.5f, 0.5f, 0.5f, 1));
        for (size_t i = 0; i < quads.size(); ++i) {
            const Vec2 p = motion.position[i] = motion.step(i, motion.position[i]);
            const float x1 = p.x - 16, y1 = p.y - 16, x2 = p.x + 16, y2 = p.y + 16;
            V3F_C4B_T2F_Quad& q = quads[i];
            q.bl.vertices = Vec3(x1, y1, 0);
            q.br.vertices = Vec3(x2, y1, 0);
            q.tl.vertices = Vec3(x1, y2, 0);
            q.tr.vertices = Vec3(x2, y2, 0);
        }
        program->use();
        program->setUniformsForBuiltins();
        GL::bindTexture(texture->getName());
        GL::setBlend(blend);
        GL::drawQuads(quads.data(), quads.size());
        GL::flush();
        GL::endFrame();
        present(view);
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

// What one recorded frame drew: its quads in draw order, its draw calls, and
// the last program, texture and blend set.
struct Drawn {
    std::vector<V3F_C4B_T2F_Quad> quads;
    size_t draws = 0, drawnQuads = 0;
    uint32_t program = 0, texture = 0;
    BlendFunc blend;
};

template <class S>
Drawn recordedFrame(S& scene, GLView* view) {
    GL::setRecording(true);
    scene.frame(view);
    Drawn d;
    for (const GLRecord& e : GL::getRecord()) {
        if (e.type == GLRecord::Type::Command) d.quads.insert(d.quads.end(), e.quads.begin(), e.quads.end());
        if (e.type == GLRecord::Type::Draw) {
            ++d.draws;
            d.drawnQuads += e.count;
        }
        if (e.type == GLRecord::Type::UseProgram) d.program = e.id;
        if (e.type == GLRecord::Type::BindTexture) d.texture = e.id;
        if (e.type == GLRecord::Type::Blend) d.blend = e.blend;
    }
    GL::setRecording(false);
    return d;
}

bool sameVertex(const V3F_C4B_T2F& a, const V3F_C4B_T2F& b) {
    return std::fabs(a.vertices.x - b.vertices.x) <= 1e-4f && std::fabs(a.vertices.y - b.vertices.y) <= 1e-4f &&
           a.vertices.z == b.vertices.z && a.texCoords.u == b.texCoords.u && a.texCoords.v == b.texCoords.v &&
           a.colors == b.colors;
}

// One frame of each, after the same moves: the plain peer draws our quads
// (positions within 1e-4 points, texture coordinates and colours exactly) in
// one call, with our program, texture and blend.
bool plainChecked(Scene& ours, Plain& plain, GLView* view) {
    const Drawn o = recordedFrame(ours, view);
    Drawn p = recordedFrame(plain, view);
    p.quads = plain.quads;
    bool ok = o.quads.size() == ours.sprites.size() && p.draws == 1 && p.drawnQuads == o.quads.size() &&
              p.program == o.program && p.texture == o.texture && p.blend == o.blend;
    for (size_t i = 0; ok && i < o.quads.size(); ++i) {
        const V3F_C4B_T2F *a = &o.quads[i].tl, *b = &p.quads[i].tl;
        for (int k = 0; k < 4; ++k) ok = ok && sameVertex(a[k], b[k]);
    }
    if (!ok)
        printf("  the plain peer does not draw our quads: ours %zu quads in %zu draws, the peer %zu in %zu\n",
               o.quads.size(), o.draws, p.drawnQuads, p.draws);
    return ok;
}

template <class S>
double framesPerSecond(S& scene, GLView* view, int frames) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) scene.frame(view);
    return frames / seconds(start, Clock::now());
}

template <class S>
double frameMs(S& scene, GLView* view, int frames) {
    return 1000.0 / framesPerSecond(scene, view, frames);
}

bool window(GLView* view, const std::vector<int>& counts, int pairs) {
    Texture2D* texture = spriteTexture();
    const bool haveTestsprite = bench::haveTestsprite();
    bool ok = true;
    printf("window 960x640, vsync off\n");
    bench::printHeader("frames", "second", pairs);
    for (int n : counts) {
        const int frames = windowFrames(n);
        {
            Scene ours(n, texture);
            Plain plain(n, texture, ours.sprites[0]->getGLProgram(), ours.sprites[0]->getBlendFunc());
            for (int i = 0; i < 10; ++i) {  // warm-up
                ours.frame(view);
                plain.frame(view);
            }
            ok = plainChecked(ours, plain, view) && ok;
            bench::Paired vsPlain(true), vsTestsprite(true);
            bench::pairedRuns(
                pairs, [&] { return framesPerSecond(ours, view, frames); },
                [&] { return framesPerSecond(plain, view, frames); },
                [&] { return haveTestsprite ? bench::testspriteFps(n, frames) : 0.0; }, &vsPlain, &vsTestsprite);
            char what[64];
            snprintf(what, sizeof(what), "%d, one buffer (%d fr.)", n, frames);
            bench::printRow(what, vsPlain, 1);
            snprintf(what, sizeof(what), "%d, testsprite2", n);
            bench::printRow(what, vsTestsprite, 1);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (!haveTestsprite) printf("peer: %s/testsprite2 not found (Debian package libsdl2-tests)\n", bench::kTestspriteDir);
    texture->release();  // before its context goes
    return ok;
}

bool headless(int pairs) {
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kWidth, kHeight));
    view->retain();
    Texture2D* texture = spriteTexture();
    bool ok = true;
    {
        Scene ours(kHeadlessSprites, texture);
        Plain plain(kHeadlessSprites, texture, ours.sprites[0]->getGLProgram(), ours.sprites[0]->getBlendFunc());
        for (int i = 0; i < 5; ++i) {
            ours.frame(view);
            plain.frame(view);
        }
        ok = plainChecked(ours, plain, view);
        printf("headless, %d sprites: frame = move + visit + sort + batch, no GL, %d frames a run\n", kHeadlessSprites,
               kHeadlessFrames);
        bench::printHeader("ms", "frame", pairs);
        const bench::Paired p = bench::pairedRuns(
            pairs, false, [&] { return frameMs(ours, view, kHeadlessFrames); },
            [&] { return frameMs(plain, view, kHeadlessFrames); });
        bench::printRow("frame, one buffer", p, 3);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    texture->release();
    view->release();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = std::max(5, argc > 1 ? atoi(argv[1]) : 5);
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, atoi(argv[i])));
    if (counts.empty()) counts = {2000, 20000};
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    bool ok = true;

    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_sprites", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            ok = window(view, counts, pairs) && ok;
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
    ok = headless(2 * pairs + 1) && ok;
    return ok ? 0 : 1;
}
