// The loading bar and the text widget drawn in a real window (Xvfb, Mesa's
// software GL), read back as pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "2d/CCLayer.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XText.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

// Fixture that opens a small GL window over a blue ground, so that anything a widget leaves
// undrawn reads back as blue. The test puts a bar and a text on the inherited root_, renders
// through draw() and only then samples pixels, since the samples come from what was last rendered.
// Without a display or a GL window the test is skipped.
class XuiRestWindow : public ::testing::Test, public testsupport::FrameView {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        if (!openFrame("xui pixels", Rect(0, 0, 240, 80), true)) GTEST_SKIP() << "no GL window could be made";
        LayerColor* background = LayerColor::create();
        background->setColor(Color3B(0, 0, 255));
        root_->addChild(background, -10);
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped, so there may be no window to close here.
        if (!view_ || view_->isHeadless()) return;
        // The frame cache is a singleton and would keep this frame, and through it the texture,
        // beyond the test.
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("window_bar");
        closeFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void draw() { frame(); }
};

TEST_F(XuiRestWindow, AQuarterFullBarShowsItsLeftQuarterAndTextShowsInk) {
    // Four bytes a pixel, all starting at zero, so setting red and alpha alone gives opaque red.
    std::vector<uint8_t> red(200 * 20 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    auto* texture = new Texture2D();
    texture->initWithData(red.data(), static_cast<ssize_t>(red.size()), PixelFormat::RGBA8888, 200, 20, Size(200, 20));
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 200, 20)),
                                                    "window_bar");
    // Drops the reference from new; the cached sprite frame holds its own.
    texture->release();
    XLoadingBar* bar = XLoadingBar::create("window_bar", true);
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(20, 10);  // x 20..220, y 10..30
    bar->setPercent(25);       // red from x 20 to 70
    root_->addChild(bar);
    XText* text = XText::create("WWWW", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30);
    text->setTextColor(Color4B(255, 255, 255, 255));
    text->setAnchorPoint(Vec2(0, 0));
    text->setPosition(20, 40);
    root_->addChild(text);
    draw();
    // A quarter of 200 is 50, so the fill ends at x 70; the probes at 68 and 72 straddle that
    // edge, two pixels to each side.
    const struct {
        int x, y;
        Color4B expected;
    } probes[] = {{21, 20, Color4B(255, 0, 0, 255)},
                  {68, 20, Color4B(255, 0, 0, 255)},
                  {72, 20, Color4B(0, 0, 255, 255)},
                  {210, 20, Color4B(0, 0, 255, 255)}};
    for (const auto& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const Color4B got = GL::readPixel(p.x, p.y);
        EXPECT_NEAR(got.r, p.expected.r, 3);
        EXPECT_NEAR(got.g, p.expected.g, 3);
        EXPECT_NEAR(got.b, p.expected.b, 3);
    }
    // Some ink of the white text lies within its rectangle.
    const Size size = text->getContentSize();
    int white = 0;
    for (int x = 20; x < 20 + static_cast<int>(size.width); x += 2)
        for (int y = 40; y < 40 + static_cast<int>(size.height) && y < 80; y += 2) {
            const Color4B c = GL::readPixel(x, y);
            // Blue is 255 in both ink and ground, so only red and green tell them apart. An empty
            // text size leaves the count at 0 and fails the test.
            white += c.r > 200 && c.g > 200;
        }
    EXPECT_GT(white, 10);
}

}  // namespace
