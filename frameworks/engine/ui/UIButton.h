#pragma once
// A button: normal, pressed and disabled images (files or sprite frames)
// and a title label over them.
#include "ui/UIWidget.h"

namespace cocos2d {

class Label;

namespace ui {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    Button();
    ~Button() override;
    std::string getDescription() const override { return "Button"; }
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType);
    using Widget::init;

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    // An empty name keeps the image loaded before.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& fontName);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    // The title's label; null until a title is set.
    Label* getLabel() { return _titleRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    // The three looks a button shows by its press state.
    enum Look { LOOK_NORMAL = 0, LOOK_PRESSED = 1, LOOK_DISABLED = 2 };
    // Which look shows now, a Look.
    int getShownLook() const;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void createTitleRenderer();
    void showLook(Look look);

    Retained<Sprite> _buttonNormalRenderer;
    Retained<Sprite> _buttonClickedRenderer;
    Retained<Sprite> _buttonDisableRenderer;
    Retained<Label> _titleRenderer;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    std::string _titleFontName = "Arial";
    float _titleFontSize = 14;
};

}  // namespace ui
}  // namespace cocos2d
