// The edit box: typing happens in the modal input box (answered here through
// its test hook); the box itself never edits in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "XuiPictures.h"
#include "base/CCIMEDispatcher.h"
#include "os/Win32InputBox.h"
#include "ui/xui/XEditBox.h"
#include "ui/xui/XEditBoxImplWin.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

// A box 200 x 40 centred at (240, 160); the log holds its edit events as
// numbers and its touch-ended and click events by name.
class XuiEditBox : public xuitest::PictureScene {
protected:
    void SetUp() override {
        PictureScene::SetUp();
        picture("edit_bg", 30, 30);
        box = XEditBox::create(Size(200, 40), "edit_bg", Rect(10, 10, 10, 10), true);
        ASSERT_NE(box, nullptr);
        box->setPosition(240, 160);
        scene->addChild(box);
        box->addEditBoxEventListener(
            [this](Ref* sender, XEditBoxEventType type) {
                EXPECT_EQ(sender, box);
                events.push_back(std::to_string(static_cast<int>(type)));
            });
        box->addTouchEventListener([this](Ref*, XuiTouchEventType type, Touch*) {
            if (type == XuiTouchEventType::ENDED) events.push_back("ended");
        });
        box->addClickEventListener([this](Ref*) { events.push_back("click"); });
        frame();
    }
    void TearDown() override {
        CWin32InputBox::setTestHook(nullptr);
        PictureScene::TearDown();
    }
    // The dialog answers `answer` (1 confirms with `typed`, 0 cancels) and
    // notes what it was offered.
    void dialog(int answer, const std::string& typed) {
        CWin32InputBox::setTestHook([this, answer, typed](const std::string& title, const std::string& prompt,
                                                          std::string& text) {
            offeredTitle = title;
            offeredPrompt = prompt;
            offeredText = text;
            ++opened;
            if (answer == 1) text = typed;
            return answer;
        });
    }
    XEditBoxImplWin* impl() const { return static_cast<XEditBoxImplWin*>(box->getImpl()); }

    XEditBox* box = nullptr;
    std::vector<std::string> events;
    std::string offeredTitle, offeredPrompt, offeredText;
    int opened = 0;
};

TEST_F(XuiEditBox, ATapThatEndsInsideEditsInTheDialogBeforeTheBoxsOwnEvents) {
    EXPECT_EQ(box->getDescription(), "XEditBox");
    EXPECT_EQ(box->getContentSize(), Size(200, 40));
    dialog(1, "typed");
    tap(240, 160);
    EXPECT_EQ(events, (std::vector<std::string>{"4", "5", "6", "ended", "click"}));
    EXPECT_EQ(box->getText(), "typed");
    EXPECT_EQ(impl()->getLabel()->getString(), "typed");
    EXPECT_EQ(offeredTitle, "Input");
    EXPECT_EQ(offeredPrompt, "Enter value");
    EXPECT_EQ(offeredText, "");

    // Cancelled (Escape in the dialog): the text stays, 4 and 6 still come.
    events.clear();
    box->setPlaceHolder("Your name");
    dialog(0, "ignored");
    tap(240, 160);
    EXPECT_EQ(events, (std::vector<std::string>{"4", "6", "ended", "click"}));
    EXPECT_EQ(box->getText(), "typed");
    EXPECT_EQ(offeredPrompt, "Your name");
    EXPECT_EQ(offeredText, "typed");

    // A touch that leaves the box and ends outside opens nothing.
    events.clear();
    opened = 0;
    press(240, 160);
    move(10, 10);
    release(10, 10);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(XuiEditBox, ALongTextIsOfferedCutAtAWholeCharacter) {
    dialog(0, "");
    // A two-byte character, and one of four bytes (a surrogate pair in
    // UTF-16), across the 1,023rd byte.
    for (const std::string character : {"\xc3\xa9", "\xf0\x9f\x98\x80"}) {
        SCOPED_TRACE(character.size());
        const std::string text = std::string(1021, 'a') + "b" + character + "tail";
        box->setText(text);
        tap(240, 160);
        EXPECT_EQ(offeredText, std::string(1021, 'a') + "b");
        EXPECT_EQ(box->getText(), text);
    }
    box->setText(std::string(2000, 'b'));
    tap(240, 160);
    EXPECT_EQ(offeredText, std::string(1023, 'b'));
}

TEST_F(XuiEditBox, PasswordModePlaceholderAndStoredValues) {
    Label* shown = impl()->getLabel();
    Label* placeholder = impl()->getPlaceHolderLabel();
    EXPECT_FALSE(placeholder->isVisible());
    box->setPlaceHolder("hint");
    EXPECT_TRUE(placeholder->isVisible());
    box->setInputFlag(0);
    box->setText("ab\xc3\xa9");
    EXPECT_EQ(shown->getString(), "***");
    EXPECT_EQ(box->getText(), "ab\xc3\xa9");
    box->setText("a\xf0\x9f\x98\x80");  // one star for a character of two UTF-16 units
    EXPECT_EQ(shown->getString(), "**");
    EXPECT_FALSE(placeholder->isVisible());
    box->setText("");
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(shown->getString(), "");

    EXPECT_EQ(box->getMaxLength(), 0);
    EXPECT_EQ(impl()->getMaxLength(), -1);
    box->setMaxLength(3);
    EXPECT_EQ(box->getMaxLength(), 3);
    dialog(1, "longer than three");
    tap(240, 160);
    EXPECT_EQ(box->getText(), "longer than three");  // the desktop box limits nothing

    // Alignment puts both labels in place.
    struct Case {
        int h, v;
        Vec2 position, anchor;
    } cases[] = {{0, 1, Vec2(5, 20), Vec2(0, 0.5f)},
                 {2, 0, Vec2(195, 40), Vec2(1, 1)},
                 {7, 2, Vec2(100, 0), Vec2(0.5f, 0)}};
    for (const Case& c : cases) {
        box->setHorizontalAlignment(c.h);
        box->setVerticalAlignment(c.v);
        for (Label* l : {shown, placeholder}) {
            EXPECT_EQ(l->getPosition(), c.position);
            EXPECT_EQ(l->getAnchorPoint(), c.anchor);
        }
    }
    box->setContentSize(Size(300, 60));
    EXPECT_EQ(shown->getPosition(), Vec2(150, 0));
}

TEST_F(XuiEditBox, KeyboardNotificationsAloneSendZeroToThreeAndTypingDoesNotReachTheBox) {
    IMEKeyboardNotificationInfo info;
    info.begin = Rect(0, 0, 480, 100);
    info.end = Rect(0, 0, 480, 160);
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidShow(info);
    ime->dispatchKeyboardWillHide(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(events, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 60);
    // Nothing is edited in place: the box never takes the typed text.
    box->setText("kept");
    EXPECT_FALSE(box->attachWithIME());
    ime->dispatchInsertText("x", 1);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(box->getText(), "kept");
}

TEST(XuiEditBoxBare, ABoxWithoutPlatformViewTakesEveryCall) {
    auto* box = new XEditBox();
    box->setText("x");
    EXPECT_EQ(box->getText(), "");
    box->setPlaceHolder("p");
    EXPECT_EQ(box->getPlaceHolder(), "p");
    box->setFont("DejaVu Sans", 12);
    box->setPlaceholderFont("DejaVu Sans", 12);
    box->setFontColor(Color3B(1, 2, 3));
    box->setPlaceholderFontColor(Color3B(1, 2, 3));
    box->setHorizontalAlignment(2, false);
    box->setVerticalAlignment(0);
    box->setInputMode(3);
    box->setInputFlag(0);
    box->setMaxLength(5);
    box->setReturnType(1);
    box->setPosition(1, 2);
    box->setAnchorPoint(Vec2(0, 0));
    box->setVisible(false);
    box->setContentSize(Size(10, 10));
    EXPECT_EQ(box->getInputMode(), 3);
    EXPECT_EQ(box->getMaxLength(), 5);
    EXPECT_EQ(box->getReturnType(), 0);
    EXPECT_EQ(box->getHorizontalAlignment(), 2);
    box->release();
}

}  // namespace
