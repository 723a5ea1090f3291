#pragma once
// A button with a checked state: checked, it shows its pressed look at rest
// and its normal look while held; each completed click flips the state.
#include "ui/UIButton.h"

namespace cocos2d {
namespace ui {

class ToggleButton : public Button {
public:
    static ToggleButton* create();
    static ToggleButton* create(const std::string& normal, const std::string& selected = "",
                                const std::string& disabled = "", TextureResType texType = TextureResType::LOCAL);
    ToggleButton() = default;
    ~ToggleButton() override = default;
    // The look changes at once; no event is sent.
    virtual void setChecked(bool checked);

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void releaseUpEvent() override;
    bool checked = false;
};

}  // namespace ui
}  // namespace cocos2d
