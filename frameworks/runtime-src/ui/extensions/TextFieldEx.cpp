/*
 * Extends the engine's text field with a background image, made along with the text renderer and
 * filled by loadBgTexture.
 */
#include "ui/extensions/TextFieldEx.h"

namespace cocos2d {
namespace ui {

TextFieldEx::TextFieldEx() { _ignoreSize = true; }

TextFieldEx* TextFieldEx::create() {
    auto* f = new TextFieldEx();
    if (f->init()) {
        f->autorelease();
        return f;
    }
    delete f;
    return nullptr;
}

TextFieldEx* TextFieldEx::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    TextFieldEx* f = create();
    // The setters run only on a field whose init succeeded; otherwise null goes back.
    if (f) {
        f->setPlaceHolder(placeholder);
        f->setFontName(fontName);
        f->setFontSize(fontSize);
    }
    return f;
}

void TextFieldEx::initRenderer() {
    TextField::initRenderer();
    bgImage = ImageView::create();
    addProtectedChild(bgImage, -2, -2);
}

void TextFieldEx::setColor(const Color3B& color) {
    // The base setColor is not called, so the background keeps its own colours.
    if (_textFieldRenderer) _textFieldRenderer->setColor(color);
}

void TextFieldEx::loadBgTexture(const std::string& name, TextureResType texType) {
    if (name.empty() || !bgImage) return;
    bgImage->loadTexture(name, texType);
}

}  // namespace ui
}  // namespace cocos2d
