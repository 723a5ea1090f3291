/*
 * Keeps a checked flag on top of the engine's button and swaps the two looks while it is set. A
 * release flips the flag through setChecked, and press changes go through the overrides, which
 * choose the look from the flag.
 */
#include "ui/extensions/ToggleButton.h"

namespace cocos2d {
namespace ui {

ToggleButton* ToggleButton::create() {
    auto* b = new ToggleButton();
    if (b->init()) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

ToggleButton* ToggleButton::create(const std::string& normal, const std::string& selected,
                                   const std::string& disabled, TextureResType texType) {
    auto* b = new ToggleButton();
    if (b->init(normal, selected, disabled, texType)) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

void ToggleButton::setChecked(bool value) {
    if (value == checked) return;
    checked = value;
    // Calls the base versions by name: the overrides swap the looks, so for a checked button
    // onPressStateChangedToPressed would show the normal one.
    if (checked)
        Button::onPressStateChangedToPressed();
    else
        Button::onPressStateChangedToNormal();
}

void ToggleButton::onPressStateChangedToNormal() {
    if (checked)
        Button::onPressStateChangedToPressed();
    else
        Button::onPressStateChangedToNormal();
}

void ToggleButton::onPressStateChangedToPressed() {
    if (checked)
        Button::onPressStateChangedToNormal();
    else
        Button::onPressStateChangedToPressed();
}

// The listeners of the release already see the new state.
void ToggleButton::releaseUpEvent() {
    setChecked(!checked);
    Button::releaseUpEvent();
}

}  // namespace ui
}  // namespace cocos2d
