// Nine-slice sprites and images, checked in the headless record: where the
// nine quads go, which texels they show, what switching scale-9 keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "renderer/CCGL.h"
#include "renderer/CCTexture2D.h"
#include "support/LogCapture.h"
#include "ui/xui/XCommon.h"
#include "ui/xui/XImage.h"
#include "ui/xui/XScale9Sprite.h"
#include "xui/XuiFixture.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

struct Box {
    float x0, y0, x1, y1;
};

// The world boxes of the quads of the node's children, by the child.
std::map<unsigned int, Box> quadBoxes(const std::vector<GLRecord>& record) {
    std::map<unsigned int, Box> out;
    for (const GLRecord& e : record) {
        if (e.type != GLRecord::Type::Command) continue;
        for (const auto& q : e.quads) {
            Box b{1e9f, 1e9f, -1e9f, -1e9f};
            for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
                b.x0 = std::min(b.x0, v->vertices.x);
                b.y0 = std::min(b.y0, v->vertices.y);
                b.x1 = std::max(b.x1, v->vertices.x);
                b.y1 = std::max(b.y1, v->vertices.y);
            }
            out[e.nodeId] = b;
        }
    }
    return out;
}

class NineSlice : public xuitest::XuiScene {
protected:
    void SetUp() override {
        XuiScene::SetUp();
        file_ = xuitest::solidPicture("nine_90x60.png", 90, 60, Color4B(255, 255, 255, 255));
    }
    // The nine slices' boxes, in the order top-left, top, top-right, left,
    // centre, right, bottom-left, bottom, bottom-right.
    std::vector<Box> slices(XScale9Sprite* s) {
        frame();
        const auto boxes = quadBoxes(GL::getRecord());
        std::vector<Box> out;
        for (Node* child : sortedSlices(s)) {
            auto it = boxes.find(child->_ID);
            out.push_back(it == boxes.end() ? Box{0, 0, 0, 0} : it->second);
        }
        return out;
    }
    // Children sorted by where a slice belongs: top row first, left to right.
    static std::vector<Node*> sortedSlices(XScale9Sprite* s) {
        std::vector<Node*> v(s->getChildren().raw().begin(), s->getChildren().raw().end());
        std::sort(v.begin(), v.end(), [](Node* a, Node* b) {
            const Vec2 pa = a->getPosition() + Vec2(0, a->getAnchorPoint().y > 0.5f ? 1000 : 0);
            const Vec2 pb = b->getPosition() + Vec2(0, b->getAnchorPoint().y > 0.5f ? 1000 : 0);
            return std::make_tuple(-pa.y, pa.x, a->getAnchorPoint().x) <
                   std::make_tuple(-pb.y, pb.x, b->getAnchorPoint().x);
        });
        return v;
    }
    std::string file_;
};

void expectBoxes(const std::vector<Box>& got, const std::vector<Box>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        if (expected[i].x0 == expected[i].x1) continue;  // scaled to nothing: see the caller
        EXPECT_NEAR(got[i].x0, expected[i].x0, 1e-3);
        EXPECT_NEAR(got[i].y0, expected[i].y0, 1e-3);
        EXPECT_NEAR(got[i].x1, expected[i].x1, 1e-3);
        EXPECT_NEAR(got[i].y1, expected[i].y1, 1e-3);
    }
}

TEST_F(NineSlice, ZeroInsetsCutThirdsAndTheSizeStretchesOnlyTheMiddle) {
    XScale9Sprite* s = XScale9Sprite::create(file_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getDescription(), "XScale9Sprite");
    EXPECT_EQ(s->getContentSize(), Size(90, 60));
    EXPECT_EQ(s->getChildrenCount(), 9);
    s->setAnchorPoint(Vec2(0, 0));
    scene->addChild(s);
    struct Case {
        Size size;
        std::vector<Box> boxes;
    } cases[] = {
        {Size(150, 100),
         {{0, 80, 30, 100}, {30, 80, 120, 100}, {120, 80, 150, 100},
          {0, 20, 30, 80}, {30, 20, 120, 80}, {120, 20, 150, 80},
          {0, 0, 30, 20}, {30, 0, 120, 20}, {120, 0, 150, 20}}},
        // Narrower than its two side columns: they are squeezed to 40/60, the
        // middle column shrinks to nothing.
        {Size(40, 100),
         {{0, 80, 20, 100}, {20, 80, 20, 100}, {20, 80, 40, 100},
          {0, 20, 20, 80}, {20, 20, 20, 80}, {20, 20, 40, 80},
          {0, 0, 20, 20}, {20, 0, 20, 20}, {20, 0, 40, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "x" << c.size.height);
        s->setContentSize(c.size);
        expectBoxes(slices(s), c.boxes);
        const auto nodes = sortedSlices(s);
        for (size_t i = 0; i < nodes.size(); ++i)
            if (c.boxes[i].x0 == c.boxes[i].x1) {
                EXPECT_FLOAT_EQ(nodes[i]->getScaleX(), 0.0f) << i;
            }
    }
}

TEST_F(NineSlice, InsetSettersAndASpriteFrameRebuildTheSlicesAtTheCurrentSize) {
    XScale9Sprite* s = XScale9Sprite::create(Rect(30, 20, 30, 20), file_);
    ASSERT_NE(s, nullptr);
    s->setAnchorPoint(Vec2(0, 0));
    s->setContentSize(Size(150, 100));
    scene->addChild(s);
    frame();
    s->setInsetLeft(35);
    EXPECT_TRUE(s->getCapInsets().equals(Rect(35, 20, 30, 20)));
    const auto b = slices(s);
    EXPECT_NEAR(b[0].x1, 35, 1e-3);    // the left border grew
    EXPECT_NEAR(b[2].x0, 150 - 25, 1e-3);  // the right one shrank
    EXPECT_EQ(s->getContentSize(), Size(150, 100));
    s->setInsetRight(10);
    EXPECT_TRUE(s->getCapInsets().equals(Rect(35, 20, 45, 20)));
    s->setInsetTop(5);
    s->setInsetBottom(15);
    EXPECT_TRUE(s->getCapInsets().equals(Rect(35, 5, 45, 40)));
    SpriteFrame* f = SpriteFrame::createWithTexture(s->getTexture(), Rect(0, 0, 90, 60));
    s->setSpriteFrame(f);
    EXPECT_TRUE(s->getCapInsets().equals(Rect::ZERO));
    EXPECT_NEAR(slices(s)[0].x1, 30, 1e-3);  // thirds again
    XScale9Sprite* r = s->resizableSpriteWithCapInsets(Rect(10, 10, 70, 40));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->getTextureRect().equals(s->getTextureRect()));
    EXPECT_TRUE(r->getCapInsets().equals(Rect(10, 10, 70, 40)));
}

// One picture plain and stored turned in an atlas: every screen point of the
// slices must map, through its texture coordinates, to the same point of
// the picture.
TEST_F(NineSlice, ARotatedAtlasFrameDrawsThePicturePixelForPixel) {
    const int W = 30, H = 18;
    const std::string plainFile = xuitest::solidPicture("nine_plain.png", W, H, Color4B(255, 255, 255, 255));
    // Stored turned: the picture's point (px, py) lies at (H - py, px) of the
    // atlas region (origin (2, 3), H wide, W high).
    const std::string atlasFile = xuitest::solidPicture("nine_atlas.png", 40, 40, Color4B(255, 255, 255, 255));
    Sprite* plainTex = Sprite::create(plainFile);
    Sprite* atlasTex = Sprite::create(atlasFile);
    ASSERT_TRUE(plainTex && atlasTex);
    SpriteFrame* plainFrame = SpriteFrame::createWithTexture(plainTex->getTexture(), Rect(0, 0, W, H));
    SpriteFrame* turned =
        SpriteFrame::createWithTexture(atlasTex->getTexture(), Rect(2, 3, W, H), true, Vec2::ZERO, Size(W, H));
    const Rect insets(6, 4, 12, 8);
    XScale9Sprite* a = XScale9Sprite::createWithSpriteFrame(plainFrame, insets);
    XScale9Sprite* b = XScale9Sprite::createWithSpriteFrame(turned, insets);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(b->isTextureRectRotated());
    a->retain();  // each outlives the frames of the other
    b->retain();
    // Picture coordinates (x right, y down) of every drawn vertex, by its
    // screen point.
    auto picture = [&](XScale9Sprite* s, bool rotated) {
        scene->removeAllChildren();
        s->setAnchorPoint(Vec2(0, 0));
        s->setContentSize(Size(70, 40));
        scene->addChild(s);
        frame();
        std::map<std::pair<int, int>, std::pair<int, int>> out;
        for (const GLRecord& e : GL::getRecord()) {
            if (e.type != GLRecord::Type::Command) continue;
            for (const auto& q : e.quads)
                for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
                    const auto key = std::make_pair(static_cast<int>(std::lround(v->vertices.x * 4)),
                                                    static_cast<int>(std::lround(v->vertices.y * 4)));
                    int px, py;
                    if (!rotated) {
                        px = static_cast<int>(std::lround(v->texCoords.u * W));
                        py = static_cast<int>(std::lround(v->texCoords.v * H));
                    } else {
                        const float ax = v->texCoords.u * 40 - 2, ay = v->texCoords.v * 40 - 3;
                        px = static_cast<int>(std::lround(ay));
                        py = static_cast<int>(std::lround(H - ax));
                    }
                    // Zero-width slices may collapse onto a neighbour's edge.
                    out.emplace(key, std::make_pair(px, py));
                }
        }
        return out;
    };
    const auto plain = picture(a, false);
    const auto rotated = picture(b, true);
    a->release();
    b->release();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain, rotated);
}

TEST_F(NineSlice, BadSourcesLogTheirLineAndGiveNothing) {
    testsupport::LogCapture capture;
    EXPECT_EQ(XScale9Sprite::create("no_such_file.png"), nullptr);
    EXPECT_EQ(XScale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(XScale9Sprite::createWithSpriteFrameName("no_such_frame"), nullptr);
    const std::string log = capture.text();
    for (const char* line : {"ERROR XScale9Sprite::initWithFile file not exist[no_such_file.png]",
                             "ERROR XScale9Sprite::initWithSpriteFrame spriteFrame == null",
                             "ERROR XScale9Sprite::initWithSpriteFrameName spriteFrame == null"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    XScale9Sprite* empty = XScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);
    EXPECT_FALSE(empty->updateWithTexture(nullptr, Rect::ZERO, Rect::ZERO, false));
    empty->setGrey(true);  // no slices: nothing to grey, no crash
    EXPECT_TRUE(empty->isGrey());
}

TEST_F(NineSlice, GreyReachesEverySliceAndSurvivesARebuild) {
    XScale9Sprite* s = XScale9Sprite::create(file_);
    scene->addChild(s);
    s->setGrey(true);
    s->setCapInsets(Rect(10, 10, 70, 40));
    frame();
    int grey = 0;
    for (const GLRecord& e : GL::getRecord())
        if (e.type == GLRecord::Type::Command) grey += e.name == XCommon::GREY_PROGRAM_NAME ? 1 : -100;
    EXPECT_EQ(grey, 9);
}

class Image : public xuitest::XuiScene {};

TEST_F(Image, LoadsFromFilesOrFramesAndLogsWhatItCannotLoad) {
    testsupport::LogCapture capture;
    const std::string file = xuitest::solidPicture("image_40x20.png", 40, 20, Color4B(255, 0, 0, 255));
    XImage* empty = XImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getRenderer(), nullptr);
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    EXPECT_EQ(empty->getDescription(), "XImage");
    EXPECT_FALSE(empty->isTouchEnabled());
    empty->loadTexture(file, true);  // no such frame: the file
    ASSERT_NE(empty->getRenderer(), nullptr);
    EXPECT_EQ(empty->getContentSize(), Size(40, 20));
    EXPECT_EQ(empty->getRenderer()->getAnchorPoint(), Vec2(0, 0));

    XImage* missing = XImage::create("no_such.png", true);
    XImage* missing9 = XImage::create9Sprite("no_such9.png");
    ASSERT_TRUE(missing && missing9);
    EXPECT_EQ(missing->getRenderer(), nullptr);
    const std::string log = capture.text();
    EXPECT_NE(log.find("ERROR: XImage::loadTexture path:[no_such.png] is9Sprite:[no]"), std::string::npos);
    EXPECT_NE(log.find("ERROR: XImage::loadTexture path:[no_such9.png] is9Sprite:[yes]"), std::string::npos);
}

TEST_F(Image, ScaleNineSwitchesKeepTheRegionAndInsetsAndStartPlain) {
    const std::string file = xuitest::solidPicture("image_90x60.png", 90, 60, Color4B(0, 0, 255, 255));
    XImage* image = XImage::create(file, false);
    image->setTextureRect(Rect(10, 5, 60, 30));
    EXPECT_TRUE(image->getTextureRect().equals(Rect(10, 5, 60, 30)));
    image->setContentSize(Size(300, 300));  // ignored: a plain image has its picture's size
    EXPECT_EQ(image->getContentSize(), Size(90, 60));
    image->setCapInsets(Rect(5, 5, 50, 20));
    image->setGrey(true);
    image->setFlippedX(true);

    image->setScale9Enabled(true);
    auto* nine = dynamic_cast<XScale9Sprite*>(image->getRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getTextureRect().equals(Rect(10, 5, 60, 30)));
    EXPECT_TRUE(nine->getCapInsets().equals(Rect(5, 5, 50, 20)));
    EXPECT_FALSE(nine->isGrey());  // the new renderer starts without grey and flip
    EXPECT_FLOAT_EQ(nine->getScaleX(), 1.0f);
    EXPECT_TRUE(image->isGrey());
    EXPECT_EQ(image->getContentSize(), Size(60, 30));
    EXPECT_TRUE(image->getTextureRect().equals(Rect::ZERO));
    image->setContentSize(Size(200, 100));
    EXPECT_EQ(nine->getContentSize(), Size(200, 100));
    image->setFlippedX(false);
    image->setFlippedX(true);
    EXPECT_FLOAT_EQ(nine->getScaleX(), -1.0f);

    image->setScale9Enabled(false);
    auto* sprite = dynamic_cast<Sprite*>(image->getRenderer());
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(10, 5, 60, 30)));
    EXPECT_FALSE(sprite->isFlippedX());
    image->setFlippedX(false);
    image->setFlippedY(true);
    EXPECT_TRUE(sprite->isFlippedY());  // a plain sprite flips itself
    EXPECT_FALSE(sprite->isFlippedX());
    image->setScale9Enabled(true);
    EXPECT_TRUE(static_cast<XScale9Sprite*>(image->getRenderer())->getCapInsets().equals(Rect(5, 5, 50, 20)));
    EXPECT_EQ(image->getChildrenCount(), 1);
}

TEST_F(Image, ATouchEnabledImageGrowsByThePressedScale) {
    const std::string file = xuitest::solidPicture("image_touch.png", 40, 40, Color4B(0, 255, 0, 255));
    XImage* image = XImage::create(file, false);
    image->setPosition(Vec2(100, 100));
    image->setTouchEnabled(true);
    scene->addChild(image);
    press(100, 100);
    EXPECT_FLOAT_EQ(image->getScale(), 1.1f);
    release(100, 100);
    EXPECT_FLOAT_EQ(image->getScale(), 1.0f);
}

}  // namespace
