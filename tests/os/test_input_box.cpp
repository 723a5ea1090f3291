/*
 * Drives CWin32InputBox::InputBox through its replaceable callbacks, so no real window is needed.
 * A hook receives title, prompt and the buffer's current text, edits the text and returns the
 * result; the tests then check what reached the caller's buffer. Hook and dialog are static state
 * shared by the tests, so each test clears them on leaving.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/Win32InputBox.h"

namespace {

// Clears both callbacks on every way out of a test. The hooks capture locals by reference, so one
// left installed would refer to variables that no longer exist.
struct HookGuard {
    ~HookGuard() {
        CWin32InputBox::setTestHook(nullptr);
        CWin32InputBox::setDialog(nullptr);
    }
};

TEST(InputBox, TheHookAnswersWithTheCurrentTextAndTheAnswerIsCutToTheBuffer) {
    HookGuard guard;
    std::vector<std::string> seen;
    std::string answer;
    int result = 1;
    CWin32InputBox::setTestHook([&](const std::string& title, const std::string& prompt, std::string& text) {
        seen.push_back(title + "|" + prompt + "|" + text);
        text = answer;
        return result;
    });
    // A window dialog is ignored while a hook is set.
    CWin32InputBox::setDialog([](const std::string&, const std::string&, std::string&) {
        ADD_FAILURE() << "the dialog ran";
        return 0;
    });
    // The cut respects whole UTF-8 characters. With size 3 there is room for 2 bytes and the zero;
    // "a" plus the first byte of the two-byte "é" would fit, but only "a" is kept. With size 7 two
    // three-byte characters and the zero fit exactly.
    struct Case {
        std::string start, answer;
        int result;
        uint32_t size;
        intptr_t expected;
        std::string after;
    } cases[] = {
        {"old", "new text", 1, 16, 1, "new text"},
        {"old", "new text", 0, 16, 0, "old"},                     // cancelled: unchanged
        {"", "abcdef", 1, 4, 1, "abc"},                           // size - 1 bytes and a zero
        {"", "a\xC3\xA9z", 1, 3, 1, "a"},                         // not half of "é"
        {"", "\xE4\xB8\xAD\xE6\x96\x87", 1, 7, 1, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"", "x", 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + " into " + std::to_string(c.size));
        // Four extra '#' bytes follow the size that InputBox is told, so a write past the end
        // lands in owned memory and shows up at buf[c.size].
        std::vector<char> buf(c.size + 4, '#');
        memcpy(buf.data(), c.start.c_str(), std::min<size_t>(c.start.size() + 1, c.size));
        // The hook holds answer and result by reference, so setting them here changes its reply
        // for this case.
        answer = c.answer;
        result = c.result;
        EXPECT_EQ(CWin32InputBox::InputBox("Input", "Name?", buf.data(), c.size, false, nullptr), c.expected);
        EXPECT_EQ(std::string(buf.data()), c.after);
        EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer";
    }
    EXPECT_EQ(seen.front(), "Input|Name?|old");
}

TEST(InputBox, WithoutDialogOrBufferItCancels) {
    HookGuard guard;
    char buf[8] = "keep";
    // With neither hook nor dialog set the call returns 0, as for a cancel, and leaves the buffer
    // alone.
    EXPECT_EQ(CWin32InputBox::InputBox("t", "p", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "keep");
    CWin32InputBox::setTestHook([](const std::string&, const std::string&, std::string& text) {
        text = "x";
        return 1;
    });
    EXPECT_EQ(CWin32InputBox::InputBox("t", "p", nullptr, 8), 0);
    EXPECT_EQ(CWin32InputBox::InputBox("t", "p", buf, 0), 0);
    EXPECT_STREQ(buf, "keep");
    // A start text without a zero byte is read up to the buffer's size only.
    char full[4] = {'a', 'b', 'c', 'd'};
    std::string seen;
    CWin32InputBox::setTestHook([&](const std::string&, const std::string&, std::string& text) {
        seen = text;
        return 0;
    });
    // Null title and prompt are accepted too. The hook returns 0, so nothing is written back to
    // the unterminated array.
    CWin32InputBox::InputBox(nullptr, nullptr, full, sizeof(full));
    EXPECT_EQ(seen, "abcd");
}

}  // namespace
