// Buttons and check boxes pressed through the injected touch path.
#include <gtest/gtest.h>

#include "2d/CCLabel.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XCheckBox.h"
#include "ui/xui/XImage.h"
#include "ui/xui/XScale9Sprite.h"
#include "xui/XuiFixture.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;

namespace {

// The three pictures share one size and differ in colour, so the size of a button does not depend
// on which of them it shows.
class Button : public xuitest::XuiScene {
protected:
    void SetUp() override {
        XuiScene::SetUp();
        normal_ = xuitest::solidPicture("button_n.png", 60, 30, Color4B(255, 0, 0, 255));
        selected_ = xuitest::solidPicture("button_s.png", 60, 30, Color4B(0, 255, 0, 255));
        disabled_ = xuitest::solidPicture("button_d.png", 60, 30, Color4B(0, 0, 255, 255));
    }
    std::string normal_, selected_, disabled_;
};

// Builds one button per row, brings it into the row's state and checks which picture shows, at
// what scale and whether grey. The scale of 1.1 stands in for a missing selected picture: without
// one, a pressed button shows its normal picture enlarged, and so does a button toggled on and at
// rest.
TEST_F(Button, TheLookFollowsThePicturesPresentTheToggleAndThePress) {
    // The values double as indices into the images array below, so both must keep the same order.
    enum Shown { NORMAL, SELECTED, DISABLED };
    struct Case {
        bool hasSelected, hasDisabled, toggledOn, pressed, enabled;
        Shown shown;
        float scale;
        bool grey;
    } cases[] = {
        {false, false, false, false, true, NORMAL, 1.0f, false},
        {false, false, false, true, true, NORMAL, 1.1f, false},
        {true, false, false, true, true, SELECTED, 1.0f, false},
        {true, true, false, false, true, NORMAL, 1.0f, false},
        // Toggled on: the pressed look at rest, the normal one under the finger.
        {true, false, true, false, true, SELECTED, 1.0f, false},
        {true, false, true, true, true, NORMAL, 1.0f, false},
        {false, false, true, false, true, NORMAL, 1.1f, false},
        // Disabled: its picture, or the normal one in grey.
        {false, true, false, false, false, DISABLED, 1.0f, false},
        {false, false, false, false, false, NORMAL, 1.0f, true},
        {true, false, false, false, false, NORMAL, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "selected " << c.hasSelected << " disabled " << c.hasDisabled
                                          << " toggled " << c.toggledOn << " pressed " << c.pressed << " enabled "
                                          << c.enabled);
        // Takes the previous row's button away, so that the touch at (100, 100) meets just the
        // button of this row.
        scene->removeAllChildren();
        XButton* b = XButton::create(normal_, c.hasSelected ? selected_ : "", c.hasDisabled ? disabled_ : "", false);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getContentSize(), Size(60, 30));
        b->setPosition(Vec2(100, 100));
        b->setTitleText("go");
        scene->addChild(b);
        if (c.toggledOn) {
            b->setToggle(true);
            b->setTogglePressed(true);
        }
        // Comes before the press, so a press would meet the final enabled state; the rows with a
        // press are all enabled ones.
        b->setEnabled(c.enabled);
        // The finger stays down through the checks below, since the pressed look is there only
        // until the release.
        if (c.pressed) press(100, 100);
        XImage* images[] = {b->getNormalImage(), b->getSelectedImage(), b->getDisabledImage()};
        // A picture the row leaves out has no image and is skipped. Of those present, the shown
        // one must be visible and the others hidden.
        for (int i = 0; i < 3; ++i) {
            if (images[i]) {
                EXPECT_EQ(images[i]->isVisible(), i == c.shown) << i;
            }
        }
        // Used without a null check, so a row may name as shown only a picture that it also has.
        EXPECT_FLOAT_EQ(images[c.shown]->getScale(), c.scale);
        EXPECT_EQ(images[c.shown]->isGrey(), c.grey);
        // Without a selected picture the title scales together with the normal one: 1.1 in the
        // pressed row and in the row toggled on at rest, 1.0 in the others.
        if (!c.hasSelected) {
            EXPECT_FLOAT_EQ(b->getTitleLabel()->getScale(), c.scale);
        }
        // Lifts the finger before the next row, which must start with no touch in progress.
        if (c.pressed) release(100, 100);
        // Re-enabled: the grey goes.
        b->setEnabled(true);
        EXPECT_FALSE(b->getNormalImage()->isGrey());
    }
}

// Tracks a toggle through two taps and one press that slides off. The click listener reads the
// state while it is being called, which shows whether the flip came before or after it.
TEST_F(Button, AToggleFlipsBeforeTheListenersHearTheEnd) {
    XButton* b = XButton::create(normal_, selected_, "", false);
    b->setPosition(Vec2(100, 100));
    b->setToggle(true);
    scene->addChild(b);
    std::vector<bool> seen;
    b->addClickEventListener([&](Ref*) { seen.push_back(b->isTogglePressed()); });
    tap(100, 100);
    EXPECT_TRUE(b->isTogglePressed());
    // On and at rest, the toggle shows its selected picture; the next press swaps to the normal
    // one while the finger is down, before the state itself has changed.
    EXPECT_TRUE(b->getSelectedImage()->isVisible());
    press(100, 100);
    EXPECT_TRUE(b->getNormalImage()->isVisible());
    release(100, 100);
    EXPECT_FALSE(b->isTogglePressed());
    // The first click already saw the toggle on and the second saw it off. Were the flip done
    // after the listeners, this would read false, true.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // A press that leaves before its end flips nothing.
    press(100, 100);
    // (300, 300) lies far outside the 60 x 30 button. The toggle is off at this point, so a wrong
    // flip would turn it on and fail the check below.
    move(300, 300);
    release(300, 300);
    EXPECT_FALSE(b->isTogglePressed());
}

// Follows the title label from its absence, through its creation, to changes of size and font. The
// order of the calls is what is tested, so moving a line can change what the later checks mean.
TEST_F(Button, TheTitleIsMadeByAnyTitleCallWithColourSizeAndFontInThatOrder) {
    XButton* b = XButton::create();
    EXPECT_EQ(b->getSelectedImage(), nullptr);
    EXPECT_EQ(b->getDisabledImage(), nullptr);
    // Must come before the title calls, since those create the label that is then found under tag
    // 1.
    EXPECT_EQ(b->getChildByTag(1), nullptr);
    EXPECT_EQ(b->getTitleText(), "");
    Label* label = b->getTitleLabel();
    EXPECT_EQ(b->getChildByTag(1), label);
    EXPECT_EQ(label->getLocalZOrder(), 1);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The button reports 0 until a size is set through it, even though the label exists by now.
    EXPECT_EQ(b->getTitleFontSize(), 0);

    // A size before any font name goes to the system font.
    b->setTitleFontSize(18);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18);
    // The TTF checks need this font file on the machine that runs the test.
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    b->setTitle("play", Color3B(10, 20, 30), 22, ttf);
    EXPECT_EQ(b->getTitleText(), "play");
    EXPECT_EQ(b->getTitleColor(), Color3B(10, 20, 30));
    EXPECT_EQ(b->getTitleFontName(), ttf);
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 22);  // the size came before the font
    b->setTitleFontSize(30);
    // With a TTF font in use, a new size goes to the TTF configuration and no longer to the system
    // font.
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 30);
    b->setTitleFontName("DejaVu Serif");
    EXPECT_EQ(b->getTitleFontName(), "DejaVu Serif");

    // A TTF name on a fresh button, before any size: the label's own size, not 0.
    XButton* fresh = XButton::create();
    fresh->setTitleText("x");
    fresh->setTitleFontName(ttf);
    EXPECT_GT(fresh->getTitleLabel()->getTTFConfig().fontSize, 0);
    // A width above zero shows that the text was really laid out with the font, beyond the size
    // being stored.
    EXPECT_GT(fresh->getTitleLabel()->getContentSize().width, 0);
}

// Compares a plain button, which keeps the size of its picture, with a scale-nine one, which takes
// the size it is given and hands it on to its images.
TEST_F(Button, OnlyAScaleNineButtonTakesASizeAndStretchesItsPictures) {
    XButton* plain = XButton::create(normal_, selected_, "", false);
    plain->setContentSize(Size(200, 80));
    EXPECT_EQ(plain->getContentSize(), Size(60, 30));
    // The insets leave a border of 10 on each side of the 60 x 30 picture: 60 - 10 - 40 = 10
    // across and 30 - 10 - 10 = 10 down.
    XButton* nine = XButton::create9Sprite(normal_, selected_, disabled_, Rect(10, 10, 40, 10), false);
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_TRUE(nine->getSelectedImage()->isScale9Enabled());
    EXPECT_TRUE(nine->getCapInsets().equals(Rect(10, 10, 40, 10)));
    nine->setContentSize(Size(200, 80));
    EXPECT_EQ(nine->getContentSize(), Size(200, 80));
    // The images that are hidden at the moment must follow too, or the button would change size
    // when its state changes. Each is centred, at half of 200 x 80.
    for (XImage* i : {nine->getNormalImage(), nine->getSelectedImage(), nine->getDisabledImage()}) {
        EXPECT_EQ(i->getContentSize(), Size(200, 80));
        EXPECT_EQ(i->getPosition(), Vec2(100, 40));
    }
    nine->setFlippedX(true);
    // Checked on the selected image, which is not the one showing, so the flip has to reach hidden
    // images as well.
    EXPECT_TRUE(nine->getSelectedImage()->isFlippedX());
}

class CheckBox : public xuitest::XuiScene {
protected:
    void SetUp() override {
        XuiScene::SetUp();
        bg_ = xuitest::solidPicture("check_bg.png", 40, 40, Color4B(200, 200, 200, 255));
        cross_ = xuitest::solidPicture("check_cross.png", 20, 20, Color4B(0, 0, 0, 255));
        crossOff_ = xuitest::solidPicture("check_cross_off.png", 20, 20, Color4B(90, 90, 90, 255));
    }
    std::string bg_, cross_, crossOff_;
};

// The touch lands on the background button, a child of the box. The shared log shows that the box
// flips first, then tells its own click listeners, and that the background's listeners come last.
TEST_F(CheckBox, AClickInsideTheBackgroundFlipsItAndTheBoxHearsItFirst) {
    XCheckBox* box = XCheckBox::create(bg_, cross_, false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), Size(40, 40));
    box->setPosition(Vec2(100, 100));
    scene->addChild(box);
    Lines log;
    // Writes the state as seen during the click: 1 means that the box had flipped before it called
    // its listener.
    box->addClickEventListener([&](Ref*) { log.push_back("box click " + std::to_string(box->isSelected())); });
    box->getBackgroundButton()->addClickEventListener([&](Ref*) { log.push_back("background click"); });
    box->addTouchEventListener([&](Ref*, XuiTouchEventType, Touch*) { log.push_back("box touch"); });
    tap(100, 100);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getCrossImage()->isVisible());
    // There is no "box touch" line: a tap on the background gives the box's click listener a call,
    // but not its touch listener.
    EXPECT_EQ(log, (Lines{"box click 1", "background click"}));
    // Ending outside changes nothing.
    press(100, 100);
    move(300, 300);
    release(300, 300);
    EXPECT_TRUE(box->isSelected());
    // Disabled: its background takes no touch.
    box->setEnabled(false);
    EXPECT_FALSE(box->getBackgroundButton()->isEnabled());
    tap(100, 100);
    EXPECT_TRUE(box->isSelected());
    // Still the two lines of the first tap, so neither the press that ended outside nor the tap on
    // the disabled box was heard as a click.
    EXPECT_EQ(log.size(), 2u);
}

// The table covers which cross shows. A selected, disabled box shows the disabled cross if it has
// one, and otherwise the normal cross in grey; an unselected box shows neither.
TEST_F(CheckBox, TheCrossesFollowSelectedEnabledAndTheDisabledCross) {
    struct Case {
        bool selected, enabled, hasDisabledCross;
        bool cross, crossGrey, disabledCross;
    } cases[] = {
        {true, true, true, true, false, false},
        {true, true, false, true, false, false},
        {true, false, true, false, false, true},
        {true, false, false, true, true, false},
        {false, true, true, false, false, false},
        {false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.enabled << c.hasDisabledCross);
        XCheckBox* box = XCheckBox::create(bg_, cross_, "", "", c.hasDisabledCross ? crossOff_ : "", false);
        // The tags are fixed: 0 for the background, 1 for the disabled cross and 2 for the cross.
        EXPECT_EQ(box->getChildByTag(0), box->getBackgroundButton());
        EXPECT_EQ(box->getChildByTag(2), box->getCrossImage());
        // Disabled first and selected second; the box after the loop does it the other way round,
        // so both orders must lead to the right cross.
        box->setEnabled(c.enabled);
        box->setSelected(c.selected);
        EXPECT_EQ(box->getCrossImage()->isVisible(), c.cross);
        EXPECT_EQ(box->getCrossImage()->isGrey(), c.crossGrey);
        if (c.hasDisabledCross) {
            EXPECT_EQ(box->getChildByTag(1), box->getCrossDisabledImage());
            EXPECT_EQ(box->getCrossDisabledImage()->isVisible(), c.disabledCross);
        } else {
            EXPECT_EQ(box->getCrossDisabledImage(), nullptr);
        }
    }
    // Selected, disabled, no disabled cross: grey; loading one shows it over the cross.
    XCheckBox* box = XCheckBox::create(bg_, cross_, false);
    box->setSelected(true);
    box->setEnabled(false);
    EXPECT_TRUE(box->getCrossImage()->isGrey());
    // Loaded while the box is already selected and disabled, so the load itself has to refresh the
    // look: the new cross appears and the grey goes.
    box->loadTextureCrossDisabled(crossOff_, false);
    EXPECT_TRUE(box->getCrossDisabledImage()->isVisible());
    EXPECT_FALSE(box->getCrossImage()->isGrey());
    box->loadTextureCrossDisabled("", false);
    box->setSelected(false);
    box->setSelected(true);
    EXPECT_FALSE(box->getCrossImage()->isVisible());
}

// Five pictures of five sizes: each part shows the one its argument names,
// through the six-argument create and through loadTextures.
TEST_F(CheckBox, LoadTexturesTakesTheCrossSecondAndTheSelectedBackgroundThird) {
    // The sizes 40, 12, 44, 48 and 16 are all different, so two swapped arguments show up as a
    // wrong content size.
    const std::string bg = xuitest::solidPicture("order_bg.png", 40, 40, Color4B(1, 1, 1, 255));
    const std::string cross = xuitest::solidPicture("order_cross.png", 12, 12, Color4B(2, 2, 2, 255));
    const std::string bgSelected = xuitest::solidPicture("order_bg_on.png", 44, 44, Color4B(3, 3, 3, 255));
    const std::string bgDisabled = xuitest::solidPicture("order_bg_off.png", 48, 48, Color4B(4, 4, 4, 255));
    const std::string crossDisabled = xuitest::solidPicture("order_cross_off.png", 16, 16, Color4B(5, 5, 5, 255));
    XCheckBox* made = XCheckBox::create(bg, cross, bgSelected, bgDisabled, crossDisabled, false);
    XCheckBox* loaded = XCheckBox::create();
    loaded->loadTextures(bg, cross, bgSelected, bgDisabled, crossDisabled, false);
    // Both ways of loading go through the same checks, which keeps their argument orders in step.
    for (XCheckBox* box : {made, loaded}) {
        SCOPED_TRACE(box == made ? "create" : "loadTextures");
        XButton* background = box->getBackgroundButton();
        EXPECT_EQ(background->getNormalImage()->getContentSize(), Size(40, 40));
        ASSERT_NE(background->getSelectedImage(), nullptr);
        EXPECT_EQ(background->getSelectedImage()->getContentSize(), Size(44, 44));
        ASSERT_NE(background->getDisabledImage(), nullptr);
        EXPECT_EQ(background->getDisabledImage()->getContentSize(), Size(48, 48));
        EXPECT_EQ(box->getCrossImage()->getContentSize(), Size(12, 12));
        ASSERT_NE(box->getCrossDisabledImage(), nullptr);
        EXPECT_EQ(box->getCrossDisabledImage()->getContentSize(), Size(16, 16));
        // The box takes the size of the normal background, not the 44 or 48 of the other two
        // backgrounds.
        EXPECT_EQ(box->getContentSize(), Size(40, 40));
    }
}

}  // namespace
