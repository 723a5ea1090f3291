/*
 * Shows an edit box's text with two labels, one for the text or its mask and one for the
 * placeholder, and edits it in a modal dialog. setText is the central step: it stores the real
 * text and decides which label is seen, both for callers and for a confirmed dialog. openInput
 * copies the text into a fixed buffer, waits for the dialog and sends the edit events around it.
 */
#include "XEditBoxImplWin.h"

#include <cstring>

#include "2d/CCLabel.h"
#include "os/Win32InputBox.h"
#include "XEditBox.h"
#include "base/ccUTF8.h"

namespace cocos2d {
namespace xui {

namespace {
// In bytes, with the closing zero included, so at most 1023 bytes of text pass through the dialog.
constexpr uint32_t kInputBufferSize = 1024;
// The placeholder reads as a hint beside the white text.
const Color3B kPlaceHolderColor(166, 166, 166);

// The font size is the box height less 12, and the text starts 5 in from the left at half height.
// A box 40 high gets size 28 and y 20.
Label* makeLabel(const Size& size) {
    Label* label = Label::createWithSystemFont("", "", size.height - 12);
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(5, size.height / 2);
    return label;
}
}  // namespace

bool XEditBoxImplWin::initWithSize(const Size& size) {
    _contentSize = size;
    _label = makeLabel(size);
    _labelPlaceHolder = makeLabel(size);
    // Both labels are checked before either is added, so a failure leaves no child on the box.
    if (!_label || !_labelPlaceHolder) return false;
    _label->setColor(Color3B::WHITE);
    _editBox->addChild(_label);
    _labelPlaceHolder->setVisible(false);
    _labelPlaceHolder->setColor(kPlaceHolderColor);
    _editBox->addChild(_labelPlaceHolder);
    _editSize = size;
    return true;
}

// _text keeps the real text even when the label shows a mask, so getText and the dialog never see
// the asterisks.
void XEditBoxImplWin::setText(const std::string& text) {
    _text = text;
    if (!_label || !_labelPlaceHolder) return;
    if (_text.empty()) {
        _labelPlaceHolder->setVisible(true);
        _label->setString("");
        return;
    }
    _labelPlaceHolder->setVisible(false);
    if (_inputFlag == 0) {
        // One asterisk for each character, not each byte: a two-byte letter gives one. A count of
        // zero or less gives an empty mask, since a negative number cast to size_t would ask for
        // an enormous string.
        const long count = StringUtils::getCharacterCountInUTF8String(_text);
        _label->setString(std::string(count > 0 ? static_cast<size_t>(count) : 0u, '*'));
    } else {
        _label->setString(_text);
    }
}

void XEditBoxImplWin::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (!_labelPlaceHolder) return;
    // The hint must not appear over existing text. With text present, the string is still stored
    // in the hidden label for later.
    if (!_placeHolder.empty() && _text.empty()) _labelPlaceHolder->setVisible(true);
    _labelPlaceHolder->setString(_placeHolder);
}

// Changes both labels, so a different placeholder font has to be set after this call.
void XEditBoxImplWin::setFont(const std::string& fontName, int fontSize) {
    for (Label* label : {_label.get(), _labelPlaceHolder.get()}) {
        if (!label) continue;
        label->setSystemFontName(fontName);
        label->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void XEditBoxImplWin::setFontColor(const Color3B& color) {
    if (_label) _label->setColor(color);
}

void XEditBoxImplWin::setPlaceholderFont(const std::string& fontName, int fontSize) {
    if (!_labelPlaceHolder) return;
    _labelPlaceHolder->setSystemFontName(fontName);
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void XEditBoxImplWin::setPlaceholderFontColor(const Color3B& color) {
    if (_labelPlaceHolder) _labelPlaceHolder->setColor(color);
}

// The anchor matches the chosen edge, so text grows inwards from it. In a box 200 by 40,
// horizontal 2 with vertical 1 gives position (195, 20) and anchor (1, 0.5).
void XEditBoxImplWin::setAlignment(int horizontal, int vertical) {
    Vec2 position, anchor;
    switch (horizontal) {
        case 0: position.x = 5; anchor.x = 0; break;
        case 2: position.x = _contentSize.width - 5; anchor.x = 1; break;
        default: position.x = _contentSize.width / 2; anchor.x = 0.5f; break;
    }
    switch (vertical) {
        case 0: position.y = _contentSize.height; anchor.y = 1; break;
        case 2: position.y = 0; anchor.y = 0; break;
        default: position.y = _contentSize.height / 2; anchor.y = 0.5f; break;
    }
    for (Label* label : {_label.get(), _labelPlaceHolder.get()}) {
        if (!label) continue;
        label->setAnchorPoint(anchor);
        label->setPosition(position);
    }
}

void XEditBoxImplWin::openInput() {
    _editBox->dispatchEditBoxEvent(XEditBoxEventType::EDITING_BEGAN);
    // Read after EDITING_BEGAN, so a placeholder or text that the listener sets in that event
    // still reaches the dialog.
    std::string prompt = _labelPlaceHolder ? _labelPlaceHolder->getString() : std::string();
    if (prompt.empty()) prompt = "Enter value";
    // The buffer always ends in a zero byte; a long text is offered cut at a
    // whole character so the dialog never starts with a broken sequence.
    char buffer[kInputBufferSize] = {};
    // One byte is kept back for the closing zero. A text of 342 three-byte characters is 1026
    // bytes long, so 341 of them, 1023 bytes, are offered.
    const std::string offered = os::truncateUtf8(_text, kInputBufferSize - 1);
    std::memcpy(buffer, offered.data(), offered.size());
    const intptr_t answer = CWin32InputBox::InputBox("Input", prompt.c_str(), buffer, kInputBufferSize, false, nullptr);
    if (answer == CWin32InputBox::kConfirmed) {
        // strnlen stops at the end of the buffer even if no zero is found. The text is stored
        // before TEXT_CHANGED so that the listener reads the new value.
        setText(std::string(buffer, strnlen(buffer, kInputBufferSize)));
        _editBox->dispatchEditBoxEvent(XEditBoxEventType::TEXT_CHANGED);
    }
    // Sent after a cancel as well, so it pairs with EDITING_BEGAN.
    _editBox->dispatchEditBoxEvent(XEditBoxEventType::EDITING_ENDED);
}

}  // namespace xui
}  // namespace cocos2d
