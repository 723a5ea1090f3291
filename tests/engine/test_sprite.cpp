// Sprites, frames, batches, colour layers and line work, checked in the
// headless record of a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCDrawNode.h"
#include "2d/CCLayer.h"
#include "2d/CCSprite.h"
#include "2d/CCSpriteBatchNode.h"
#include "2d/CCSpriteFrame.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLView.h"
#include "platform/CCImage.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"
#include "support/RecordEvaluator.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// Fills a w x h buffer of 4-byte RGBA pixels with one colour and uploads it as a texture. The key
// does not put the texture in the cache here; it is the name that records later report as
// textureKey, which lets a test tell two textures apart.
Texture2D* solidTexture(int w, int h, Color4B c, const std::string& key) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    // new leaves a reference count of one, and the autorelease below hands that reference to the
    // current pool. Callers therefore never release the texture; it lasts at least until TearDown
    // clears the pool.
    auto* t = new Texture2D();
    t->initWithData(px.data(), static_cast<ssize_t>(px.size()), PixelFormat::RGBA8888, w, h,
                    Size(static_cast<float>(w), static_cast<float>(h)));
    t->setCacheKey(key);
    t->autorelease();
    return t;
}

// Picks the Command entries out of a record in the order they were submitted. The result points
// into r, so r must outlive it and must not be refilled by another frame() while the pointers are
// in use.
std::vector<const GLRecord*> commands(const std::vector<GLRecord>& r) {
    std::vector<const GLRecord*> out;
    for (const GLRecord& e : r)
        if (e.type == GLRecord::Type::Command) out.push_back(&e);
    return out;
}

// A comparison adds 0 or 1, so this counts the Draw entries. Commands count what nodes submitted
// and draws count what was left after merging, so comparing the two shows the batching.
size_t draws(const std::vector<GLRecord>& r) {
    size_t n = 0;
    for (const GLRecord& e : r) n += e.type == GLRecord::Type::Draw;
    return n;
}

// Base of the sprite tests: each test gets a fresh headless view of 960 x 640 with a root_ node to
// hang things on, and calls frame() to render it and read the record.
class SpriteFrameRecord : public ::testing::Test, public testsupport::FrameView {
protected:
    void SetUp() override { openFrame("sprites", Rect(0, 0, 960, 640)); }
    // The view is closed before the pool is cleared, so the textures and sprites a test made with
    // autorelease go while the headless mode is still on, and none of them reaches the next test.
    void TearDown() override {
        closeFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // As a member this is built before SetUp runs and destroyed after TearDown, so opening the
    // view, the test itself and clearing the pool all happen in headless mode.
    testsupport::ScopedHeadless headless_;
};

// Two sprites that share texture, shader and blending give two commands but one draw. The tag,
// name and id set on the second one must come through to its command, because the record is how
// tests trace a quad back to its node.
TEST_F(SpriteFrameRecord, TwoSpritesOfOneTextureAreOneDrawAtTheirPlaces) {
    Texture2D* t = solidTexture(32, 32, Color4B(255, 0, 0, 255), "red.png");
    Sprite* a = Sprite::createWithTexture(t);
    Sprite* b = Sprite::createWithTexture(t);
    a->setPosition(100, 100);
    b->setPosition(200, 50);
    b->setTag(7);
    b->setName("second");
    root_->addChild(a);
    root_->addChild(b);
    const auto& r = frame();
    auto cmds = commands(r);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(draws(r), 1u);
    // Anchored in the middle: 32 x 32 around the position.
    EXPECT_FLOAT_EQ(cmds[0]->quads[0].bl.vertices.x, 84);
    // The recorded vertices already include the node's position: the sprite is 32 high and centred
    // on y = 100, so its top edge is at 100 + 16 = 116. That matches the shader checked below,
    // which applies no matrix of its own.
    EXPECT_FLOAT_EQ(cmds[0]->quads[0].tr.vertices.y, 116);
    EXPECT_EQ(cmds[1]->nodeClass, "cocos2d::Sprite");
    EXPECT_EQ(cmds[1]->nodeTag, 7);
    EXPECT_EQ(cmds[1]->nodeName, "second");
    EXPECT_EQ(cmds[1]->nodeId, b->_ID);
    EXPECT_EQ(cmds[1]->textureKey, "red.png");
    EXPECT_EQ(cmds[1]->texture, t->getName());
    EXPECT_EQ(cmds[1]->name, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // A straight-alpha texture blends by its alpha.
    EXPECT_EQ(cmds[1]->blend, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // The second sprite covers x 184 to 216 and y 34 to 66, so (200, 50) hits it. The first ends
    // at 116 in both directions, so (150, 150) hits neither and the lookup gives null.
    EXPECT_EQ(testsupport::topMostAt(r, 200, 50), cmds[1]);
    EXPECT_EQ(testsupport::topMostAt(r, 150, 150), nullptr);
}

TEST_F(SpriteFrameRecord, ADifferentTextureOrBlendSplitsTheBatchAndGlobalZOrdersIt) {
    Texture2D* t = solidTexture(4, 4, Color4B(255, 255, 255, 255), "white");
    Texture2D* u = solidTexture(4, 4, Color4B(0, 0, 255, 255), "blue");
    Sprite* s[4] = {Sprite::createWithTexture(t), Sprite::createWithTexture(u), Sprite::createWithTexture(t),
                    Sprite::createWithTexture(t)};
    for (int i = 0; i < 4; ++i) {
        // The centres are 5, 15, 25 and 35 and the sprites are 4 wide, so none overlap. The splits
        // counted below therefore come from texture, blending and order, not from what covers
        // what.
        s[i]->setPosition(10.0f * static_cast<float>(i) + 5, 5);
        s[i]->setTag(i);
        root_->addChild(s[i]);
    }
    s[3]->setBlendFunc(BlendFunc::ADDITIVE);
    // Reads the global record at the time of the call rather than a saved one, so it must run
    // after frame() and reports the latest frame.
    auto tags = [&] {
        std::vector<int> out;
        for (const GLRecord* c : commands(GL::getRecord())) out.push_back(c->nodeTag);
        return out;
    };
    const auto& r = frame();
    // Only neighbours in draw order can merge. Sprites 0 and 2 share a texture, but sprite 1
    // stands between them with another one, and sprite 3 has the texture of 2 but other blending,
    // so nothing merges.
    EXPECT_EQ(draws(r), 4u);  // t | u | t | t additive
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3}));

    // Global Z moves a sprite across the tree; equal values keep visit order.
    s[3]->setGlobalZOrder(-1);
    // The order becomes 3 (-1), then 0 and 2 (both 0, in visit order), then 1 (1). Moving sprite 1
    // to the end is what brings the three sprites of the first texture together.
    s[1]->setGlobalZOrder(1);
    // Without giving sprite 3 the common blending again it would stay a draw of its own, and the
    // frame would have three draws instead of two.
    s[3]->setBlendFunc(s[0]->getBlendFunc());
    frame();
    EXPECT_EQ(tags(), (std::vector<int>{3, 0, 2, 1}));
    EXPECT_EQ(draws(GL::getRecord()), 2u);  // 3, 0, 2 share everything; then 1
    const GLRecord* draw1 = nullptr;
    for (const GLRecord& e : GL::getRecord())
        if (e.type == GLRecord::Type::Draw && !draw1) draw1 = &e;
    ASSERT_NE(draw1, nullptr);
    // The count of a merged draw is in sprites, not in vertices or indices: 3 for sprites 3, 0 and
    // 2.
    EXPECT_EQ(draw1->count, 3u);
}

// Covers both ways to have no texture: a sprite created without one, and a sprite whose texture
// was taken away. Both stay in the tree and are visited, yet they must not submit even a command,
// which is more than merely not drawing.
TEST_F(SpriteFrameRecord, ASpriteWithoutATextureDrawsNothing) {
    Texture2D* t = solidTexture(4, 4, Color4B(255, 255, 255, 255), "white");
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    Sprite* dropped = Sprite::createWithTexture(t);
    dropped->setTexture(nullptr);
    root_->addChild(empty);
    root_->addChild(dropped);
    const auto& r = frame();
    EXPECT_TRUE(commands(r).empty());
    EXPECT_EQ(draws(r), 0u);
}

// Reads quads straight from the sprite without rendering a frame, so the vertices are in node
// space with (0, 0) at the bottom left of the untrimmed picture. Each case sets flips on a new
// sprite and checks two opposite corners, which fix the whole rectangle.
TEST_F(SpriteFrameRecord, TrimmedRotatedAndFlippedFramesPlaceTheirQuads) {
    Texture2D* atlas = solidTexture(64, 32, Color4B(255, 255, 255, 255), "atlas");
    struct Case {
        const char* name;
        bool rotated, flipX, flipY;
        float x1, y1, x2, y2;          // quad in node space
        Tex2F bl, tr;                  // texture coordinates
    };
    // The frame: 10 x 6 at (2, 4) of the atlas, its centre 3 right of and 1
    // above the centre of its untrimmed 20 x 12 picture.
    const Case cases[] = {
        {"plain", false, false, false, 8, 4, 18, 10, Tex2F(2 / 64.f, 10 / 32.f), Tex2F(12 / 64.f, 4 / 32.f)},
        {"flipped x", false, true, false, 2, 4, 12, 10, Tex2F(12 / 64.f, 10 / 32.f), Tex2F(2 / 64.f, 4 / 32.f)},
        {"flipped y", false, false, true, 8, 2, 18, 8, Tex2F(2 / 64.f, 4 / 32.f), Tex2F(12 / 64.f, 10 / 32.f)},
        // Stored turned: 6 wide and 10 high in the atlas.
        {"rotated", true, false, false, 8, 4, 18, 10, Tex2F(2 / 64.f, 4 / 32.f), Tex2F(8 / 64.f, 14 / 32.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle keeps the upright size, 10 x 6, even when the frame is stored turned. Only
        // the texture coordinates swap the sides then: u runs from 2 to 2 + 6 = 8 and v from 4 to
        // 4 + 10 = 14.
        SpriteFrame* f = SpriteFrame::createWithTexture(atlas, Rect(2, 4, 10, 6), c.rotated, Vec2(3, 1), Size(20, 12));
        EXPECT_EQ(f->getOffsetInPixels(), Vec2(3, 1));
        EXPECT_EQ(f->getOriginalSize(), Size(20, 12));
        EXPECT_EQ(f->getTexture(), atlas);
        Sprite* s = Sprite::createWithSpriteFrame(f);
        ASSERT_NE(s, nullptr);
        // The flips come after the frame is set, so these setters have to rebuild the quad
        // themselves for the reads below to see them.
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        // The content size is that of the untrimmed picture, so frames trimmed differently keep
        // the same anchor point and an animation does not jitter.
        EXPECT_EQ(s->getContentSize(), Size(20, 12));
        const V3F_C4B_T2F_Quad& q = s->getQuad();
        EXPECT_FLOAT_EQ(q.bl.vertices.x, c.x1);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, c.y1);
        EXPECT_FLOAT_EQ(q.tr.vertices.x, c.x2);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, c.y2);
        EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.bl.u);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.bl.v);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.tr.u);
        EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.tr.v);
    }
}

TEST_F(SpriteFrameRecord, OpacityScalesColourOnlyForPremultipliedTextures) {
    Texture2D* t = solidTexture(4, 4, Color4B(255, 255, 255, 255), "white");
    Sprite* s = Sprite::createWithTexture(t);
    s->setColor(Color3B(200, 100, 50));
    s->setOpacity(128);
    EXPECT_FALSE(s->isOpacityModifyRGB());
    // With straight alpha the colour passes through untouched and the opacity lands only in the
    // alpha channel.
    EXPECT_EQ(s->getQuad().tl.colors, Color4B(200, 100, 50, 128));
    s->setOpacityModifyRGB(true);  // as a premultiplied texture sets it
    // Each channel is scaled by 128 / 255: 200 gives 100.4, 100 gives 50.2 and 50 gives 25.1, and
    // the fractions are dropped.
    EXPECT_EQ(s->getQuad().tl.colors, Color4B(100, 50, 25, 128));
    // The parent's opacity reaches the quad when it cascades.
    Node* parent = new Node();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    s->setOpacityModifyRGB(false);
    s->setOpacity(255);
    // The parent's opacity was set before the child joined, so it is the joining that must pass it
    // on. The child's own 255 times the parent's 128 / 255 leaves 128.
    parent->addChild(s);
    EXPECT_EQ(s->getQuad().tl.colors.a, 128);
    parent->removeAllChildren();
    // The parent was made with new and never given to the pool, so its one reference is dropped by
    // hand. The sprite belongs to the pool and outlives it.
    parent->release();
}

TEST_F(SpriteFrameRecord, BadArgumentsLogTheirLineAndLeaveTheSpriteAsItWas) {
    LogCapture capture;
    Texture2D* t = solidTexture(4, 4, Color4B(255, 255, 255, 255), "white");
    // The rectangle is smaller than the 4 x 4 texture on purpose: a rejected call that reset it to
    // the full texture would show up in the size check at the end.
    Sprite* s = Sprite::createWithTexture(t, Rect(0, 0, 2, 2));
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t);
    struct Case {
        const char* name;
        // Setters return nothing, so their lambdas return a plain false and only the log line is
        // really tested. The factories return whether they gave an object, and that must be false
        // as well.
        std::function<bool()> call;  // true when the call reported success
        const char* line;
    };
    const Case cases[] = {
        {"addChild tag", [&] { s->addChild(nullptr, 0, 1); return false; },
         "Sprite::addChild(Node *child, int zOrder, int tag) child == null"},
        {"addChild name", [&] { s->addChild(nullptr, 0, std::string("n")); return false; },
         "Sprite::addChild(Node *child, int zOrder, const std::string &name) child == null"},
        {"setTexture file", [&] { s->setTexture(std::string("missing.png")); return false; },
         "[ERROR] Sprite::setTexture() missing.png not find."},
        {"setSpriteFrame", [&] { s->setSpriteFrame(nullptr); return false; },
         "[ERROR] Sprite::setSpriteFrame() spriteFrame NULL."},
        {"initWithTexture", [&] { return Sprite::createWithTexture(nullptr) != nullptr; },
         "Sprite::initWithTexture(Texture2D *texture) texture == null"},
        {"initWithSpriteFrame", [&] { return Sprite::createWithSpriteFrame(nullptr) != nullptr; },
         "[ERROR] Sprite::initWithSpriteFrame() spriteFrame NULL."},
        {"initWithFile", [&] { return Sprite::create(std::string()) != nullptr; },
         "Sprite::initWithFile(const std::string& filename) filename empty"},
        {"initWithFile rect", [&] { return Sprite::create(std::string(), Rect(0, 0, 1, 1)) != nullptr; },
         "Sprite::initWithFile(const std::string &filename, const Rect& rect) filename empty"},
        {"batch initWithTexture", [&] { return SpriteBatchNode::createWithTexture(nullptr) != nullptr; },
         "SpriteBatchNode::initWithTexture"},
        {"batch initWithFile", [&] { return SpriteBatchNode::create("missing.png") != nullptr; },
         "SpriteBatchNode::initWithFile missing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows across all cases, so the search starts where this call's output begins;
        // otherwise a line from an earlier case could satisfy a later one.
        const size_t before = capture.text().size();
        EXPECT_FALSE(c.call());
        EXPECT_NE(capture.text().find(c.line, before), std::string::npos) << capture.text().substr(before);
    }
    // Nothing of the sprite changed.
    EXPECT_EQ(s->getTexture(), t);
    EXPECT_EQ(s->getTextureRect().size, Size(2, 2));
    EXPECT_EQ(s->getChildrenCount(), 0);
    // A batch takes only sprites of its texture.
    Texture2D* other = solidTexture(4, 4, Color4B(0, 0, 0, 255), "black");
    batch->addChild(Sprite::createWithTexture(other));
    batch->addChild(Node::create());
    batch->addChild(Sprite::createWithTexture(t));
    // Three children are offered and one stays: the sprite of another texture and the plain node
    // are turned away, and the sprite of the batch's own texture is taken.
    EXPECT_EQ(batch->getChildrenCount(), 1);
}

// The batch node does not fold its children into one command: 50 sprites still give 50 commands,
// each readable on its own, and the merging shows in the single draw.
TEST_F(SpriteFrameRecord, ABatchsSpritesDrawAsOneCall) {
    Texture2D* t = solidTexture(8, 8, Color4B(255, 255, 255, 255), "tiles");
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t, 100);
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(static_cast<float>(i * 8), 0);
        batch->addChild(s);
    }
    root_->addChild(batch);
    const auto& r = frame();
    EXPECT_EQ(commands(r).size(), 50u);
    EXPECT_EQ(draws(r), 1u);
}

TEST_F(SpriteFrameRecord, AColourLayerIsOneBlackQuadFromItsBottomLeftCorner) {
    LayerColor* layer = LayerColor::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getColor(), Color3B::BLACK);
    EXPECT_EQ(layer->getOpacity(), 255);
    // A layer created without a size takes the whole view, which is the 960 x 640 that SetUp
    // opened.
    EXPECT_EQ(layer->getContentSize(), Size(960, 640));
    layer->setPosition(10, 20);
    layer->setContentSize(Size(100, 50));
    layer->setOpacity(128);
    root_->addChild(layer);
    const auto& r = frame();
    auto cmds = commands(r);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0]->name, GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    EXPECT_EQ(cmds[0]->blend, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FLOAT_EQ(cmds[0]->quads[0].bl.vertices.x, 10);
    // A layer's position is its bottom left corner, unlike a sprite's, so the top edge is at 20 +
    // 50 = 70. Were it centred as a sprite is, the top would be at 45.
    EXPECT_FLOAT_EQ(cmds[0]->quads[0].tr.vertices.y, 70);
    EXPECT_EQ(cmds[0]->quads[0].tr.colors, Color4B(0, 0, 0, 128));
}

TEST_F(SpriteFrameRecord, ASegmentHasRoundCapsAndClearRemovesIt) {
    DrawNode* d = DrawNode::create();
    // The last number before the colour is a radius, not a full width: the line reaches 10 to
    // either side, and its caps reach 10 beyond each end.
    d->drawSegment(Vec2(100, 100), Vec2(200, 100), 10, Color4F(1, 0, 0, 0.5f));
    root_->addChild(d);
    const auto& r = frame();
    auto cmds = commands(r);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0]->kind, "custom");
    // Half opacity is 127.5 and rounds to 128. The red channel is multiplied by it too, which is
    // why the blending expected below is the premultiplied one.
    EXPECT_EQ(cmds[0]->triangles[0].colors, Color4B(128, 0, 0, 128));  // premultiplied
    // The entry names what the lines are drawn with, as a quad's does.
    EXPECT_EQ(cmds[0]->name, GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    EXPECT_EQ(cmds[0]->program, d->getGLProgram()->getProgram());
    EXPECT_EQ(cmds[0]->blend, BlendFunc::ALPHA_PREMULTIPLIED);
    struct Probe {
        float x, y;
        bool covered;
    };
    // Along the line, 9 from the axis is inside and 11 outside. Past the ends the distance to the
    // end point decides: (207, 103) is 7.6 away and covered, while (91, 109) is 12.7 away and not.
    // A square cap would cover that last point, so it is the probe that proves the caps round.
    const Probe probes[] = {{150, 109, true}, {150, 111, false}, {93, 100, true}, {89, 100, false},
                            {207, 103, true},  {201, 109, true},  {91, 109, false}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(testsupport::topMostAt(r, p.x, p.y) != nullptr, p.covered);
    }
    // The probes above read the first frame's record, so clearing and rendering again has to wait
    // until they are done. The node stays in the tree and simply has nothing left to submit.
    d->clear();
    EXPECT_TRUE(commands(frame()).empty());
}

// Sprites and batches made from one file share the director's cached texture,
// so they batch into one draw and count in the cache's totals and ageing.
TEST_F(SpriteFrameRecord, SpritesFromOneFileShareTheCachedTexture) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string and cannot
    // take a literal. The slash is added afterwards, as the template has to end in the X
    // characters.
    std::string dir = ::testing::TempDir() + "dorv-sprite-file-XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    dir += "/";
    std::vector<unsigned char> px(8 * 8 * 4, 200);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(px.data(), static_cast<ssize_t>(px.size()), 8, 8, 8));
    ASSERT_TRUE(image->saveToFile(dir + "tile.png", false));
    image->release();
    const std::vector<std::string> savedPaths = FileUtils::getInstance()->getSearchPaths();
    // The temporary folder becomes the only search path, so the bare name tile.png can resolve
    // only to the file just written. The old paths are put back at the end because FileUtils is
    // shared by the whole test program.
    FileUtils::getInstance()->setSearchPaths({dir});
    TextureCache* cache = Director::getInstance()->getTextureCache();

    Sprite* a = Sprite::create("tile.png");
    Sprite* b = Sprite::create("tile.png", Rect(0, 0, 4, 4));
    // The texture is taken by four routes: a file name, a file name with a rectangle, setting it
    // on an empty sprite, and a batch. Each has to end at the cache's object itself, so pointers
    // are compared and not contents.
    Sprite* c = Sprite::create();
    c->setTexture(std::string("tile.png"));
    SpriteBatchNode* batch = SpriteBatchNode::create("tile.png");
    ASSERT_TRUE(a && b && c && batch);
    Texture2D* cached = cache->getTextureForKey("tile.png");
    ASSERT_NE(cached, nullptr);
    for (Texture2D* t : {a->getTexture(), b->getTexture(), c->getTexture(), batch->getTexture()})
        EXPECT_EQ(t, cached);
    a->setPosition(10, 10);
    b->setPosition(30, 10);
    c->setPosition(50, 10);
    root_->addChild(a);
    root_->addChild(b);
    root_->addChild(c);
    // The second sprite shows only a 4 x 4 part of the file. A different rectangle changes texture
    // coordinates but not the texture, so the three sprites still merge.
    EXPECT_EQ(draws(frame()), 1u);
    batch->addChild(Sprite::create("tile.png"));  // of the batch's texture: taken
    EXPECT_EQ(batch->getChildrenCount(), 1);

    // The cache belongs to the director and outlives the test, so the entry is removed here;
    // otherwise a later test asking for the same name could be given this texture.
    cache->removeTextureForKey("tile.png");
    FileUtils::getInstance()->setSearchPaths(savedPaths);
    ASSERT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

}  // namespace

#include "base/CCScriptSupport.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"

namespace {

// Adds the Lua engine to the sprite fixture, so a test can hand native objects to a script and
// then check what the script made in the same headless record.
class SpriteLua : public SpriteFrameRecord {
protected:
    void SetUp() override {
        SpriteFrameRecord::SetUp();
        engine_ = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine_);
        L = engine_->getLuaStack()->getLuaState();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the engine is unregistered first, then the
        // view and the pool go.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        SpriteFrameRecord::TearDown();
    }
    std::string global(const char* name) {
        lua_getglobal(L, name);
        // lua_tostring gives null for nil, and also for booleans and tables, so scripts must pass
        // those through tostring to be told apart here. The text is copied before the pop, since
        // Lua may free it once it is off the stack.
        std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return v;
    }
    LuaEngine* engine_ = nullptr;
    // Borrowed from the engine's stack along with engine_, so the fixture never closes it.
    lua_State* L = nullptr;
};

TEST_F(SpriteLua, ScriptsMakeSpritesFromTexturesAndFramesAndReadThemBack) {
    Texture2D* t = solidTexture(64, 32, Color4B(255, 255, 255, 255), "atlas");
    // The conversion leaves the wrapped object on the Lua stack and lua_setglobal pops it under a
    // name, so the stack is level again before the script runs.
    object_to_luaval<Texture2D>(L, "cc.Texture2D", t);
    lua_setglobal(L, "atlas");
    object_to_luaval<Node>(L, "cc.Node", root_);
    lua_setglobal(L, "root");
    // The script gathers its findings into one string. Booleans, nil and objects go through
    // tostring because table.concat accepts only strings and numbers. Comparing getTexture() with
    // atlas checks that the same native object comes back equal in Lua.
    engine_->executeString(R"(
        local f = cc.SpriteFrame:createWithTexture(atlas, {x = 2, y = 4, width = 10, height = 6}, true,
                                                   {x = 3, y = 1}, {width = 20, height = 12})
        local s = cc.Sprite:createWithSpriteFrame(f)
        s:setFlippedX(true)
        s:setPosition(100, 100)
        s:setOpacity(128)
        s:setGlobalZOrder(2)
        root:addChild(s, 0, 9)
        local plain = cc.Sprite:createWithTexture(atlas, {x = 0, y = 0, width = 8, height = 8})
        root:addChild(plain)
        local empty = cc.Sprite:create()
        root:addChild(empty)
        result = table.concat({tostring(f:isRotated()), f:getOriginalSize().width, f:getOffset().x,
                               tostring(s:isFlippedX()), s:getTextureRect().width, s:getOpacity(),
                               tostring(s:getTexture() == atlas), tostring(empty:getTexture()),
                               s:getGlobalZOrder(), tostring(cc.Sprite:create("") == nil)}, " ")
    )");
    // The width of 10 is the upright one although the frame is stored turned. An empty sprite's
    // texture and a sprite made from an empty file name both arrive as nil.
    EXPECT_EQ(global("result"), "true 20 3 true 10 128 true nil 2 true");
    const auto& r = frame();
    auto cmds = commands(r);
    ASSERT_EQ(cmds.size(), 2u);  // the empty sprite draws nothing
    EXPECT_EQ(cmds[1]->nodeTag, 9);  // global Z 2 draws last
    EXPECT_EQ(cmds[1]->quads[0].tl.colors.a, 128);
}

TEST_F(SpriteLua, MatricesCrossAsArraysOfSixteenNumbers) {
    // The matrix is stored by columns, so the x translation is m[12] in C++ and element 13 in Lua,
    // where arrays start at 1. The Lua name t12 follows the C++ index.
    Mat4 m = Mat4::createTranslation(5, 6, 7);
    mat4_to_luaval(L, m);
    lua_setglobal(L, "m");
    engine_->executeString("n = #m; t12 = m[13]; t1 = m[1]");
    EXPECT_EQ(global("n"), "16");
    EXPECT_EQ(global("t12"), "5");
    EXPECT_EQ(global("t1"), "1");

    struct Case {
        const char* table;
        int index;
        float value;
    };
    // Each row names a Lua table, the C++ index to look at and the value expected there. Elements
    // missing from the table keep the identity, while an element that is present but not a number
    // becomes 0.
    const Case cases[] = {
        {"{2, 3}", 0, 2},                     // element 1 -> m[0]
        {"{2, 3}", 5, 1},                     // not in the table: the identity's value
        {"{1, 'x', 3}", 1, 0},                // not a number: 0
        {"{[16] = 9}", 15, 9},                // element 16 -> m[15]
        {"{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}", 15, 16},  // at most 16 read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        engine_->executeString((std::string("probe = ") + c.table).c_str());
        // Each case pushes one value and pops it again, so index -1 is the probe table every time
        // round.
        lua_getglobal(L, "probe");
        Mat4 out;
        ASSERT_TRUE(luaval_to_mat4(L, -1, &out, "test"));
        EXPECT_EQ(out.m[c.index], c.value);
        lua_pop(L, 1);
    }
    LogCapture capture;
    lua_pushstring(L, "not a table");
    Mat4 out;
    // A value that is no table at all fails as a whole and is logged, unlike a bad element inside
    // a table, which still converts.
    EXPECT_FALSE(luaval_to_mat4(L, -1, &out, "test"));
    lua_pop(L, 1);
    EXPECT_NE(capture.text().find("argument #"), std::string::npos);
}

}  // namespace
