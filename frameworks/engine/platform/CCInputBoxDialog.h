#pragma once
// The input box dialog that the engine's window draws for the game's modal
// text entry.
#include <string>

namespace cocos2d {

// The game's modal text-entry dialog, drawn in the director's window: a
// nested loop that reads the window's events and draws only the dialog (no
// scheduler tick, no scene) until Enter (CWin32InputBox::kConfirmed, the text
// in `text`) or Escape or the window's close (CWin32InputBox::kCancelled).
// Without a window it logs and cancels.
int runInputBoxDialog(const std::string& title, const std::string& prompt, std::string& text);

}  // namespace cocos2d
