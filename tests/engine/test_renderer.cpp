// The renderer's ordering and batching, read from the headless record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;

namespace {

// Checks what gets drawn, and in what order, by running the renderer and the GL view without a
// window and reading back the recorded GL calls. The fixture's tests build quads and textures,
// queue commands on the director's renderer, render once, and compare the record after it is
// flattened into short strings. A quad's lower left x doubles as its label there, so each test
// gives its quads different x values. The last test leaves the renderer out and checks how a view
// turns design points into scissor pixels and clip space.
V3F_C4B_T2F_Quad unitQuad(float x, float y) {
    V3F_C4B_T2F_Quad q;
    q.bl.vertices = Vec3(x, y, 0);
    q.br.vertices = Vec3(x + 1, y, 0);
    q.tl.vertices = Vec3(x, y + 1, 0);
    q.tr.vertices = Vec3(x + 1, y + 1, 0);
    for (V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) v->colors = Color4B(255, 255, 255, 255);
    return q;
}

// The 16 bytes are 2x2 white pixels of 4 bytes each. The caller owns the reference that new
// creates and has to release it.
Texture2D* makeTexture() {
    const unsigned char px[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    auto* t = new Texture2D();
    t->initWithData(px, sizeof(px), PixelFormat::RGBA8888, 2, 2, Size(2, 2));
    return t;
}

// Renders the commands alone on a fresh frame and gives the record.
class RendererRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from here at once, so both textures stay null and the test body does
        // not run.
        if (GL::hasContext()) GTEST_SKIP() << "a window context is current";
        program_ = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        a_ = makeTexture();
        // Same pixels as the first texture but a separate object, so a split between the two comes
        // from the texture's identity and not from its content.
        b_ = makeTexture();
    }
    // Runs after a skipped SetUp too, which is why the pointers are checked for null.
    void TearDown() override {
        if (a_) a_->release();
        if (b_) b_->release();
    }
    // Commands are queued by pointer, so they and the quads they point to must outlive the render
    // call. The result is a reference: read what is needed from it before calling run again.
    const std::vector<GLRecord>& run(const std::vector<RenderCommand*>& commands) {
        GL::beginFrame();
        for (RenderCommand* c : commands) renderer_.addCommand(c);
        renderer_.render();
        return GL::getRecord();
    }
    // "q<n>" for each quad command entry (by its first vertex x), "custom",
    // "group", and "draw <count>" for each draw call.
    static std::vector<std::string> summary(const std::vector<GLRecord>& r) {
        // State entries such as binds, blends and scissor changes are left out. A command gives
        // one label however many quads it holds, and the label is the recorded x cut to an int, so
        // a quad at x 3 moved by 100 reads "q103".
        std::vector<std::string> out;
        for (const GLRecord& e : r) {
            if (e.type == GLRecord::Type::Command)
                out.push_back(e.kind == "quad" ? "q" + std::to_string(static_cast<int>(e.quads[0].bl.vertices.x))
                                               : e.kind);
            else if (e.type == GLRecord::Type::Draw)
                out.push_back("draw " + std::to_string(e.count));
        }
        return out;
    }
    // One renderer shared by all tests of the fixture, so commands have to be rendered by the test
    // that adds them.
    Renderer& renderer_ = *Director::getInstance()->getRenderer();
    GLProgram* program_ = nullptr;
    Texture2D* a_ = nullptr;
    Texture2D* b_ = nullptr;
};

TEST_F(RendererRecord, EqualMaterialsBatchAndADifferentTextureOrBlendSplits) {
    std::vector<V3F_C4B_T2F_Quad> quads;
    // The vector is filled completely before any command takes an address into it, since a later
    // push_back could move the quads.
    for (int i = 0; i < 6; ++i) quads.push_back(unitQuad(static_cast<float>(i), 0));
    QuadCommand c[6];
    const BlendFunc pre = BlendFunc::ALPHA_PREMULTIPLIED, straight = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    c[0].init(0, a_, program_, pre, &quads[0], 1, Mat4::IDENTITY);
    c[1].init(0, a_, program_, pre, &quads[1], 1, Mat4::IDENTITY);
    c[2].init(0, b_, program_, pre, &quads[2], 1, Mat4::IDENTITY);       // texture splits
    c[3].init(0, b_, program_, straight, &quads[3], 1, Mat4::IDENTITY);  // blend splits
    c[4].init(0, b_, program_, straight, &quads[4], 2, Mat4::IDENTITY);  // two quads, same batch
    const auto& r = run({&c[0], &c[1], &c[2], &c[3], &c[4]});
    // A draw's count is in quads, not commands: c[3] brings one and c[4] two, which gives "draw
    // 3". Commands are listed ahead of the draw that covers them.
    EXPECT_EQ(summary(r), (std::vector<std::string>{"q0", "q1", "draw 2", "q2", "draw 1", "q3", "q4", "draw 3"}));
    EXPECT_EQ(renderer_.getDrawCalls(), 3u);
    // The draws are preceded by the state they need, and only by changes.
    std::vector<GLRecord::Type> state;
    for (const GLRecord& e : r)
        if (e.type == GLRecord::Type::BindTexture || e.type == GLRecord::Type::Blend) state.push_back(e.type);
    // Three draws need only four changes: texture a and its blend, then texture b with the blend
    // kept, then the other blend with texture b kept.
    EXPECT_EQ(state, (std::vector<GLRecord::Type>{GLRecord::Type::BindTexture, GLRecord::Type::Blend,
                                                  GLRecord::Type::BindTexture, GLRecord::Type::Blend}));
    // Each quad command names its texture, program and blend.
    EXPECT_EQ(r[0].type, GLRecord::Type::Command);
    EXPECT_EQ(r[0].texture, a_->getName());
    EXPECT_EQ(r[0].name, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    EXPECT_EQ(r[0].blend, pre);
}

TEST_F(RendererRecord, GlobalZDecidesTheOrderStableAmongEqualsAndCustomCommandsFlush) {
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 5; ++i) quads.push_back(unitQuad(static_cast<float>(i), 0));
    QuadCommand q[5];
    q[0].init(1, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[0], 1, Mat4::IDENTITY);
    q[1].init(-1, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, Mat4::IDENTITY);
    q[2].init(0, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[2], 1, Mat4::IDENTITY);
    q[3].init(0, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[3], 1, Mat4::IDENTITY);
    q[4].init(0, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[4], 1, Mat4::IDENTITY);
    bool scissorDuringCustom = false;
    CustomCommand on, off;
    on.init(0);
    on.func = [] { GL::enableScissor(true); };
    off.init(0);
    off.func = [&] {
        // Read before the scissor is switched off, so it shows that the state set by the first
        // custom command lasted until this one.
        scissorDuringCustom = GL::isScissorEnabled();
        GL::enableScissor(false);
    };
    // Added: q0(z1) q2 on q3 off q1(z-1) q4
    const auto& r = run({&q[0], &q[2], &on, &q[3], &off, &q[1], &q[4]});
    // Sorted by z this is q1, then q2 on q3 off q4 as added, then q0. All quads share a material,
    // so only the custom commands cut the batches: q1 with q2, q3 alone, q4 with q0, even though
    // q4 and q0 differ in z.
    EXPECT_EQ(summary(r), (std::vector<std::string>{"q1", "q2", "draw 2", "custom", "q3", "draw 1", "custom", "q4",
                                                    "q0", "draw 2"}));
    EXPECT_TRUE(scissorDuringCustom);
    // The draw of q3 happens while the scissor is on, and only that one.
    bool on_ = false;
    std::vector<size_t> scissored;
    // Replays the record in order, following the scissor state, and keeps the size of each draw
    // made while it is on.
    for (const GLRecord& e : r) {
        if (e.type == GLRecord::Type::Scissor) on_ = e.enabled;
        if (e.type == GLRecord::Type::Draw && on_) scissored.push_back(e.count);
    }
    EXPECT_EQ(scissored, (std::vector<size_t>{1}));
}

TEST_F(RendererRecord, AGroupRunsItsOwnQueueAtItsPlace) {
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 3; ++i) quads.push_back(unitQuad(static_cast<float>(i), 0));
    QuadCommand q[3];
    for (int i = 0; i < 3; ++i)
        q[i].init(0, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quads[static_cast<size_t>(i)], 1, Mat4::IDENTITY);
    GroupCommand group;
    group.init(0);
    // Written out instead of using run, because the group's queue must be pushed and popped
    // between the adds.
    GL::beginFrame();
    renderer_.addCommand(&q[0]);
    renderer_.addCommand(&group);
    // Commands added from here until popGroup go to the group's queue, so q[2] is drawn where the
    // group stands, between q[0] and q[1]. One material would otherwise allow a single draw; the
    // group breaks the batch on both sides.
    renderer_.pushGroup(group.getRenderQueueID());
    renderer_.addCommand(&q[2]);
    renderer_.popGroup();
    renderer_.addCommand(&q[1]);
    renderer_.render();
    EXPECT_EQ(summary(GL::getRecord()),
              (std::vector<std::string>{"q0", "draw 1", "group", "q2", "draw 1", "q1", "draw 1"}));
}

TEST_F(RendererRecord, QuadsAreRecordedTransformedByTheirModelView) {
    V3F_C4B_T2F_Quad quad = unitQuad(0, 0);
    QuadCommand c;
    // The scale applies first, then the translation: the corner (1, 1) becomes (4, 2) and then
    // (14, 22).
    c.init(0, a_, program_, BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1,
           Mat4::createTranslation(10, 20, 0) * Mat4::createScale(4, 2, 1));
    const auto& r = run({&c});
    // Fatal on a mismatch, so the lines below never index an empty list.
    ASSERT_EQ(r[0].quads.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].quads[0].tr.vertices.x, 14);
    EXPECT_FLOAT_EQ(r[0].quads[0].tr.vertices.y, 22);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 1);  // the node's quad is left as it was
}

// A command whose quads are already in the drawn coordinates joins the batch
// of its material like any other and is recorded as it lies; the quads of the
// others are moved by their model-views as before.
TEST_F(RendererRecord, InPlaceQuadsJoinTheirMaterialsBatchAsTheyLie) {
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 5; ++i) quads.push_back(unitQuad(static_cast<float>(i), 0));
    const Mat4 moved = Mat4::createTranslation(100, 0, 0);
    const BlendFunc pre = BlendFunc::ALPHA_PREMULTIPLIED;
    QuadCommand c[4];
    c[0].init(0, a_, program_, pre, &quads[0], 1, moved);
    // Covers quads 1 and 2. Their label stays "q1", while the neighbours at 0 and 3 are moved to
    // 100 and 103; together they make the draw of 1 + 2 + 1 quads.
    c[1].initInPlace(0, a_, program_, pre, &quads[1], 2);
    c[2].init(0, a_, program_, pre, &quads[3], 1, moved);
    c[3].initInPlace(0, b_, program_, pre, &quads[4], 1);  // another texture: a draw of its own
    const auto& r = run({&c[0], &c[1], &c[2], &c[3]});
    EXPECT_EQ(summary(r), (std::vector<std::string>{"q100", "q1", "q103", "draw 4", "q4", "draw 1"}));
    // Totals the quads over both draws, 4 + 1.
    EXPECT_EQ(renderer_.getDrawnQuads(), 5u);
    EXPECT_TRUE(c[1].isInPlace());
    EXPECT_FALSE(c[2].isInPlace());
    const auto& inPlace = r[1].quads;
    ASSERT_EQ(inPlace.size(), 2u);
    // Compared exactly, with no tolerance, because these vertices must not pass through any
    // matrix.
    EXPECT_EQ(inPlace[1].tr.vertices, quads[2].tr.vertices);
    EXPECT_EQ(inPlace[1].tr.colors, quads[2].tr.colors);
    // A command reused for node-space quads moves them again.
    c[1].init(0, a_, program_, pre, &quads[1], 1, moved);
    EXPECT_FALSE(c[1].isInPlace());
    // A plain init clears the in-place mark, so quad 1 is moved by 100 again.
    EXPECT_EQ(summary(run({&c[1]})), (std::vector<std::string>{"q101", "draw 1"}));
}

}  // namespace

namespace {

TEST(GLViewScissor, DesignPointsBecomePixelsWithTheScaleAndViewportOrigin) {
    // Declared first, so it is destroyed last, after the pool has been cleared at the end of the
    // test.
    testsupport::ScopedHeadless headless;
    struct Case {
        const char* name;
        float designW, designH;
        ResolutionPolicy policy;
        Rect points;
        GLBox pixels;
    };
    const Case cases[] = {
        // 200x100 frame, 100x100 design shown whole: scale 1, centred 50 px in.
        {"show all", 100, 100, ResolutionPolicy::SHOW_ALL, Rect(10, 10, 20, 20), GLBox{60, 10, 20, 20}},
        // Stretched: x by 2, y by 2.
        {"exact fit", 100, 50, ResolutionPolicy::EXACT_FIT, Rect(10, 10, 20, 20), GLBox{20, 20, 40, 40}},
        // Fractions round outward, so no edge pixel is lost.
        {"fractions", 400, 200, ResolutionPolicy::EXACT_FIT, Rect(1, 1, 3, 3), GLBox{0, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLView* view = GLView::createWithRect("scissor", Rect(0, 0, 200, 100));
        ASSERT_TRUE(view->isHeadless());
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        view->setScissorInPoints(c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
        // Setting the box and enabling the test are separate steps; the box is checked while the
        // scissor has not yet been enabled for this case.
        EXPECT_EQ(GL::getScissorBox(), c.pixels);
        GL::enableScissor(true);
        // The view has to report the state that was switched through GL directly, not through the
        // view.
        EXPECT_TRUE(view->isScissorEnabled());
        GL::enableScissor(false);
        EXPECT_FALSE(view->isScissorEnabled());
    }
    // The projection maps the design size onto clip space.
    GLView* view = GLView::createWithRect("projection", Rect(0, 0, 200, 100));
    view->setDesignResolutionSize(100, 50, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    // The far corner of the 100x50 design must land on (1, 1), the upper right corner of clip
    // space.
    Vec2 corner = Director::getInstance()->getProjectionMatrix().transformPoint(Vec2(100, 50));
    EXPECT_NEAR(corner.x, 1, 1e-6);
    EXPECT_NEAR(corner.y, 1, 1e-6);
    // The director lets go of the view before the pool is cleared, so it does not keep pointing at
    // a view from this test.
    Director::getInstance()->setOpenGLView(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
