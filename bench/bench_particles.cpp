// 20 particle systems of 500 particles each (one texture), kept full, in a
// real 960 x 640 window (run it under xvfb-run), vsync off: frames per second
// of runs of 600 frames. Then the headless frame time (update, visit, batch;
// no GL) of runs of 1,000 frames. Ours and the peer run in pairs (at least 5;
// twice as many and one more headless): the medians and the median of the
// pairs' ratios with their range.
//
// The peer, measured in the same run, is the plainest way to draw the same
// picture: the same particles kept in struct-of-arrays form, advanced by one
// loop, written straight into one quad array and drawn with one call of the
// GL layer, with no nodes, scheduler or renderer between.
//
// The peer's own frame is checked once against ours in the record (the
// exit status is 1 when it differs).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_particles [pairs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "2d/CCParticleSystemQuad.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "paired_runs.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSystems = 20;
constexpr int kParticles = 500;
constexpr int kFrames = 600;
constexpr int kHeadlessFrames = 1000;
constexpr int kWidth = 960, kHeight = 640;
constexpr float kDt = 1.0f / 60;
// Every particle: 2 s of life, thrown upwards at 60 +- 20 points/s within
// +-30 degrees, pulled down by 30, shrinking from 16 to 4 and fading out.
constexpr float kLife = 2.0f;
constexpr float kSpeed = 60, kSpeedVar = 20, kAngle = 90, kAngleVar = 30, kGravity = -30;
constexpr float kStartSize = 16, kEndSize = 4;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

Vec2 emitterAt(int i) { return Vec2(80.0f + (i % 5) * 200.0f, 120.0f + (i / 5) * 140.0f); }

Texture2D* discTexture() {
    std::vector<unsigned char> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            unsigned char* p = &px[static_cast<size_t>((y * 32 + x) * 4)];
            const float d = std::hypot(x - 15.5f, y - 15.5f);
            p[0] = 255;
            p[1] = 200;
            p[2] = 80;
            p[3] = d < 12 ? 255 : d < 16 ? 96 : 0;
        }
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, 32, 32, Size(32, 32));
    return t;
}

// --- ours ----------------------------------------------------------------------

struct OurScene {
    Node* root = nullptr;
    std::vector<ParticleSystemQuad*> systems;

    explicit OurScene(Texture2D* texture) {
        root = new Node();
        root->onEnter();
        for (int i = 0; i < kSystems; ++i) {
            ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(kParticles);
            ps->setRandomStart(static_cast<uint32_t>(i + 1));
            ps->setTexture(texture);
            ps->setLife(kLife);
            ps->setEmissionRate(kParticles / kLife);
            ps->setSpeed(kSpeed);
            ps->setSpeedVar(kSpeedVar);
            ps->setAngle(kAngle);
            ps->setAngleVar(kAngleVar);
            ps->setGravity(Vec2(0, kGravity));
            ps->setStartSize(kStartSize);
            ps->setEndSize(kEndSize);
            ps->setStartColor(Color4F(1, 1, 1, 1));
            ps->setEndColor(Color4F(1, 0.5f, 0.2f, 0));
            ps->setPosition(emitterAt(i));
            root->addChild(ps);
            systems.push_back(ps);
        }
        // Two seconds in: every system full.
        for (int i = 0; i < 130; ++i) Director::getInstance()->getScheduler()->update(kDt);
    }
    ~OurScene() {
        root->onExit();
        root->removeAllChildren();
        root->release();
    }
    int particles() const {
        int n = 0;
        for (auto* s : systems) n += s->getParticleCount();
        return n;
    }
    void frame(GLView* view) {
        Director::getInstance()->getScheduler()->update(kDt);
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.1f, 0.1f, 0.2f, 1));
        root->visit(r, Mat4::IDENTITY, 0);
        r->render();
        if (!view->isHeadless()) {
            view->swapBuffers();
            view->pollEvents();
        }
    }
};

// --- the peer ------------------------------------------------------------------------

struct PeerScene {
    Texture2D* texture;
    std::vector<float> x, y, vx, vy, life, size, dsize, alpha, green, blue;
    std::vector<float> ex, ey;  // the emitter of each particle
    std::vector<V3F_C4B_T2F_Quad> quads;
    uint32_t random = 12345;

    float minus1To1() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return static_cast<float>(random * (2.0 / 4294967295.0) - 1.0);
    }
    void spawn(size_t i, float age) {
        const float a = (kAngle + kAngleVar * minus1To1()) * static_cast<float>(M_PI) / 180;
        const float s = kSpeed + kSpeedVar * minus1To1();
        x[i] = ex[i];
        y[i] = ey[i];
        vx[i] = std::cos(a) * s;
        vy[i] = std::sin(a) * s;
        life[i] = kLife - age;
        size[i] = kStartSize;
        dsize[i] = (kEndSize - kStartSize) / kLife;
        alpha[i] = green[i] = blue[i] = 1;
    }
    explicit PeerScene(Texture2D* t) : texture(t) {
        const size_t n = static_cast<size_t>(kSystems * kParticles);
        for (auto* v : {&x, &y, &vx, &vy, &life, &size, &dsize, &alpha, &green, &blue, &ex, &ey}) v->assign(n, 0);
        quads.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const Vec2 e = emitterAt(static_cast<int>(i / kParticles));
            ex[i] = e.x;
            ey[i] = e.y;
            spawn(i, kLife * static_cast<float>(i % kParticles) / kParticles);  // ages spread as in a full system
        }
        for (auto& q : quads) {
            q.bl.texCoords = Tex2F(0, 1);
            q.br.texCoords = Tex2F(1, 1);
            q.tl.texCoords = Tex2F(0, 0);
            q.tr.texCoords = Tex2F(1, 0);
        }
    }
    void step(float dt) {
        const size_t n = x.size();
        for (size_t i = 0; i < n; ++i) {
            life[i] -= dt;
            if (life[i] <= 0) spawn(i, 0);
            vy[i] += kGravity * dt;
            x[i] += vx[i] * dt;
            y[i] += vy[i] * dt;
            size[i] += dsize[i] * dt;
            alpha[i] -= dt / kLife;
            green[i] -= 0.5f * dt / kLife;
            blue[i] -= 0.8f * dt / kLife;
        }
        for (size_t i = 0; i < n; ++i) {
            const float h = size[i] / 2, a = std::max(0.0f, alpha[i]);
            const Color4B c(255, static_cast<uint8_t>(255 * green[i]), static_cast<uint8_t>(255 * blue[i]),
                            static_cast<uint8_t>(255 * a));
            V3F_C4B_T2F_Quad& q = quads[i];
            q.bl.vertices = Vec3(x[i] - h, y[i] - h, 0);
            q.br.vertices = Vec3(x[i] + h, y[i] - h, 0);
            q.tl.vertices = Vec3(x[i] - h, y[i] + h, 0);
            q.tr.vertices = Vec3(x[i] + h, y[i] + h, 0);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
        }
    }
    void frame(GLView* view) {
        step(kDt);
        Renderer* r = Director::getInstance()->getRenderer();
        r->beginFrame(view, Color4F(0.1f, 0.1f, 0.2f, 1));
        GLProgram* p = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        p->use();
        p->setUniformsForBuiltins();
        GL::bindTexture(texture->getName());
        GL::setBlend(BlendFunc::ALPHA_NON_PREMULTIPLIED);  // the texture's straight alpha, as ours
        GL::drawQuads(quads.data(), quads.size());
        GL::flush();
        GL::endFrame();
        if (!view->isHeadless()) {
            view->swapBuffers();
            view->pollEvents();
        }
    }
};

// Seconds for `frames` frames of `scene`.
template <class S>
double run(S& scene, GLView* view, int frames) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) scene.frame(view);
    return seconds(start, Clock::now());
}

// The peer draws what ours draws: one frame of each, recorded, shows the same
// number of quads with the same texture, program and blend, and the peer's
// quads are upright squares between the end and the start size.
bool peerChecked(OurScene& ours, PeerScene& peer, GLView* view) {
    auto drawn = [](size_t* quads, uint32_t* texture, uint32_t* program, BlendFunc* blend) {
        *quads = 0;
        for (const GLRecord& e : GL::getRecord()) {
            if (e.type == GLRecord::Type::Draw) *quads += e.count;
            if (e.type == GLRecord::Type::BindTexture) *texture = e.id;
            if (e.type == GLRecord::Type::UseProgram) *program = e.id;
            if (e.type == GLRecord::Type::Blend) *blend = e.blend;
        }
    };
    GL::setRecording(true);
    size_t oq = 0, pq = 0;
    uint32_t ot = 0, pt = 0, op = 0, pp = 0;
    BlendFunc ob, pb;
    ours.frame(view);
    drawn(&oq, &ot, &op, &ob);
    peer.frame(view);
    drawn(&pq, &pt, &pp, &pb);
    GL::setRecording(false);
    bool ok = oq == static_cast<size_t>(kSystems * kParticles) && pq == oq && pt == ot && pp == op && pb == ob;
    for (const V3F_C4B_T2F_Quad& q : peer.quads) {
        const float side = q.br.vertices.x - q.bl.vertices.x;
        ok = ok && side >= kEndSize - 1e-3f && side <= kStartSize + 1e-3f &&
             std::fabs(q.tl.vertices.y - q.bl.vertices.y - side) < 1e-3f && q.tl.vertices.x == q.bl.vertices.x &&
             q.br.vertices.y == q.bl.vertices.y;
    }
    if (!ok)
        printf("  the peer does not draw what ours draws: ours %zu quads (texture %u, program %u, blend %u,%u), "
               "peer %zu (texture %u, program %u, blend %u,%u)\n",
               oq, ot, op, ob.src, ob.dst, pq, pt, pp, pb.src, pb.dst);
    return ok;
}

bool measure(GLView* view, bool window, int pairs) {
    Texture2D* texture = discTexture();
    bool ok = true;
    {
        OurScene ours(texture);
        PeerScene peer(texture);
        const int drawn = ours.particles();
        const int frames = window ? kFrames : kHeadlessFrames;
        for (int i = 0; i < 10; ++i) {  // warm-up
            ours.frame(view);
            peer.frame(view);
        }
        ok = peerChecked(ours, peer, view);
        if (window) {
            printf("window, %d systems x %d (%d alive), 960x640, vsync off, %d frames a run\n", kSystems, kParticles,
                   drawn, frames);
            bench::printHeader("frames", "second", pairs);
            const bench::Paired p = bench::pairedRuns(
                pairs, true, [&] { return frames / run(ours, view, frames); },
                [&] { return frames / run(peer, view, frames); });
            bench::printRow("frames per second", p, 1);
        } else {
            printf("headless, %d systems x %d (%d alive): frame = update + visit + batch, no GL, %d frames a run\n",
                   kSystems, kParticles, drawn, frames);
            bench::printHeader("ms", "frame", pairs);
            const bench::Paired p = bench::pairedRuns(
                pairs, false, [&] { return run(ours, view, frames) * 1000 / frames; },
                [&] { return run(peer, view, frames) * 1000 / frames; });
            bench::printRow("frame", p, 4);
        }
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    texture->release();  // before its context goes
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = std::max(5, argc > 1 ? atoi(argv[1]) : 5);
    bool ok = true;
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_particles", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            ok = measure(view, true, pairs) && ok;
            Director::getInstance()->setOpenGLView(nullptr);
            view->release();
        } else {
            printf("no GL window could be made on DISPLAY=%s\n", display);
        }
    } else {
        printf("no display: run under xvfb-run for the window figures\n");
    }
    setenv("DORV_HEADLESS", "1", 1);
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kWidth, kHeight));
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    ok = measure(view, false, 2 * pairs + 1) && ok;
    Director::getInstance()->setOpenGLView(nullptr);
    view->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return ok ? 0 : 1;
}
