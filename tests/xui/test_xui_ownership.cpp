// Composite widgets after their children are taken away, in each way a
// script can: the pointers a widget keeps to its own children hold them, so
// every method, the frame's visit and touches through the real dispatch work
// on the detached children, never on freed ones, and the listeners are still
// called.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCSprite.h"
#include "XuiPictures.h"
#include "os/Win32InputBox.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XCheckBox.h"
#include "ui/xui/XEditBox.h"
#include "ui/xui/XEditBoxImplWin.h"
#include "ui/xui/XImage.h"
#include "ui/xui/XJoystick.h"
#include "ui/xui/XLayout.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XRichElementText.h"
#include "ui/xui/XRichText.h"
#include "ui/xui/XScale9Sprite.h"
#include "ui/xui/XSlider.h"
#include "ui/xui/XText.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

// A file path, as the text, rich text and button title calls take it here; the edit box row passes
// a family name instead.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Widgets centred at (240, 160); pictures "own_a" (60 x 30) and "own_b"
// (40 x 20).
class XuiOwnership : public xuitest::PictureScene {
protected:
    // One widget under test. run() calls make once for each way of removal, so a check starts from
    // a newly built widget and may change it freely. The lambdas capture counters of the test body
    // by reference, which is sound because run() finishes before the body does.
    struct Row {
        const char* name;
        std::function<Node*()> make;
        // Calls on the widget whose children are gone, with what they must do.
        std::function<void(Node*)> check;
    };

    // The base comes first, since the pictures are registered through it. The two sizes differ so
    // that a check can tell from the content size which picture was loaded last.
    void SetUp() override {
        PictureScene::SetUp();
        picture("own_a", 60, 30);
        picture("own_b", 40, 20);
    }
    void TearDown() override {
        // The hook is static and would outlive the test, so it is cleared here as well, for a
        // check that ends while it is set.
        CWin32InputBox::setTestHook(nullptr);
        PictureScene::TearDown();
    }

    // Each row after each way of taking children: drawn whole, stripped,
    // drawn, checked, drawn, tapped and swiped where it stands.
    void run(const std::vector<Row>& rows) {
        // The ways differ in what they leave behind. Removal by tag takes one matching child at
        // most, so a widget with several children may be left half stripped, with some pictures
        // attached and others not. A check therefore has to hold for a whole, a partial and an
        // empty set of children.
        const std::vector<std::pair<const char*, std::function<void(Node*)>>> removals = {
            {"removeAllChildren", [](Node* n) { n->removeAllChildren(); }},
            {"removeChildByTag 0", [](Node* n) { n->removeChildByTag(0); }},
            {"removeChildByTag -1", [](Node* n) { n->removeChildByTag(-1); }},
            {"removeChild each",
             [](Node* n) {
                 // A copy, because removeChild shrinks the widget's own list while the loop runs.
                 // cocos2d's Vector retains its elements, so the children also stay alive until
                 // this lambda returns.
                 const Vector<Node*> kids = n->getChildren();
                 for (Node* c : kids) n->removeChild(c);
             }},
        };
        for (const Row& row : rows) {
            for (const auto& removal : removals) {
                SCOPED_TRACE(std::string(row.name) + " after " + removal.first);
                Node* w = row.make();
                // A failure here leaves run() at once, so the remaining rows are not tried.
                ASSERT_NE(w, nullptr);
                w->setPosition(240, 160);
                scene->addChild(w);
                // Draws the widget whole first, so that children made or placed during a visit
                // exist before the removal.
                frame();
                removal.second(w);
                // Visits the stripped widget before any setter has had a chance to rebuild its
                // children.
                frame();
                row.check(w);
                frame();
                tap(240, 160);
                // Starts at the centre and ends at (290, 130), outside the 210 to 270 by 145 to
                // 175 that a centred 60 x 30 widget covers, so the touch also leaves such a widget
                // while it is down.
                drag({Vec2(240, 160), Vec2(260, 150), Vec2(290, 130)});
                // Gives whatever the touches or the check started some frames to run on while the
                // widget is still in the scene.
                frames(15);
                w->removeFromParent();
                frame();
            }
        }
    }
};

TEST_F(XuiOwnership, PictureWidgetsWorkOnTheirDetachedChildren) {
    // Shared by the image and button rows. The checks set it to 0 before their own tap, because
    // the tap that run() makes afterwards can add to it in the round before.
    int clicks = 0;
    std::vector<int> events;
    run({
        {"XImage",
         [&] {
             XImage* w = XImage::create("own_a", true);
             // The image needs touches switched on to be clicked; the button row below gets its
             // clicks without this call.
             w->setTouchEnabled(true);
             w->addClickEventListener([&](Ref*) { ++clicks; });
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XImage*>(n);
             // The renderer may no longer be a child, yet the widget must still hold it: the calls
             // that follow work through it.
             ASSERT_NE(w->getRenderer(), nullptr);
             w->setGrey(true);
             EXPECT_TRUE(w->isGrey());
             w->loadTexture("own_b", true);
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             w->setTextureRect(Rect(0, 0, 10, 10));
             EXPECT_TRUE(w->getTextureRect().equals(Rect(0, 0, 10, 10)));
             // A new renderer is a child again.
             w->setScale9Enabled(true);
             EXPECT_EQ(w->getRenderer()->getParent(), w);
             // Back to 60 x 30 from the 40 x 20 that loading "own_b" set, so the tap lands on a
             // widget whose renderer has been replaced.
             w->setContentSize(Size(60, 30));
             w->setFlippedX(true);
             clicks = 0;
             tap(240, 160);
             EXPECT_EQ(clicks, 1);
         }},
        {"XScale9Sprite",
         [] {
             XScale9Sprite* w = XScale9Sprite::createWithSpriteFrameName("own_a");
             w->setContentSize(Size(120, 60));
             return w;
         },
         [](Node* n) {
             auto* w = static_cast<XScale9Sprite*>(n);
             w->setGrey(true);
             EXPECT_TRUE(w->isGrey());
             w->setContentSize(Size(90, 45));  // laid out again at the next visit
             w->setColor(Color3B(10, 20, 30));
             w->setOpacity(100);
             // New insets make new slices, children again.
             w->setCapInsets(Rect(10, 5, 40, 20));
             // In the 60 x 30 picture these insets leave columns of 10, 40 and 10 and rows of 5,
             // 20 and 5, so nine slices. Exactly 9 also shows that slices left over from a partial
             // removal were replaced and not added to.
             EXPECT_EQ(w->getChildrenCount(), 9);
         }},
        {"XButton",
         [&] {
             XButton* w = XButton::create("own_a", "own_b", "own_a", true);
             w->setTitleText("b");
             w->addClickEventListener([&](Ref*) { ++clicks; });
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XButton*>(n);
             // Pressed, released and clicked on the detached pictures.
             clicks = 0;
             tap(240, 160);
             EXPECT_EQ(clicks, 1);
             w->loadTextureNormal("own_b", true);
             // The normal picture decides the button's size, even when it is loaded into a
             // detached renderer.
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             w->setTitleText("t");
             EXPECT_EQ(w->getTitleText(), "t");
             w->setTitleFontName(kDejaVu);
             w->setTitleFontSize(14);
             w->setEnabled(false);
             // isVisible reads the picture's own flag and not whether it is on screen, so it shows
             // the change of state for a picture without a parent too.
             EXPECT_TRUE(w->getDisabledImage()->isVisible());
             w->setEnabled(true);
             w->setScale9Enabled(true);
             w->setContentSize(Size(80, 40));
             w->setFlippedY(true);
         }},
        {"XCheckBox",
         [] { return XCheckBox::create("own_a", "own_b", "own_b", "own_a", "own_b", true); },
         [](Node* n) {
             auto* w = static_cast<XCheckBox*>(n);
             // Selection and the enabled state are passed on to separate inner parts: the cross,
             // the disabled cross and the background button. The checks reach those through the
             // getters, which must still return them after the removal.
             w->setSelected(true);
             EXPECT_TRUE(w->getCrossImage()->isVisible());
             w->setEnabled(false);
             EXPECT_FALSE(w->getBackgroundButton()->isEnabled());
             EXPECT_TRUE(w->getCrossDisabledImage()->isVisible());
             w->setEnabled(true);
             w->loadTextureBgNormal("own_b", true);
             // The size follows the normal background picture, now 40 x 20.
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             w->loadTextures("own_a", "own_b", "own_b", "own_a", "own_b", true);
             w->setFlippedX(true);
         }},
        {"XEditBox",
         [] {
             XEditBox* w = XEditBox::create(Size(120, 40), "own_a", Rect::ZERO, true);
             w->setPlaceHolder("name");
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XEditBox*>(n);
             w->setText("abc");
             EXPECT_EQ(w->getText(), "abc");
             // The text is read back from the implementation's label as well, since the widget's
             // own getter could be right while a detached label was left behind.
             EXPECT_EQ(static_cast<XEditBoxImplWin*>(w->getImpl())->getLabel()->getString(), "abc");
             w->setFont("DejaVu Sans", 18);
             w->setFontColor(Color3B(1, 2, 3));
             w->setHorizontalAlignment(2);
             w->setContentSize(Size(150, 40));
             // A tap still edits, and the listener hears every step.
             events.clear();
             w->addEditBoxEventListener([&](Ref*, XEditBoxEventType t) { events.push_back(static_cast<int>(t)); });
             // Takes the place of the input dialog: it supplies the text and returns 1, which the
             // edit accepts, as "typed" is read back below.
             CWin32InputBox::setTestHook([](const std::string&, const std::string&, std::string& text) {
                 text = "typed";
                 return 1;
             });
             tap(240, 160);
             // Cleared right after the tap, so that the tap and swipe run() makes later do not go
             // through it.
             CWin32InputBox::setTestHook(nullptr);
             // The list is compared whole, so a missing, repeated or reordered event fails. The
             // earlier setText is not in it because the listener was added after that call.
             EXPECT_EQ(events, (std::vector<int>{4, 5, 6}));
             EXPECT_EQ(w->getText(), "typed");
         }},
    });
}

TEST_F(XuiOwnership, BarsSlidersAndJoysticksWorkOnTheirDetachedChildren) {
    std::vector<float> percents;
    std::vector<std::string> joystick;
    run({
        {"XLoadingBar",
         [&] {
             XLoadingBar* w = XLoadingBar::create("own_a", true);
             w->loadBgTexture("own_b", true);
             w->addLoadingEventListener([&](Ref*, float p) { percents.push_back(p); });
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XLoadingBar*>(n);
             percents.clear();
             // From 0 to 50 at 100 a second takes half a second, and the 40 frames outlast it, so
             // the last value reported is the target itself.
             w->setPercent(50, 100);  // half a second of frames
             frames(40);
             ASSERT_FALSE(percents.empty());
             EXPECT_FLOAT_EQ(percents.back(), 50);
             // Half of the 60 wide "own_a": the bar is shown by cutting its texture rectangle,
             // which has to go on working on a detached picture.
             EXPECT_FLOAT_EQ(w->getBarImage()->getTextureRect().size.width, 30);
             w->loadTexture("own_b", true);
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             w->setScale9Enabled(true);
             w->setContentSize(Size(100, 20));
             w->setCapInsets(Rect(5, 5, 5, 5));
         }},
        {"XSlider",
         [&] {
             XSlider* w = XSlider::create("own_b", "own_a", "own_a", true);
             w->addSliderEventListener([&](Ref*, float p) { percents.push_back(p); });
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XSlider*>(n);
             percents.clear();
             w->setPercent(30);
             // Set without a pace, the value arrives in one step and is reported once.
             EXPECT_EQ(percents, std::vector<float>{30});
             // 30 percent of the width of 60. That width comes from the progress picture, as
             // loading "own_b" there makes the slider 40 x 20 a few lines on.
             EXPECT_FLOAT_EQ(w->getBallImage()->getPositionX(), 18);
             w->setMaxPercent(20);
             // Lowering the maximum below the current 30 pulls the value down with it.
             EXPECT_FLOAT_EQ(w->getPercent(), 20);
             w->loadTextureProgress("own_b", true);
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
             // No expectations from here on: the calls have to get through with detached pictures,
             // and the frame and touches in run() then use the result. One scale-9 mode is
             // switched off again while the other stays on.
             w->loadTextureBall("own_a", true);
             w->loadTextureBar("own_b", true);
             w->setProgressScale9Enabled(true);
             w->setBarScale9Enabled(true);
             w->setContentSize(Size(100, 20));
             w->setProgressScale9Enabled(false);
         }},
        {"XJoystick",
         [&] {
             XJoystick* w = XJoystick::create("own_a", "own_b", true);
             w->addJoystickEventListener([&](Ref*, JoystickEventType t, float dx, float dy) {
                 // Type and rounded offset go into one string, so that a whole gesture can be
                 // compared in order and without float noise.
                 joystick.push_back(std::to_string(static_cast<int>(t)) + " " + std::to_string(std::lround(dx)) +
                                    " " + std::to_string(std::lround(dy)));
             });
             return w;
         },
         [&](Node* n) {
             auto* w = static_cast<XJoystick*>(n);
             // Sprites made now take the memory of freed ones: none of them
             // may be moved by the joystick.
             std::vector<Sprite*> bystanders;
             for (int i = 0; i < 4; ++i) {
                 bystanders.push_back(Sprite::create());
                 scene->addChild(bystanders.back());
             }
             joystick.clear();
             // Inside the radius of 30, then past a radius of 10: clamped
             // onto the circle.
             press(269, 160);
             release(269, 160);
             // 269 is 29 right of the centre at 240, inside the radius of 30, so the offset is
             // passed on unchanged. One press and release reports three events. With the radius at
             // 10 the same point gives 10.
             EXPECT_EQ(joystick, (std::vector<std::string>{"0 29 0", "1 29 0", "2 29 0"}));
             w->setRadius(10);
             press(269, 160);
             release(269, 160);
             EXPECT_EQ(joystick.back(), "2 10 0");
             for (Sprite* s : bystanders) {
                 // A new sprite stands at the origin, so any other position means the joystick
                 // wrote to it.
                 EXPECT_EQ(s->getPosition(), Vec2::ZERO);
                 s->removeFromParent();
             }
             w->loadTextures("own_b", "own_a", true);
             // The first picture named sets the size, which is now that of "own_b".
             EXPECT_EQ(w->getContentSize(), Size(40, 20));
         }},
    });
}

TEST_F(XuiOwnership, TextLayoutAndRichTextWorkOnTheirDetachedChildren) {
    run({
        {"XText",
         [] {
             XText* w = XText::create("text", kDejaVu, 20);
             w->setUnderLine(true);
             return w;
         },
         [](Node* n) {
             auto* w = static_cast<XText*>(n);
             w->setString("abc");
             EXPECT_EQ(w->getString(), "abc");
             // The text widget takes its size from its label, so the two must agree even when the
             // label has been detached.
             EXPECT_EQ(w->getContentSize(), w->getLabel()->getContentSize());
             w->setFontSize(30);
             w->setColor(Color3B(1, 2, 3));
             w->enableOutline(Color4B(0, 0, 0, 255), 2);
             w->disableEffect();
             w->setFlippedX(true);
             // The flip is carried out as a negative scale on the label, not on the widget.
             EXPECT_FLOAT_EQ(w->getLabel()->getScaleX(), -1);
         }},
        {"XLayout",
         [] {
             XLayout* w = XLayout::create(100, 60);
             w->setBackGroundColor(Color3B(200, 0, 0));
             w->setClippingEnabled(true);
             // An ordinary child next to the layout's own background layer. The layer carries tag
             // -1, so the removal by that tag can take the layer and leave this picture.
             w->addChild(XImage::create("own_a", true));
             return w;
         },
         [](Node* n) {
             auto* w = static_cast<XLayout*>(n);
             // Whichever removal came before, a colour set now must be read back, whether the
             // layer is still attached, detached or made anew.
             w->setBackGroundColor(Color3B(0, 200, 0));
             EXPECT_EQ(w->getBackGroundColor(), Color3B(0, 200, 0));
             w->setBackGroundColorOpacity(50);
             EXPECT_EQ(w->getBackGroundColorOpacity(), 50);
             w->setContentSize(Size(120, 60));
             w->addChild(XImage::create("own_b", true));
             w->removeAllChildrenExInner(true);
         }},
        {"XRichText",
         [] {
             XRichText* w = XRichText::create();
             // Narrow enough for the text to break into several lines, so there is more than one
             // piece to lay out.
             w->setContentSize(Size(100, 60));
             w->pushBackElement(XRichElementText::create("rich text over lines", kDejaVu, 16, Color3B::WHITE, 255));
             w->pushBackImage("own_b", 1);
             return w;
         },
         [](Node* n) {
             auto* w = static_cast<XRichText*>(n);
             w->pushBackElement(XRichElementText::create("more", kDejaVu, 16, Color3B::WHITE, 255));
             w->refreshView();
             // Only above 0, because the exact height depends on the font's metrics. It shows that
             // the refresh laid out the elements although the inner parts may be detached.
             EXPECT_GT(w->getInnerContainerSize().height, 0);
             w->setHorizontalAlignment(1);
             w->setVerticalAlignment(2);
             w->setContentSize(Size(200, 60));
             // Left pending on purpose of the next step: the frame run() draws after the check is
             // where the request meets the stripped widget.
             w->requestRefreshView();
         }},
    });
}

}  // namespace
