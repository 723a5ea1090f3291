// The ui module's widgets, headless: touches handed up the widget chain
// while the widgets let them, a button's looks and title, and the log lines
// of refused arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCTouch.h"
#include "renderer/CCGL.h"
#include "support/Display.h"
#include "support/InputScene.h"
#include "support/LogCapture.h"
#include "support/PngFiles.h"
#include "support/ScopedHeadless.h"
#include "ui/UIButton.h"
#include "ui/UILayout.h"
#include "ui/UIScale9Sprite.h"

using namespace cocos2d;
using ui::Widget;

namespace {

// A container that scrolls by the drags its children pass up, as a scroll
// view does, and writes down the codes it hears.
class DragScroller : public ui::Layout {
public:
    // The new object goes to the autorelease pool, so the pointer stays good only while the pool
    // or a parent holds it; each test adds it to the scene before driving a frame.
    static DragScroller* create() {
        auto* s = new DragScroller();
        s->init();
        s->autorelease();
        return s;
    }
    // Notes the code before handing the call to the base, so the record is kept whatever the base
    // then does with it. Just MOVED adds to the scroll: a drag from x 100 to 110 gives 10, while
    // BEGAN, ENDED and CANCELLED leave the sum alone.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        codes.push_back(static_cast<int>(event));
        if (event == TouchEventType::MOVED) scrolled += touch->getDelta().x;
        Layout::interceptTouchEvent(event, sender, touch);
    }
    std::vector<int> codes;
    // A running sum that nothing resets: a test which clears `codes` to reuse the scroller still
    // has the earlier drag in here.
    float scrolled = 0;
};

TouchInput touchAt(TouchInput::Phase phase, float x, float y) {
    TouchInput t;
    t.phase = phase;
    t.point = Vec2(x, y);
    return t;
}

// A running scene to drive; the headless tests add the headless switch.
class UiScene : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    // One injected phase a frame.
    void drive(const std::vector<TouchInput>& steps) {
        // Each step becomes a batch of its own, and one frame more than there are steps is run:
        // three phases take four frames. What a test reads after the call is thus the state after
        // that extra frame.
        std::vector<std::vector<TouchInput>> frames;
        for (const TouchInput& s : steps) frames.push_back({s});
        view->queueInjectedTouches(frames);
        for (size_t i = 0; i < steps.size() + 1; ++i) frame();
    }
    // Hands back the same widget, so a create call can be wrapped in it. With anchor and position
    // both zero, the widget covers the rectangle from the origin up to `size`.
    static Widget* sized(Widget* w, const Vec2& anchor, const Vec2& pos, const Size& size) {
        w->setAnchorPoint(anchor);
        w->setPosition(pos);
        w->setContentSize(size);
        return w;
    }
};

// The headless switch is a member, so it is on before SetUp makes the view and goes off only after
// TearDown has stopped it.
class UiWidgets : public UiScene {
protected:
    void SetUp() override {
        // The design size equals the frame size, so the scale is 1 and an injected point is the
        // same point in the scene.
        GLView* v = GLView::createWithRect("ui", Rect(0, 0, 480, 320));
        v->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        start(v);
    }
    void TearDown() override { stop(); }
    testsupport::ScopedHeadless headless_;
};

// Builds scroller > middle > button anew for each row and drives one touch path through it. Either
// switch set to false is enough to keep the scroller from hearing anything, while the button's own
// listener hears the whole path in every row.
TEST_F(UiWidgets, TouchesReachTheParentOnlyWhileEveryWidgetOnTheWayLetsThem) {
    // At 100 x 40 and centred on (100, 100), the button spans x 50 to 150, so the drag to 110 ends
    // inside it and is heard as ENDED (2), not as a cancel (3).
    const std::string normal = testsupport::writeSolidPng("chain_normal", 100, 40);
    const std::vector<TouchInput> drag = {touchAt(TouchInput::Phase::BEGAN, 100, 100),
                                          touchAt(TouchInput::Phase::MOVED, 110, 100),
                                          touchAt(TouchInput::Phase::ENDED, 110, 100)};
    const std::vector<TouchInput> cancelled = {touchAt(TouchInput::Phase::BEGAN, 100, 100),
                                               touchAt(TouchInput::Phase::CANCELLED, 100, 100)};
    struct Case {
        const char* name;
        bool buttonToParent, middleToParent;
        const std::vector<TouchInput>* path;
        std::vector<int> parentHears;
        float scrolled;
        std::vector<int> buttonHears;
    } cases[] = {
        {"both pass", true, true, &drag, {0, 1, 2}, 10, {0, 1, 2}},
        {"button keeps its own", false, true, &drag, {}, 0, {0, 1, 2}},
        {"plain widget between stops", true, false, &drag, {}, 0, {0, 1, 2}},
        {"cancel stays with the button", true, true, &cancelled, {0}, 0, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's chain must go first, as it lies under the same touch points. Its
        // button's listener also refers to a vector of the finished iteration, so no touch may be
        // driven before this line.
        scene->removeAllChildren();
        DragScroller* scroller = DragScroller::create();
        sized(scroller, Vec2::ZERO, Vec2::ZERO, Size(480, 320));
        Widget* middle = sized(Widget::create(), Vec2::ZERO, Vec2::ZERO, Size(480, 320));
        ui::Button* button = ui::Button::create(normal);
        button->setPosition(Vec2(100, 100));
        std::vector<int> buttonHears;
        button->addTouchEventListener([&](Ref*, Widget::TouchEventType t) { buttonHears.push_back(static_cast<int>(t)); });
        button->setEventIsToParent(c.buttonToParent);
        middle->setEventIsToParent(c.middleToParent);
        scene->addChild(scroller);
        scroller->addChild(middle);
        middle->addChild(button);
        drive(*c.path);
        EXPECT_EQ(scroller->codes, c.parentHears);
        EXPECT_FLOAT_EQ(scroller->scrolled, c.scrolled);
        EXPECT_EQ(buttonHears, c.buttonHears);
    }
}

// Follows one button through its looks, numbered 0 normal, 1 pressed and 2 disabled, then checks
// where images come from by the size the button takes.
TEST_F(UiWidgets, AButtonShowsItsImagesByStateAndHandsOutItsTitleLabel) {
    const std::string normal = testsupport::writeSolidPng("button_normal", 40, 20, 255, 0, 0);
    const std::string pressed = testsupport::writeSolidPng("button_pressed", 40, 20, 0, 255, 0);
    const std::string disabled = testsupport::writeSolidPng("button_disabled", 40, 20, 0, 0, 255);
    ui::Button* b = ui::Button::create(normal, pressed, disabled);
    ASSERT_NE(b, nullptr);
    b->setPosition(Vec2(200, 100));
    scene->addChild(b);
    EXPECT_EQ(b->getContentSize(), Size(40, 20));
    EXPECT_EQ(b->getShownLook(), 0);

    // The label is made on demand: there is none until a title text is set. It then sits at the
    // middle of the 40 x 20 button, at (20, 10).
    EXPECT_EQ(b->getLabel(), nullptr);
    b->setTitleText("OK");
    Label* title = b->getLabel();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "OK");
    EXPECT_EQ(title->getParent(), b);
    EXPECT_EQ(title->getPosition(), Vec2(20, 10));
    EXPECT_EQ(b->getChildrenCount(), 0) << "renderers are protected children";

    // Held inside: pressed; dragged out: normal again; released outside: no click.
    int clicks = 0;
    b->addClickEventListener([&](Ref*) { ++clicks; });
    // Only BEGAN is queued, so the touch is still held when the look is read. The same touch goes
    // on in the next queue.
    view->queueInjectedTouches({{touchAt(TouchInput::Phase::BEGAN, 200, 100)}});
    frame();
    frame();
    EXPECT_EQ(b->getShownLook(), 1);
    // The button spans x 180 to 220, so 300 lies well outside it for both the move and the
    // release.
    view->queueInjectedTouches({{touchAt(TouchInput::Phase::MOVED, 300, 100)}, {touchAt(TouchInput::Phase::ENDED, 300, 100)}});
    frame();
    frame();
    EXPECT_EQ(b->getShownLook(), 0);
    frame();
    EXPECT_EQ(clicks, 0);
    drive({touchAt(TouchInput::Phase::BEGAN, 205, 100), touchAt(TouchInput::Phase::ENDED, 205, 100)});
    EXPECT_EQ(clicks, 1);

    // The look changes at once, with no frame in between. The touch that follows is the same one
    // that has just clicked, so an unchanged count is due to the disabling alone.
    b->setEnabled(false);
    EXPECT_EQ(b->getShownLook(), 2);
    drive({touchAt(TouchInput::Phase::BEGAN, 205, 100), touchAt(TouchInput::Phase::ENDED, 205, 100)});
    EXPECT_EQ(clicks, 1) << "a disabled button takes no touch";

    // The three images as sprite frames (type 1), and a missing frame read as a file.
    auto* frameSprite = Sprite::create(pressed);
    // The frame is cut to 10 x 8 from a 40 x 20 image, so the content size tells a button made
    // from the frame from one made from a file. It has to be in the cache before the button asks
    // for it by name.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(frameSprite->getTexture(), Rect(0, 0, 10, 8)), "ui_test_frame");
    ui::Button* framed = ui::Button::create("ui_test_frame", "", "", Widget::TextureResType::PLIST);
    EXPECT_EQ(framed->getContentSize(), Size(10, 8));
    ui::Button* fallback = ui::Button::create(normal, "", "", Widget::TextureResType::PLIST);
    EXPECT_EQ(fallback->getContentSize(), Size(40, 20));
    // The cache is shared by the whole process, so the entry would otherwise outlive this test.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("ui_test_frame");
}

TEST_F(UiWidgets, RefusedArgumentsLeaveTheirLogLine) {
    // Must stand before the refused calls, since their lines are looked up in its text further
    // down.
    testsupport::LogCapture log;
    ui::Layout* layout = ui::Layout::create();
    // The two overloads log different texts, so each is called once with null and neither may add
    // a child.
    layout->addChild(nullptr);
    layout->addChild(nullptr, 3);
    EXPECT_EQ(layout->getChildrenCount(), 0);
    EXPECT_EQ(extension::Scale9Sprite::createWithSpriteFrame(nullptr, Rect(1, 1, 2, 2)), nullptr);

    // A real child keeps its own z-order and tag through the one-argument form.
    Node* child = Node::create();
    // Both values differ from a new node's defaults, so an overload that put in defaults of its
    // own would show.
    child->setLocalZOrder(4);
    child->setTag(7);
    layout->addChild(child);
    EXPECT_EQ(layout->getChildByTag(7), child);
    EXPECT_EQ(child->getLocalZOrder(), 4);

    const std::string text = log.text();
    for (const char* line : {"Layout::addChild(Node* child) child == null",
                             "Layout::addChild(Node * child, int localZOrder) child == null",
                             "Scale9Sprite::initWithSpriteFrame"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Checks the slices' places, scales and source rectangles after a resize. The inset rectangle
// leaves 10 on the left, 30 - 10 - 10 = 10 on the right, 5 at the top and 30 - 5 - 15 = 10 at the
// bottom.
TEST_F(UiWidgets, ANineSliceSpriteKeepsItsCornersAndStretchesTheRest) {
    const std::string img = testsupport::writeSolidPng("nine", 30, 30);
    SpriteFrame* frame = SpriteFrame::createWithTexture(Sprite::create(img)->getTexture(), Rect(0, 0, 30, 30));
    auto* nine = extension::Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 5, 10, 15));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), Size(30, 30));
    // The borders keep their size, so the middle gets 100 - 20 = 80 across, a scale of 8 over its
    // 10, and 50 - 15 = 35 up, a scale of 35 / 15.
    nine->setContentSize(Size(100, 50));
    // Slices are numbered row by row from the top left. `pos` is a slice's lower left corner with
    // y going up, so the top row stands at 10 + 35 = 45; `source` counts y down from the image's
    // top, so the bottom row starts at 20.
    struct Slice {
        int index;
        Vec2 pos;
        float sx, sy;
        Rect source;
    } slices[] = {
        {0, Vec2(0, 45), 1, 1, Rect(0, 0, 10, 5)},        {1, Vec2(10, 45), 8, 1, Rect(10, 0, 10, 5)},
        {2, Vec2(90, 45), 1, 1, Rect(20, 0, 10, 5)},      {4, Vec2(10, 10), 8, 35.0f / 15, Rect(10, 5, 10, 15)},
        {6, Vec2(0, 0), 1, 1, Rect(0, 20, 10, 10)},       {8, Vec2(90, 0), 1, 1, Rect(20, 20, 10, 10)},
    };
    for (const Slice& c : slices) {
        SCOPED_TRACE(c.index);
        Sprite* s = nine->getSlice(c.index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getPosition(), c.pos);
        EXPECT_FLOAT_EQ(s->getScaleX(), c.sx);
        EXPECT_FLOAT_EQ(s->getScaleY(), c.sy);
        EXPECT_EQ(s->getTextureRect().origin, c.source.origin);
        EXPECT_EQ(s->getTextureRect().size, c.source.size);
    }
}

// The same chain in a real window: touches injected on driven frames, and
// the button's looks read from the frame's record.
class WindowUi : public UiScene {
protected:
    // Either skip leaves before `start`, so `view` stays unset. TearDown runs after a skip too,
    // and relies on that to know there is nothing to stop.
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        GLView* v = GLView::createWithRect("ui-window", Rect(0, 0, 320, 240));
        if (!v || v->isHeadless()) GTEST_SKIP() << "no GL window could be made";
        start(v);
        GL::setRecording(true);
    }
    void TearDown() override {
        if (!view) return;
        GL::resetRecording();
        stop();
    }
    // Texture keys of the last frame's quads drawn for `node`.
    std::vector<std::string> drawnTextures(Node* node) {
        // Empty when the node drew nothing in the last frame, which is how a test sees that a
        // renderer was hidden.
        std::vector<std::string> keys;
        for (const GLRecord& e : GL::getRecord())
            if (e.type == GLRecord::Type::Command && e.nodeId == node->_ID) keys.push_back(e.textureKey);
        return keys;
    }
};

// Runs one drag in two parts, stopping while the button is held to read what was drawn, then a
// second drag with the passing up switched off.
TEST_F(WindowUi, AButtonInAWindowPassesItsDragUpAndShowsItsPressedImage) {
    const std::string normal = testsupport::writeSolidPng("win_normal", 60, 30, 255, 0, 0);
    const std::string pressed = testsupport::writeSolidPng("win_pressed", 60, 30, 0, 255, 0);
    DragScroller* scroller = DragScroller::create();
    sized(scroller, Vec2::ZERO, Vec2::ZERO, Size(320, 240));
    ui::Button* button = ui::Button::create(normal, pressed);
    button->setPosition(Vec2(100, 100));
    scene->addChild(scroller);
    scroller->addChild(button);
    // A frame has to be drawn before the record can hold the button's quads.
    frame();
    // Fetched while the button is up and kept, so the later checks ask about this same node
    // whatever look the button has by then.
    Node* normalRenderer = button->getVirtualRenderer();
    ASSERT_EQ(drawnTextures(normalRenderer).size(), 1u);
    EXPECT_NE(drawnTextures(normalRenderer)[0].find("win_normal"), std::string::npos);

    view->queueInjectedTouches({{touchAt(TouchInput::Phase::BEGAN, 100, 100)}, {touchAt(TouchInput::Phase::MOVED, 104, 100)}});
    frame();
    frame();
    EXPECT_TRUE(drawnTextures(normalRenderer).empty()) << "the pressed image replaces the normal one";
    // The pressed image's renderer isn't at hand as a node, so the whole record is searched by
    // texture name instead.
    bool pressedDrawn = false;
    for (const GLRecord& e : GL::getRecord())
        pressedDrawn |= e.type == GLRecord::Type::Command && e.textureKey.find("win_pressed") != std::string::npos;
    EXPECT_TRUE(pressedDrawn);
    // The drag moved from 100 to 104 before this, hence the scroll of 4. The release brings the
    // normal image back.
    drive({touchAt(TouchInput::Phase::ENDED, 104, 100)});
    EXPECT_EQ(scroller->codes, (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(scroller->scrolled, 4);
    EXPECT_EQ(drawnTextures(normalRenderer).size(), 1u);

    button->setEventIsToParent(false);
    // The codes pile up over drags, so the first drag's three have to go before an empty list can
    // prove that the second stayed with the button.
    scroller->codes.clear();
    drive({touchAt(TouchInput::Phase::BEGAN, 100, 100), touchAt(TouchInput::Phase::MOVED, 110, 100),
           touchAt(TouchInput::Phase::ENDED, 110, 100)});
    EXPECT_TRUE(scroller->codes.empty());
}

}  // namespace
