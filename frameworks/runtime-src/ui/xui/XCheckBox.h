#pragma once
#include <string>

#include "base/CCRetained.h"
#include "ui/xui/XWidget.h"

namespace cocos2d {
namespace xui {

class XButton;
class XImage;

// A two-state check box: a background button takes the touch and passes it
// up; a touch that ends inside the background flips the state. A cross
// shows while selected, and an optional disabled cross while selected and
// disabled.
class XCheckBox : public XWidget {
public:
    static XCheckBox* create();
    static XCheckBox* create(const std::string& background, const std::string& cross, bool texType = true);
    static XCheckBox* create(const std::string& background, const std::string& cross,
                             const std::string& backgroundSelected, const std::string& backgroundDisabled,
                             const std::string& crossDisabled, bool texType = true);

    std::string getDescription() const override;
    bool init() override;
    void interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) override;

    void loadTextures(const std::string& background, const std::string& cross, const std::string& backgroundSelected,
                      const std::string& backgroundDisabled, const std::string& crossDisabled, bool texType = true);
    void loadTextureBgNormal(const std::string& name, bool texType = true);
    void loadTextureBgSeleted(const std::string& name, bool texType = true);
    void loadTextureBgDisabled(const std::string& name, bool texType = true);
    void loadTextureCrossNormal(const std::string& name, bool texType = true);
    void loadTextureCrossDisabled(const std::string& name, bool texType = true);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    XButton* getBackgroundButton() const { return _backgroundButton; }
    XImage* getCrossImage() const { return _crossImage; }
    XImage* getCrossDisabledImage() const { return _crossDisabledImage; }

protected:
    void onEnabledChanged() override;
    void onSizeChanged() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void refreshCrossState();

    Retained<XButton> _backgroundButton;
    Retained<XImage> _crossImage;
    Retained<XImage> _crossDisabledImage;
    bool _selected = false;
};

}  // namespace xui
}  // namespace cocos2d
