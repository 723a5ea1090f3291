#include "Win32InputBox.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
// Set and used on the main thread; the mutex only keeps a hook installed by
// a test thread from being seen half-written.
std::mutex s_mutex;
CWin32InputBox::Dialog s_dialog;
CWin32InputBox::Dialog s_testHook;
}  // namespace

namespace os {
std::string truncateUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
}  // namespace os

void CWin32InputBox::setDialog(Dialog dialog) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_dialog = std::move(dialog);
}

void CWin32InputBox::setTestHook(Dialog hook) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_testHook = std::move(hook);
}

intptr_t CWin32InputBox::InputBox(const char* title, const char* prompt, char* result, uint32_t resultSize,
                                  bool /*multiLine*/, void* /*owner*/) {
    if (!result || resultSize == 0) {
        fprintf(stderr, "InputBox: no result buffer, cancelled\n");
        return kCancelled;
    }
    Dialog run;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        run = s_testHook ? s_testHook : s_dialog;
    }
    if (!run) {
        fprintf(stderr, "InputBox: no window to show the dialog in, cancelled\n");
        return kCancelled;
    }
    std::string text(result, strnlen(result, resultSize));
    if (run(title ? title : "", prompt ? prompt : "", text) != kConfirmed) return kCancelled;
    const std::string kept = os::truncateUtf8(text, resultSize - 1);
    memcpy(result, kept.data(), kept.size());
    result[kept.size()] = '\0';
    return kConfirmed;
}
