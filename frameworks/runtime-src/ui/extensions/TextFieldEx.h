#pragma once
// A text field with a background image behind its text; its colour goes to
// the text. The background keeps the image view's own position.
#include "ui/UIImageView.h"
#include "ui/UITextField.h"

namespace cocos2d {
namespace ui {

class TextFieldEx : public TextField {
public:
    static TextFieldEx* create();
    static TextFieldEx* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    TextFieldEx();
    ~TextFieldEx() override = default;
    void setColor(const Color3B& color) override;
    // An empty name keeps the background loaded before.
    void loadBgTexture(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    ImageView* getBgImage() const { return bgImage; }

protected:
    void initRenderer() override;
    Retained<ImageView> bgImage;
};

}  // namespace ui
}  // namespace cocos2d
