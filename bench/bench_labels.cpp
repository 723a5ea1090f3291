// 2,000 labels of 16 characters (DejaVu Sans 14) in a real 960 x 640 window
// (run it under xvfb-run), vsync off, frames per second:
//  - static: the same texts drawn every frame;
//  - changing: every label gets a new text every frame, then drawn.
// Two peers, each measured in turns with ours (paired runs):
//  - plain: a glyph-atlas renderer (bench/glyph_peer.h): the glyphs in one
//    texture, every text's quads in one vertex buffer and one draw call;
//    static texts are written to the buffer once, changing ones are laid out
//    again every frame. Its frame is checked once against ours, pixel by pixel.
//  - SDL2_ttf with SDL's OpenGL renderer in the same X server, run as a child
//    process: static draws one pre-rendered texture per label, changing
//    renders each text to a new texture every frame.
// Then our headless frame time (layout, visit, batch, no GL).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_labels
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

#ifdef DORV_HAVE_SDL_TTF
#include <SDL.h>
#include <SDL_ttf.h>
#endif

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLabels = 2000;
constexpr int kStaticFrames = 150;
constexpr int kRounds = 5;
constexpr int kChangingFrames = 60;
constexpr int kWidth = 960, kHeight = 640;
constexpr float kFontSize = 14;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Sixteen characters: a fixed word and the label's and the frame's numbers.
std::string text(int label, int frame) {
    char t[32];
    snprintf(t, sizeof(t), "Label%04d f%05d", label % 10000, frame % 100000);
    return t;
}

std::vector<Vec2> positions() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> x(0, kWidth - 140), y(0, kHeight - 20);
    std::vector<Vec2> out;
    for (int i = 0; i < kLabels; ++i) out.emplace_back(x(rng), y(rng));
    return out;
}

struct LabelScene {
    Node* root = new Node();
    std::vector<Label*> labels;
    explicit LabelScene(const std::vector<Vec2>& at) {
        for (int i = 0; i < kLabels; ++i) {
            Label* l = Label::createWithTTF(text(i, 0), kFont, kFontSize);
            l->setAnchorPoint(Vec2(0, 0));
            l->setPosition(at[static_cast<size_t>(i)]);
            root->addChild(l);
            labels.push_back(l);
        }
    }
    ~LabelScene() {
        root->removeAllChildren();
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void retext(int frame) {
        for (int i = 0; i < kLabels; ++i) labels[static_cast<size_t>(i)]->setString(text(i, frame));
    }
};

void drawFrame(Node* root, GLView* view) {
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(view, Color4F(0.2f, 0.2f, 0.2f, 1));
    root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    view->swapBuffers();
    view->pollEvents();
}

// Frames per second of `frames` frames; `change` gives every label a new text first.
double ourFps(GLView* view, LabelScene& scene, int frames, bool change) {
    for (int i = 0; i < 5; ++i) drawFrame(scene.root, view);
    const auto start = Clock::now();
    for (int f = 1; f <= frames; ++f) {
        if (change) scene.retext(f);
        drawFrame(scene.root, view);
    }
    return frames / seconds(start, Clock::now());
}

double headlessLabelsMs(const std::vector<Vec2>& at, bool change) {
    LabelScene scene(at);
    GLView* view = GLView::createWithRect("bench headless", Rect(0, 0, kWidth, kHeight));
    view->retain();
    const int frames = change ? 30 : 100;
    for (int i = 0; i < 3; ++i) drawFrame(scene.root, view);
    const auto start = Clock::now();
    for (int f = 1; f <= frames; ++f) {
        if (change) scene.retext(f);
        drawFrame(scene.root, view);
    }
    const double ms = seconds(start, Clock::now()) * 1000 / frames;
    view->release();
    return ms;
}

#ifdef DORV_HAVE_SDL_TTF
// The peer, in its own process: prints "static changing" frames per second.
int runPeer() {
    setenv("SDL_RENDER_VSYNC", "0", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    TTF_Font* font = TTF_OpenFont(kFont, static_cast<int>(kFontSize));
    if (!renderer || !font) return 1;
    const std::vector<Vec2> at = positions();
    const SDL_Color white{255, 255, 255, 255};
    auto make = [&](const std::string& s, SDL_Rect* r) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, s.c_str(), white);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        r->w = surface->w;
        r->h = surface->h;
        SDL_FreeSurface(surface);
        return texture;
    };
    auto pump = [] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    };
    std::vector<SDL_Texture*> textures;
    std::vector<SDL_Rect> rects(kLabels);
    for (int i = 0; i < kLabels; ++i) {
        SDL_Rect& r = rects[static_cast<size_t>(i)];
        r.x = static_cast<int>(at[static_cast<size_t>(i)].x);
        r.y = static_cast<int>(at[static_cast<size_t>(i)].y);
        textures.push_back(make(text(i, 0), &r));
    }
    auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 51, 51, 51, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < kLabels; ++i)
            SDL_RenderCopy(renderer, textures[static_cast<size_t>(i)], nullptr, &rects[static_cast<size_t>(i)]);
        SDL_RenderPresent(renderer);
        pump();
    };
    for (int i = 0; i < 5; ++i) frame();
    auto start = Clock::now();
    for (int f = 0; f < kStaticFrames; ++f) frame();
    const double fixed = kStaticFrames / seconds(start, Clock::now());
    start = Clock::now();
    for (int f = 1; f <= kChangingFrames; ++f) {
        for (int i = 0; i < kLabels; ++i) {
            SDL_DestroyTexture(textures[static_cast<size_t>(i)]);
            textures[static_cast<size_t>(i)] = make(text(i, f), &rects[static_cast<size_t>(i)]);
        }
        frame();
    }
    const double changing = kChangingFrames / seconds(start, Clock::now());
    printf("%f %f\n", fixed, changing);
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
#endif

// Runs this program as the peer and reads its two figures; false without one.
bool peerFps(const char* self, double* fixed, double* changing) {
#ifdef DORV_HAVE_SDL_TTF
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", self, "--peer", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    FILE* in = fdopen(out[0], "r");
    const bool ok = fscanf(in, "%lf %lf", fixed, changing) == 2;
    fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    (void)self;
    (void)fixed;
    (void)changing;
    return false;
#endif
}

// The plain peer's frames per second over `frames` frames; `change` lays
// every text out again each frame (texts of frame f as ours gets them).
double plainFps(bench::GlyphPeer& peer, const std::vector<Vec2>& at, int frames, bool change) {
    auto layout = [&](int frame) {
        peer.clearText();
        for (int i = 0; i < kLabels; ++i)
            peer.addText(text(i, frame).c_str(), at[static_cast<size_t>(i)].x, at[static_cast<size_t>(i)].y);
        peer.upload();
    };
    layout(0);
    for (int i = 0; i < 5; ++i) {
        peer.draw(0.2f);
        peer.swap();
    }
    const auto start = Clock::now();
    for (int f = 1; f <= frames; ++f) {
        if (change) layout(f);
        peer.draw(0.2f);
        peer.swap();
    }
    return frames / seconds(start, Clock::now());
}

// One frame of ours and one of the peer with the texts of `frame`, compared on screen.
bool checkFrame(const char* what, GLView* view, LabelScene& scene, bench::GlyphPeer& peer,
                const std::vector<Vec2>& at, int frame) {
    scene.retext(frame);
    Renderer* r = Director::getInstance()->getRenderer();
    r->beginFrame(view, Color4F(0.2f, 0.2f, 0.2f, 1));
    scene.root->visit(r, Mat4::IDENTITY, 0);
    r->render();
    const std::vector<unsigned char> ours = bench::readFrame(kWidth, kHeight);
    view->swapBuffers();
    const std::vector<unsigned char> theirs = peer.instead(view->getWindow(), [&] {
        peer.clearText();
        for (int i = 0; i < kLabels; ++i)
            peer.addText(text(i, frame).c_str(), at[static_cast<size_t>(i)].x, at[static_cast<size_t>(i)].y);
        peer.upload();
        peer.draw(0.2f);
        std::vector<unsigned char> px = bench::readFrame(kWidth, kHeight);
        peer.swap();
        return px;
    });
    return bench::sameFrame(what, ours, theirs, 51);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef DORV_HAVE_SDL_TTF
    if (argc > 1 && strcmp(argv[1], "--peer") == 0) return runPeer();
#endif
    (void)argc;
    GL::setRecording(false);  // measured as a game runs: nothing recorded
    const std::vector<Vec2> at = positions();
    bool checked = true;

    const char* display = getenv("DISPLAY");
    if (display && *display) {
        GLView* view = GLView::createWithRect("bench_labels", Rect(0, 0, kWidth, kHeight));
        if (view && !view->isHeadless()) {
            view->retain();
            Director::getInstance()->setOpenGLView(view);
            printf("%d labels of 16 characters, DejaVu Sans %g, 960x640 window, vsync off; frames per second, %d "
                   "paired runs\n",
                   kLabels, static_cast<double>(kFontSize), kRounds);
            std::vector<double> oursStatic, oursChanging, plainStatic, plainChanging, ttfStatic, ttfChanging;
            bench::GlyphPeer plain;
            const bool havePlain = plain.open(kFont, kFontSize, kWidth, kHeight);
            {
                LabelScene scene(at);
                if (havePlain) {
                    checked = checkFrame("static texts", view, scene, plain, at, 0) && checked;
                    checked = checkFrame("new texts (frame 7)", view, scene, plain, at, 7) && checked;
                    scene.retext(0);
                }
                GLFWwindow* window = view->getWindow();
                for (int round = 0; round < kRounds; ++round) {
                    for (bool change : {false, true}) {
                        const int frames = change ? kChangingFrames : kStaticFrames;
                        (change ? oursChanging : oursStatic).push_back(ourFps(view, scene, frames, change));
                        if (havePlain)
                            (change ? plainChanging : plainStatic)
                                .push_back(plain.instead(window, [&] { return plainFps(plain, at, frames, change); }));
                    }
                    double s = 0, c = 0;
                    bench::showWindow(window, false);
                    if (peerFps(argv[0], &s, &c)) {
                        ttfStatic.push_back(s);
                        ttfChanging.push_back(c);
                    }
                    bench::showWindow(window, true);
                }
            }
            if (havePlain) {
                bench::printPaired("static texts, plain atlas peer", "fps", oursStatic, plainStatic, true);
                bench::printPaired("new texts every frame, plain", "fps", oursChanging, plainChanging, true);
            } else {
                printf("plain peer: no window or font for it\n");
            }
            if (!ttfStatic.empty()) {
                bench::printPaired("static texts, SDL2_ttf", "fps", oursStatic, ttfStatic, true);
                bench::printPaired("new texts every frame, SDL2_ttf", "fps", oursChanging, ttfChanging, true);
                printf("SDL2_ttf peer: TTF_RenderUTF8_Blended with SDL's OpenGL renderer\n");
            } else {
                printf("SDL2_ttf peer: not available (Debian package libsdl2-ttf-dev at build time)\n");
            }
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
    const double staticMs = headlessLabelsMs(at, false);
    const double changingMs = headlessLabelsMs(at, true);
    printf("ours headless (no GL): %.3f ms a frame of static texts, %.3f ms with new texts\n", staticMs, changingMs);
    return checked ? 0 : 1;
}
