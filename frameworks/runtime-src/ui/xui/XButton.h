#pragma once
#include <string>

#include "base/CCRetained.h"
#include "ui/xui/XWidget.h"

namespace cocos2d {

class Label;

namespace xui {

class XImage;

// A push button: normal, selected (pressed) and disabled pictures as image
// children, optional scale-9 shared by the three, a title label made on first
// use, and a toggle mode in which each click flips a pressed state the button
// keeps showing. Touch is on from init.
class XButton : public XWidget {
public:
    static XButton* create();
    static XButton* create(const std::string& normal, const std::string& selected = "",
                           const std::string& disabled = "", bool texType = true);
    static XButton* create9Sprite(const std::string& normal, const std::string& selected = "",
                                  const std::string& disabled = "", const Rect& capInsets = Rect::ZERO,
                                  bool texType = true);

    std::string getDescription() const override;
    // Only while the normal image is scale-9; otherwise the button keeps its
    // normal picture's size.
    void setContentSize(const Size& size) override;
    bool init() override;
    void onTouchEnded(Touch* touch, Event* event) override;

    virtual bool init9Sprite(const std::string& normal, const std::string& selected, const std::string& disabled,
                             const Rect& capInsets, bool texType);
    virtual bool init(const std::string& normal, const std::string& selected, const std::string& disabled,
                      bool texType);

    void loadTextureNormal(const std::string& name, bool texType = true);
    void loadTextureSelected(const std::string& name, bool texType = true);
    void loadTextureDisabled(const std::string& name, bool texType = true);
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      bool texType = true);
    XImage* getNormalImage() const { return _normalImage; }
    XImage* getSelectedImage() const { return _selectedImage; }
    XImage* getDisabledImage() const { return _disabledImage; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const;
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const;

    Label* getTitleLabel();
    void setTitleText(const std::string& text);
    const std::string& getTitleText();
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor();
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName();
    void setTitleFontSize(int size);
    int getTitleFontSize() const { return _titleFontSize; }
    void setTitle(const std::string& text, const Color3B& color, int fontSize, const std::string& fontName);

    void setToggle(bool toggle);
    bool isToggle() const { return _toggle; }
    void setTogglePressed(bool pressed);
    bool isTogglePressed() const { return _togglePressed; }

protected:
    void onPressStateChanged() override;
    void onEnabledChanged() override;
    void onSizeChanged() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();

    XImage* createStateImage();
    // The size a TTF title takes: the stored one, or the label's own while
    // none was set (a zero size shows no text at all).
    float titleTtfSize();

    Retained<XImage> _normalImage;
    Retained<XImage> _selectedImage;
    Retained<XImage> _disabledImage;
    bool _toggle = false;
    bool _togglePressed = false;
    bool _titleSystemFont = true;
    int _titleFontSize = 0;
    Retained<Label> _titleLabel;
};

}  // namespace xui
}  // namespace cocos2d
