// The game scene and its render groups: the refusal of direct children, the
// groups' sort and move rules, the view and camera conversions, and what a
// headless frame of the running scene records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/CCSprite.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCTexture2D.h"
#include "scene/GameScene.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// Looked for as a substring of the captured log, so it has to match the scene's message letter for
// letter, spelling included.
const char* const kRefusal = "GameScene::addChild is not avaliable, please call CCGameScene::addToRenderGroup";

// Resumes one character past each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Lets a test put a node beside the groups, as nothing in the game can.
class OpenScene : public GameScene {
public:
    // The qualified call goes straight to the base class and so gets past the refusing overrides.
    // The tag doubles as z order, as it does for the groups the scene makes itself.
    void addBesideTheGroups(Node* child, int tag) { Node::addChild(child, tag, tag); }
};

// Runs the scene without a director or a frame. Nothing drains the autorelease pool between tests,
// so the fixture holds its own reference to the scene and clears the pool itself.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = GameScene::create();
        ASSERT_NE(scene_, nullptr);
        scene_->retain();
    }
    void TearDown() override {
        // Gives back the reference taken in SetUp. Clearing the pool then drops the scene's
        // autoreleased reference along with the loose nodes a test made.
        scene_->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    GameScene* scene_ = nullptr;
};

}  // namespace

TEST_F(GameSceneTest, EveryDirectAddChildIsRefusedWithOneLogLine) {
    LogCapture log;
    Node* node = Node::create();
    scene_->addChild(node);
    scene_->addChild(node, 5);
    scene_->addChild(node, 5, 7);
    scene_->addChild(node, 5, std::string("named"));
    // Through the base class too: the overrides are what every caller reaches.
    static_cast<Node*>(scene_)->addChild(node, 1, 2);
    // Four calls through GameScene and one through Node, one line each. An overload that slipped
    // through, or one that logged twice by forwarding to another, would change the sum.
    EXPECT_EQ(count(log.text(), kRefusal), 5u);
    EXPECT_EQ(scene_->getChildrenCount(), 0);
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(GameSceneTest, GroupsAreMadeOnFirstUseWithTheirSortAndMoveRules) {
    // The origin must not be zero here, or a group that follows the view and one that stays put
    // would both sit at (0, 0).
    scene_->SetViewRect(Rect(100, 50, 960, 640));
    struct Case {
        int id;
        bool needSort, canMove;
        Vec2 position;
    };
    // The ids must differ, since each row expects to find no group yet and the child count is
    // compared with the number of rows. The two bare numbers expect the same rules as terrain:
    // unsorted and following the view.
    const Case cases[] = {
        {GRQ_TERRAIN, false, true, Vec2(-100, -50)},  {GRQ_BLOCK, false, true, Vec2(-100, -50)},
        {GRQ_SHADOW, false, true, Vec2(-100, -50)},   {GRQ_SCENE_OBJ, true, true, Vec2(-100, -50)},
        {GRQ_DEFAULT_PS, false, true, Vec2(-100, -50)}, {GRQ_UI, false, false, Vec2(0, 0)},
        {GRQ_UI_UP, false, false, Vec2(0, 0)},        {0, false, true, Vec2(-100, -50)},
        {65, false, true, Vec2(-100, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Must come before the ensure call: it shows that a plain lookup creates nothing.
        EXPECT_EQ(scene_->getRenderGroup(c.id), nullptr);
        RenderGroup* g = scene_->ensureRenderGroup(c.id);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getGroupID(), c.id);
        EXPECT_EQ(g->getTag(), c.id);
        EXPECT_EQ(g->getLocalZOrder(), c.id);
        EXPECT_EQ(g->getParent(), scene_);
        EXPECT_EQ(g->isNeedSort(), c.needSort);
        EXPECT_EQ(g->canMove(), c.canMove);
        EXPECT_EQ(g->getPosition(), c.position);
        // A second request returns the same group, so no duplicate is added under that id.
        EXPECT_EQ(scene_->ensureRenderGroup(c.id), g);
        EXPECT_EQ(scene_->getRenderGroup(c.id), g);
    }
    EXPECT_EQ(scene_->getChildrenCount(), static_cast<ssize_t>(std::size(cases)));

    // A negative id gets no group, and a node sent to one is left without a parent instead of
    // landing in some other group.
    EXPECT_EQ(scene_->ensureRenderGroup(-1), nullptr);
    EXPECT_EQ(scene_->getRenderGroup(-1), nullptr);
    Node* node = Node::create();
    scene_->addChildToRenderGroup(node, -1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(scene_->getChildrenCount(), static_cast<ssize_t>(std::size(cases)));
}

TEST_F(GameSceneTest, GetRenderGroupAnswersOnlyAGroupOfThatId) {
    // Built by hand because the inherited create() would make a plain GameScene. That leaves
    // init() to the test, and the reference from new is given back at the end.
    OpenScene* open = new OpenScene();
    open->init();
    open->addBesideTheGroups(Node::create(), 20);           // not a group
    open->addBesideTheGroups(RenderGroup::create(31), 30);  // a group under another tag
    // Finding a child by tag is not enough: 20 is no group at all, and the group tagged 30 has the
    // id 31.
    EXPECT_EQ(open->getRenderGroup(20), nullptr);
    EXPECT_EQ(open->getRenderGroup(30), nullptr);
    // A view scroll passes the stranger by and moves the groups only.
    open->SetViewRect(Rect(10, 10, 0, 0));
    EXPECT_EQ(open->getChildByTag(20)->getPosition(), Vec2(0, 0));
    // Scrolling goes by type, not by a matching tag, so the group that lookup refuses still moves.
    EXPECT_EQ(open->getChildByTag(30)->getPosition(), Vec2(-10, -10));
    open->release();
}

TEST_F(GameSceneTest, SetViewRectMovesOnlyTheGroupsThatFollowTheView) {
    RenderGroup* world = scene_->ensureRenderGroup(GRQ_BLOCK);
    RenderGroup* ui = scene_->ensureRenderGroup(GRQ_UI);
    RenderGroup* pinned = scene_->ensureRenderGroup(GRQ_SHADOW);
    // The flag can be changed after the group is made. Were it ignored, the scroll below would
    // overwrite (7, 8) with (-120, -80).
    pinned->setCanMove(false);
    pinned->setPosition(7, 8);
    scene_->SetViewRect(Rect(120, 80, 960, 640));
    EXPECT_EQ(world->getPosition(), Vec2(-120, -80));
    EXPECT_EQ(ui->getPosition(), Vec2(0, 0));
    EXPECT_EQ(pinned->getPosition(), Vec2(7, 8));
    EXPECT_TRUE(scene_->GetViewRect().equals(Rect(120, 80, 960, 640)));
    // A group made after the scroll starts where the others are.
    EXPECT_EQ(scene_->ensureRenderGroup(GRQ_SCENE_OBJ)->getPosition(), Vec2(-120, -80));
}

TEST_F(GameSceneTest, WorldGroupsTakeTheCameraScaleWhenANodeIsAdded) {
    scene_->setCameraScale(2);
    scene_->addChildToRenderGroup(Node::create(), GRQ_DEFAULT_PS);
    scene_->addChildToRenderGroup(Node::create(), GRQ_UI);
    scene_->addChildToRenderGroup(Node::create(), GRQ_UI_UP);
    // The scale was set before any group existed, so it is the add that carries it over. The two
    // UI groups keep 1.
    EXPECT_EQ(scene_->getRenderGroup(GRQ_DEFAULT_PS)->getScale(), 2);
    EXPECT_EQ(scene_->getRenderGroup(GRQ_UI)->getScale(), 1);
    EXPECT_EQ(scene_->getRenderGroup(GRQ_UI_UP)->getScale(), 1);
    // Only adding through the scene rescales; a group made directly does not.
    scene_->setCameraScale(3);
    // The group keeps the 2 from its last add although the camera is now at 3.
    EXPECT_EQ(scene_->getRenderGroup(GRQ_DEFAULT_PS)->getScale(), 2);
    EXPECT_EQ(scene_->ensureRenderGroup(GRQ_BLOCK)->getScale(), 1);
}

TEST_F(GameSceneTest, CameraScaleAndConversions) {
    // Neither value may get through, because screenToWorld divides by the scale.
    for (float bad : {0.0f, -1.0f}) {
        scene_->setCameraScale(bad);
        EXPECT_EQ(scene_->getCameraScale(), 1);
    }
    scene_->setCameraScale(2);
    scene_->SetViewRect(Rect(100, 50, 960, 640));
    // Adds the view origin, then divides by the scale: (10 + 100) / 2 = 55 and (10 + 50) / 2 = 30.
    EXPECT_EQ(scene_->screenToWorld(Vec2(10, 10)), Vec2(55, 30));
    // Only subtracts the view origin: 55 - 100 = -45 and 30 - 50 = -20. The scale plays no part,
    // so at a scale other than 1 this does not undo screenToWorld.
    EXPECT_EQ(scene_->worldToScreen(Vec2(55, 30)), Vec2(-45, -20));
    scene_->setWorldSize(Size(3000, 2000));
    EXPECT_EQ(scene_->getWorldSize(), Size(3000, 2000));
}

TEST(GameSceneView, TheViewStartsAtTheWindowSize) {
    testsupport::ScopedHeadless headless;
    Director* director = Director::getInstance();
    // No view yet, as at launch: the scripts make it later.
    GameScene* early = GameScene::create();
    EXPECT_TRUE(early->GetViewRect().equals(Rect(0, 0, 0, 0)));
    EXPECT_EQ(early->getWorldSize(), Size(0, 0));
    EXPECT_EQ(early->getCameraScale(), 1);
    // The window size is read when a scene is created, so the view has to be set before the second
    // one is made.
    director->setOpenGLView(GLView::createWithRect("scene", Rect(0, 0, 960, 640)));
    GameScene* later = GameScene::create();
    EXPECT_TRUE(later->GetViewRect().equals(Rect(0, 0, 960, 640)));
    director->setOpenGLView(nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Headless frames of the running scene, read back from the GL layer's record.
namespace {

Texture2D* whiteTexture() {
    // Made once and never released, so the sprites of all tests can share it and clearing the pool
    // does not touch it. The buffer holds 4 x 4 pixels of 4 bytes, all opaque white.
    static Texture2D* t = [] {
        std::vector<unsigned char> px(4 * 4 * 4, 255);
        auto* tex = new Texture2D();
        tex->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, 4, 4, Size(4, 4));
        tex->setCacheKey("white");
        return tex;
    }();
    return t;
}

class GameSceneFrames : public ::testing::Test {
protected:
    void SetUp() override {
        director_ = Director::getInstance();
        director_->setOpenGLView(GLView::createWithRect("scene", Rect(0, 0, 960, 640)));
        scene_ = GameScene::create();
        // The director outlives each test and may still be running the previous test's scene.
        // runWithScene is only for a director with none; replaceScene takes effect in the next
        // main loop, so a test has to run a frame before its scene is the running one.
        if (director_->getRunningScene())
            director_->replaceScene(scene_);
        else
            director_->runWithScene(scene_);
    }
    void TearDown() override {
        director_->setOpenGLView(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // A 10 x 10 sprite centred on (x, y), tagged to find it in the record.
    Sprite* sprite(int tag, float x, float y, int z = 0) {
        Sprite* s = Sprite::createWithTexture(whiteTexture());
        // The texture is 4 units wide, and 4 * 2.5 = 10.
        s->setScale(2.5f);
        s->setPosition(x, y);
        s->setTag(tag);
        s->setLocalZOrder(z);
        return s;
    }
    // Runs one main loop and keeps the draw commands of that frame. The pointers lead into the GL
    // layer's own record, so use them before running another frame.
    std::vector<const GLRecord*> frame() {
        director_->mainLoop();
        std::vector<const GLRecord*> out;
        for (const GLRecord& e : GL::getRecord())
            if (e.type == GLRecord::Type::Command) out.push_back(&e);
        return out;
    }
    std::vector<int> tags() {
        std::vector<int> out;
        for (const GLRecord* c : frame()) out.push_back(c->nodeTag);
        return out;
    }
    Director* director_ = nullptr;
    GameScene* scene_ = nullptr;
    // As a member it is set up before SetUp and torn down after TearDown, so it covers the whole
    // test.
    testsupport::ScopedHeadless headless_;
};

}  // namespace

TEST_F(GameSceneFrames, GroupsDrawInIdOrderWhateverOrderTheyWereMadeIn) {
    scene_->addChildToRenderGroup(sprite(70, 10, 10), GRQ_UI_UP);
    scene_->addChildToRenderGroup(sprite(40, 10, 10), GRQ_SCENE_OBJ);
    scene_->addChildToRenderGroup(sprite(10, 10, 10), GRQ_TERRAIN);
    scene_->addChildToRenderGroup(sprite(60, 10, 10), GRQ_UI);
    scene_->addChildToRenderGroup(sprite(20, 10, 10), GRQ_BLOCK);
    // The groups were made in the order 70, 40, 10, 60, 20; their z order, equal to their id,
    // decides the drawing.
    EXPECT_EQ(tags(), (std::vector<int>{10, 20, 40, 60, 70}));
    EXPECT_EQ(director_->getRunningScene(), scene_);
}

TEST_F(GameSceneFrames, OnlyTheSceneObjectsSortByZOrder) {
    scene_->addChildToRenderGroup(sprite(205, 10, 10, 5), GRQ_BLOCK);
    scene_->addChildToRenderGroup(sprite(201, 10, 10, 1), GRQ_BLOCK);
    scene_->addChildToRenderGroup(sprite(405, 10, 10, 5), GRQ_SCENE_OBJ);
    scene_->addChildToRenderGroup(sprite(401, 10, 10, 1), GRQ_SCENE_OBJ);
    // The block group keeps the order of adding, z 5 before z 1, while the scene objects come out
    // by z.
    EXPECT_EQ(tags(), (std::vector<int>{205, 201, 401, 405}));

    // A z change later reorders the scene objects only; switching sorting on
    // makes the block group sort as well.
    scene_->getRenderGroup(GRQ_BLOCK)->getChildByTag(205)->setLocalZOrder(-3);
    scene_->getRenderGroup(GRQ_SCENE_OBJ)->getChildByTag(401)->setLocalZOrder(9);
    // Now -4 lies below -3, so sorting would put 201 first. The next frame still expects 205
    // first, as the block group is not sorting yet.
    scene_->getRenderGroup(GRQ_BLOCK)->getChildByTag(201)->setLocalZOrder(-4);
    EXPECT_EQ(tags(), (std::vector<int>{205, 201, 405, 401}));
    // No z changes after this, so the switch alone must cause the sort: 201 at -4, then 205 at -3.
    scene_->getRenderGroup(GRQ_BLOCK)->setNeedSort(true);
    EXPECT_EQ(tags(), (std::vector<int>{201, 205, 405, 401}));
}

TEST_F(GameSceneFrames, TheViewAndTheCameraScaleMoveTheWorldGroupsQuads) {
    // Has to precede the adds, which are what hand the scale to a world group.
    scene_->setCameraScale(2);
    scene_->addChildToRenderGroup(sprite(20, 100, 100), GRQ_BLOCK);
    scene_->addChildToRenderGroup(sprite(60, 100, 100), GRQ_UI);
    scene_->SetViewRect(Rect(50, 30, 960, 640));
    auto cmds = frame();
    ASSERT_EQ(cmds.size(), 2u);
    // Edges of a quad on screen. For the world sprite the centre is (100 * 2 - 50, 100 * 2 - 30) =
    // (150, 170) and the half size 5 * 2 = 10, giving 140 to 160 and 160 to 180.
    struct Expect {
        float left, bottom, right, top;
    };
    // The world sprite: scaled by 2 about the world origin, then moved by
    // minus the view origin. The screen sprite stays where it was put.
    const Expect expected[] = {{140, 160, 160, 180}, {95, 95, 105, 105}};
    // The rows are in drawing order, the block group before the UI. The size check above keeps
    // both indexes in range.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cmds[i]->nodeTag);
        ASSERT_EQ(cmds[i]->quads.size(), 1u);
        const V3F_C4B_T2F_Quad& q = cmds[i]->quads[0];
        EXPECT_FLOAT_EQ(q.bl.vertices.x, expected[i].left);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, expected[i].bottom);
        EXPECT_FLOAT_EQ(q.tr.vertices.x, expected[i].right);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, expected[i].top);
    }
    // The screen point under the world sprite's centre maps back to it.
    EXPECT_EQ(scene_->screenToWorld(Vec2(150, 170)), Vec2(100, 100));
}
