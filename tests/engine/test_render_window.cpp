// One scene drawn in a real window (Xvfb, Mesa's software GL) and read back
// pixel by pixel, and the same frame's record read by the evaluator: both
// must tell the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "2d/CCDrawNode.h"
#include "2d/CCLayer.h"
#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "platform/CCImage.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "support/RecordEvaluator.h"

using namespace cocos2d;

namespace {

struct RGBA {
    float r, g, b, a;
};
struct RGB {
    float r, g, b;
};

// The colour the record says a pixel gets: every command covering it blended
// over the clear colour in order, with the texel each texture holds.
RGBA predict(const std::vector<GLRecord>& record, float x, float y, const std::map<uint32_t, Color4B>& texels) {
    RGBA dst{0, 0, 0, 1};
    bool scissor = false;
    GLBox box;
    auto factor = [](uint32_t f, const RGBA& s) {
        switch (f) {
        case glconst::ONE: return 1.0f;
        case glconst::SRC_ALPHA: return s.a;
        case glconst::ONE_MINUS_SRC_ALPHA: return 1 - s.a;
        default: return 0.0f;
        }
    };
    for (const GLRecord& e : record) {
        if (e.type == GLRecord::Type::Clear) dst = {e.color.r, e.color.g, e.color.b, e.color.a};
        if (e.type == GLRecord::Type::Scissor) scissor = e.enabled;
        if (e.type == GLRecord::Type::ScissorBox) box = e.box;
        if (e.type != GLRecord::Type::Command) continue;
        if (scissor && !testsupport::insideBox(x, y, box)) continue;
        auto blend = [&](Color4B v, uint32_t texture, const BlendFunc& b) {
            Color4B t(255, 255, 255, 255);
            auto it = texels.find(texture);
            if (texture && it != texels.end()) t = it->second;
            RGBA s{v.r * t.r / 65025.0f, v.g * t.g / 65025.0f, v.b * t.b / 65025.0f, v.a * t.a / 65025.0f};
            const float fs = factor(b.src, s), fd = factor(b.dst, s);
            dst = {s.r * fs + dst.r * fd, s.g * fs + dst.g * fd, s.b * fs + dst.b * fd, dst.a};
        };
        for (const auto& q : e.quads)
            if (testsupport::insideQuad(x, y, q)) blend(q.tl.colors, e.texture, e.blend);
        // Line work: premultiplied colour, no texture.
        for (size_t i = 0; i + 2 < e.triangles.size(); i += 3)
            if (testsupport::insideTriangle(x, y, e.triangles[i].vertices, e.triangles[i + 1].vertices,
                                            e.triangles[i + 2].vertices))
                blend(e.triangles[i].colors, 0, BlendFunc::ALPHA_PREMULTIPLIED);
    }
    return dst;
}

Texture2D* solid(Color4B c, std::map<uint32_t, Color4B>* texels) {
    std::vector<unsigned char> px(8 * 8 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, 8, 8, Size(8, 8));
    t->autorelease();
    (*texels)[t->getName()] = c;
    return t;
}

class WindowScene : public ::testing::Test, public testsupport::FrameView {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        if (!openFrame("pixels", Rect(0, 0, 200, 100), true)) GTEST_SKIP() << "no GL window could be made";
        GL::setRecording(true);
        LayerColor* background = LayerColor::create();
        background->setColor(Color3B(0, 0, 255));
        background->setTag(1);
        root_->addChild(background, -10);
    }
    void TearDown() override {
        if (!view_ || view_->isHeadless()) return;
        GL::resetRecording();
        closeFrame();  // closes the window
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Draws the frame into the back buffer and leaves it there to be read.
    const std::vector<GLRecord>& draw() { return frame(); }
    void expectPixel(const std::vector<GLRecord>& record, int x, int y, RGB expected) {
        SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
        const Color4B p = GL::readPixel(x, y);
        // Pixel centres: (x + 0.5, y + 0.5) in points, which are pixels here.
        const RGBA r = predict(record, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, texels_);
        EXPECT_NEAR(p.r, expected.r * 255, 3);
        EXPECT_NEAR(p.g, expected.g * 255, 3);
        EXPECT_NEAR(p.b, expected.b * 255, 3);
        EXPECT_NEAR(r.r * 255, p.r, 3) << "the record predicts another colour";
        EXPECT_NEAR(r.g * 255, p.g, 3) << "the record predicts another colour";
        EXPECT_NEAR(r.b * 255, p.b, 3) << "the record predicts another colour";
    }
    std::map<uint32_t, Color4B> texels_;
};

TEST_F(WindowScene, PositionsBlendingAndOrderAgreeInPixelsAndRecord) {
    // A half-transparent red square over the blue background.
    Sprite* half = Sprite::createWithTexture(solid(Color4B(255, 0, 0, 128), &texels_));
    half->setScale(2.5f);  // 20 x 20
    half->setPosition(40, 50);
    root_->addChild(half);
    // Two squares of one white texture, coloured by their vertices: the later
    // one is on top where they overlap, and both are one draw call.
    Texture2D* white = solid(Color4B(255, 255, 255, 255), &texels_);
    Sprite* under = Sprite::createWithTexture(white);
    Sprite* over = Sprite::createWithTexture(white);
    under->setScale(2.5f);
    over->setScale(2.5f);
    under->setColor(Color3B(0, 255, 0));
    over->setColor(Color3B(255, 255, 0));
    under->setPosition(100, 50);
    over->setPosition(110, 50);
    under->setTag(2);
    over->setTag(3);
    root_->addChild(under);
    root_->addChild(over);
    // Global Z lifts a sprite added first above everything else.
    Sprite* lifted = Sprite::createWithTexture(white);
    lifted->setColor(Color3B(255, 0, 255));
    lifted->setPosition(160, 50);
    lifted->setScale(2.5f);
    lifted->setGlobalZOrder(5);
    lifted->setTag(4);
    root_->addChild(lifted, -20);  // below the background by local z, above by global z

    const auto& record = draw();
    expectPixel(record, 5, 5, {0, 0, 1});                     // background
    expectPixel(record, 40, 50, {128 / 255.f, 0, 127 / 255.f});  // 50 % red over blue
    expectPixel(record, 95, 50, {0, 1, 0});                   // under alone
    expectPixel(record, 105, 50, {1, 1, 0});                  // the overlap shows the later sprite
    expectPixel(record, 160, 50, {1, 0, 1});                  // lifted by global Z
    expectPixel(record, 31, 50, {128 / 255.f, 0, 127 / 255.f});  // edges where the record says
    expectPixel(record, 29, 50, {0, 0, 1});
    EXPECT_EQ(testsupport::topMostAt(record, 105, 50)->nodeTag, 3);
    EXPECT_EQ(testsupport::topMostAt(record, 160, 50)->nodeTag, 4);
    EXPECT_EQ(testsupport::topMostAt(record, 5, 5)->nodeTag, 1);
}

// A scissor command pair around a sprite: only its box is drawn.
class ScissorBox : public Node {
public:
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _on.init(_globalZOrder);
        _on.func = [] {
            Director::getInstance()->getOpenGLView()->setScissorInPoints(90, 40, 20, 20);
            GL::enableScissor(true);
        };
        renderer->addCommand(&_on);
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t flags) override {
        Node::visit(renderer, parentTransform, flags);
        _off.init(_globalZOrder);
        _off.func = [] { GL::enableScissor(false); };
        renderer->addCommand(&_off);
    }

private:
    CustomCommand _on, _off;
};

TEST_F(WindowScene, AScissorKeepsTheDrawsBetweenItsCommandsInsideItsBox) {
    Texture2D* white = solid(Color4B(255, 255, 255, 255), &texels_);
    auto* clip = new ScissorBox();
    Sprite* big = Sprite::createWithTexture(white);
    big->setScale(10);  // 80 x 80 around (100, 50)
    big->setPosition(100, 50);
    clip->addChild(big);
    root_->addChild(clip);
    clip->release();
    const auto& record = draw();
    EXPECT_FALSE(view_->isScissorEnabled());
    expectPixel(record, 100, 50, {1, 1, 1});
    expectPixel(record, 85, 50, {0, 0, 1});  // inside the sprite, outside the box
    expectPixel(record, 100, 62, {0, 0, 1});
    auto inside = testsupport::quadsInsideScissor(record);
    EXPECT_TRUE(inside.empty());  // the sprite is larger than the box
    EXPECT_EQ(testsupport::topMostAt(record, 85, 50)->nodeTag, 1);
}

TEST_F(WindowScene, ASegmentWithRoundCapsCoversWhatTheRecordSays) {
    DrawNode* d = DrawNode::create();
    d->drawSegment(Vec2(50, 50), Vec2(150, 50), 10, Color4F(1, 1, 1, 0.5f));
    root_->addChild(d);
    const auto& record = draw();
    const RGB half{127.5f / 255, 127.5f / 255, 1};  // half white over blue
    expectPixel(record, 100, 55, half);   // the body
    expectPixel(record, 44, 50, half);    // the round cap beyond the start
    expectPixel(record, 100, 62, {0, 0, 1});
    expectPixel(record, 42, 58, {0, 0, 1});  // the cap's corner is cut away
}

TEST_F(WindowScene, APremultipliedHalfAlphaPixelBlendsWithOne) {
    const unsigned char texel[4] = {128, 0, 0, 128};  // red at half alpha, premultiplied
    std::vector<unsigned char> px;
    for (int i = 0; i < 64; ++i) px.insert(px.end(), texel, texel + 4);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(px.data(), static_cast<ssize_t>(px.size()), 8, 8, 8, true));
    auto* t = new Texture2D();
    ASSERT_TRUE(t->initWithImage(image));
    image->release();
    texels_[t->getName()] = Color4B(128, 0, 0, 128);
    Sprite* s = Sprite::createWithTexture(t);
    t->release();
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    s->setPosition(100, 50);
    root_->addChild(s);
    const auto& record = draw();
    expectPixel(record, 100, 50, {128 / 255.f, 0, 127 / 255.f});
}

// Textures made in a window that has closed own nothing in the next window's
// context, although their old ids are names there again: freeing or
// refilling one must leave the new window's textures alone.
TEST_F(WindowScene, ATextureOfAClosedWindowLeavesTheNextWindowsTexturesAlone) {
    std::map<uint32_t, Color4B> oldTexels;
    Texture2D* freed = solid(Color4B(255, 0, 0, 255), &oldTexels);
    Texture2D* refilled = solid(Color4B(255, 0, 0, 255), &oldTexels);
    freed->retain();
    refilled->retain();
    const uint32_t freedName = freed->getName(), refilledName = refilled->getName();
    Director::getInstance()->setOpenGLView(nullptr);
    view_->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the first window and its context go
    view_ = GLView::createWithRect("pixels again", Rect(0, 0, 200, 100));
    ASSERT_TRUE(view_ && !view_->isHeadless());
    view_->retain();
    Director::getInstance()->setOpenGLView(view_);

    Texture2D* green = solid(Color4B(0, 255, 0, 255), &texels_);
    Texture2D* blue = solid(Color4B(0, 0, 255, 255), &texels_);
    ASSERT_EQ(green->getName(), freedName) << "the new context did not hand out the old names again";
    ASSERT_EQ(blue->getName(), refilledName) << "the new context did not hand out the old names again";
    freed->release();  // must not delete the green texture
    const std::vector<unsigned char> white(8 * 8 * 4, 255);
    ASSERT_TRUE(refilled->initWithData(white.data(), static_cast<ssize_t>(white.size()), PixelFormat::RGBA8888, 8, 8,
                                       Size(8, 8)));  // must not overwrite the blue one
    texels_[refilled->getName()] = Color4B(255, 255, 255, 255);
    for (Texture2D* t : {green, blue}) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setScale(2.5f);
        s->setPosition(t == green ? 50.0f : 150.0f, 50);
        root_->addChild(s);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();  // the freed texture goes now
    ASSERT_TRUE(GL::hasContext());
    const auto& record = draw();
    expectPixel(record, 50, 50, {0, 1, 0});
    expectPixel(record, 150, 50, {0, 0, 1});
    refilled->release();
}

// Quads a node writes in the window's own coordinates and hands over in place.
class InPlaceSquare : public Node {
public:
    InPlaceSquare(Texture2D* texture, Vec2 at, float side, Color4B colour) : _texture(texture) {
        setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        const float h = side / 2;
        _quad.bl.vertices = Vec3(at.x - h, at.y - h, 0);
        _quad.br.vertices = Vec3(at.x + h, at.y - h, 0);
        _quad.tl.vertices = Vec3(at.x - h, at.y + h, 0);
        _quad.tr.vertices = Vec3(at.x + h, at.y + h, 0);
        for (V3F_C4B_T2F* v : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) v->colors = colour;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.initInPlace(_globalZOrder, _texture, _glProgram, BlendFunc::ALPHA_NON_PREMULTIPLIED, &_quad, 1);
        renderer->addCommand(&_command);
    }

private:
    Texture2D* _texture;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

// Frames of several draws share the one vertex buffer: a batch of sprites
// with a node's in-place quad between them (one draw of three runs), line
// work, a second texture's batch too large for the buffer's first store, and
// the same scene again, changed, in the next frame.
TEST_F(WindowScene, DrawsOfAFrameAndTheFramesAfterShareTheOneVertexBuffer) {
    Texture2D* white = solid(Color4B(255, 255, 255, 255), &texels_);
    Texture2D* red = solid(Color4B(255, 0, 0, 255), &texels_);
    auto sprite = [&](Texture2D* t, Vec2 at, Color3B colour) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(at);
        s->setColor(colour);
        root_->addChild(s);
        return s;
    };
    sprite(white, Vec2(20, 20), Color3B(0, 255, 0));
    auto* square = new InPlaceSquare(white, Vec2(40, 20), 8, Color4B(255, 255, 0, 255));
    root_->addChild(square);
    square->release();
    sprite(white, Vec2(60, 20), Color3B(0, 255, 255));
    DrawNode* line = DrawNode::create();
    line->drawSegment(Vec2(20, 50), Vec2(60, 50), 3, Color4F(1, 1, 1, 1));
    root_->addChild(line);
    // 3,000 sprites (288 KB of vertices), the last one apart.
    Sprite* last = nullptr;
    for (int i = 0; i < 3000; ++i) last = sprite(red, Vec2(120, 50), Color3B(255, 255, 255));
    last->setPosition(170, 80);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame == 2) last->setPosition(170, 20);
        const auto& record = draw();
        EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawCalls(), 3u);  // and the line's draw
        expectPixel(record, 20, 20, {0, 1, 0});
        expectPixel(record, 40, 20, {1, 1, 0});
        expectPixel(record, 60, 20, {0, 1, 1});
        expectPixel(record, 40, 50, {1, 1, 1});
        expectPixel(record, 120, 50, {1, 0, 0});
        expectPixel(record, 170, frame == 2 ? 20 : 80, {1, 0, 0});
        expectPixel(record, 170, frame == 2 ? 80 : 20, {0, 0, 1});
    }
}

// A script may make a second view while the first still exists; closing the
// first must not take the GL layer away from the one now drawing.
TEST_F(WindowScene, ClosingAnEarlierWindowLeavesTheCurrentOneDrawing) {
    GLView* second = GLView::createWithRect("second", Rect(0, 0, 200, 100));
    ASSERT_TRUE(second && !second->isHeadless());
    second->retain();
    Director::getInstance()->setOpenGLView(second);
    view_->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the first window closes
    view_ = second;
    EXPECT_TRUE(GL::hasContext());
    Sprite* s = Sprite::createWithTexture(solid(Color4B(0, 255, 0, 255), &texels_));
    s->setScale(2.5f);
    s->setPosition(100, 50);
    root_->addChild(s);
    const auto& record = draw();
    expectPixel(record, 100, 50, {0, 1, 0});
}

// A stage that does not compile and a program that does not link hand back
// what the compiler and the linker said, as text without the log's NUL.
TEST_F(WindowScene, FailedShadersAndProgramsHandBackTheirLogs) {
    const std::string fragment = GLProgram::desktopSource("void main() { gl_FragColor = vec4(1.0); }");
    std::string error;
    EXPECT_EQ(GL::createProgram("bad", GLProgram::desktopSource("void main() { gl_Position = nowhere; }"), fragment,
                                &error),
              0u);
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
    EXPECT_EQ(error.find('\0'), std::string::npos);

    error.clear();
    const uint32_t noMain = GL::createProgram("noMain", GLProgram::desktopSource("void helper() {}"), fragment, &error);
    ASSERT_NE(noMain, 0u) << error;
    EXPECT_FALSE(GL::linkProgram(noMain, &error));
    EXPECT_NE(error.find("main"), std::string::npos) << error;
    EXPECT_EQ(error.find('\0'), std::string::npos);
    GL::deleteProgram(noMain);
}

}  // namespace
