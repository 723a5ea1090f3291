#pragma once
// The modal text-entry dialog the game's edit box opens.
#include <cstdint>
#include <functional>
#include <string>

class CWin32InputBox {
public:
    // What the dialog answers.
    static constexpr int kCancelled = 0;
    static constexpr int kConfirmed = 1;

    // Shows `prompt` under `title` with the text already in `result` (up to
    // its first zero byte or `resultSize` bytes) and waits until the user
    // confirms (kConfirmed: the entered text is in `result`, at most
    // resultSize - 1 bytes and a zero byte, cut at a whole UTF-8 character)
    // or cancels (kCancelled: `result` unchanged). Main thread only; modal:
    // no frame of the game runs meanwhile. Without a window and without a
    // test answer it cancels.
    // `multiLine` and `owner` are accepted for the callers' sake: the dialog
    // is always one line in the game's own window.
    static intptr_t InputBox(const char* title, const char* prompt, char* result, uint32_t resultSize,
                             bool multiLine = false, void* owner = nullptr);

    // The dialog: gets the title, the prompt and the text to start with;
    // returns kConfirmed with the entered text in `text`, or kCancelled. The
    // engine's window installs one while it exists.
    using Dialog = std::function<int(const std::string& title, const std::string& prompt, std::string& text)>;
    static void setDialog(Dialog dialog);

    // Tests answer in place of the user: while a hook is set, InputBox calls
    // it instead of any dialog and returns its answer at once.
    static void setTestHook(Dialog hook);
};

namespace os {
// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 sequence.
std::string truncateUtf8(const std::string& text, size_t maxBytes);
}  // namespace os
