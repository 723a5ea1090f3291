/*
 * Shows one of three sprites by press state, with an optional label above them. initRenderer makes
 * the sprites, the load methods fill them, and the flags set by the pressed and disabled loads
 * tell showLook whether those looks have an image of their own. The label is made on first need
 * from the stored font name and size.
 */
#include "ui/UIButton.h"

#include "2d/CCLabel.h"
#include "2d/CCSprite.h"

namespace cocos2d {
namespace ui {

Button::Button() { _ignoreSize = true; }

Button::~Button() = default;

Button* Button::create() {
    // The new object's one reference goes to the autorelease pool, so a caller that keeps the
    // button must retain it or add it to a parent. On failure nothing was handed over, and it is
    // deleted directly.
    auto* b = new Button();
    if (b->init()) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* b = new Button();
    if (b->init(normalImage, selectedImage, disableImage, texType)) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    // A failing base init makes create return null; a failing image does not, as loadTextures
    // reports nothing.
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer() {
    _buttonNormalRenderer = Sprite::create();
    _buttonClickedRenderer = Sprite::create();
    _buttonDisableRenderer = Sprite::create();
    // Order -2 puts the images below the title, which is added at -1.
    addProtectedChild(_buttonNormalRenderer, -2, -1);
    addProtectedChild(_buttonClickedRenderer, -2, -1);
    addProtectedChild(_buttonDisableRenderer, -2, -1);
    setTouchEnabled(true);
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    if (normal.empty()) return;
    loadSpriteImage(_buttonNormalRenderer, normal, texType);
    // The normal image alone sets the widget's size, and only while _ignoreSize is on; otherwise
    // the custom size stays.
    updateContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty()) return;
    // A failed load clears the flag even if an earlier one worked, so showLook goes back to the
    // normal image.
    _pressedTextureLoaded = loadSpriteImage(_buttonClickedRenderer, selected, texType);
    onSizeChanged();
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) return;
    _disabledTextureLoaded = loadSpriteImage(_buttonDisableRenderer, disabled, texType);
    onSizeChanged();
}

void Button::createTitleRenderer() {
    if (_titleRenderer) return;
    // Font settings made before the label existed were only stored, and take effect here.
    _titleRenderer = Label::createWithSystemFont("", _titleFontName, _titleFontSize);
    if (!_titleRenderer) return;
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, -1, -1);
    onSizeChanged();
}

void Button::setTitleText(const std::string& text) {
    createTitleRenderer();
    if (_titleRenderer) _titleRenderer->setString(text);
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleFontName(const std::string& fontName) {
    _titleFontName = fontName;
    if (_titleRenderer) _titleRenderer->setSystemFontName(fontName);
}

void Button::setTitleFontSize(float size) {
    _titleFontSize = size;
    if (_titleRenderer) _titleRenderer->setSystemFontSize(size);
}

void Button::setTitleColor(const Color3B& color) {
    // The colour is kept nowhere but in the label, so unlike the font setters this one has to
    // create it.
    createTitleRenderer();
    if (_titleRenderer) _titleRenderer->setColor(color);
}

Size Button::getVirtualRendererSize() const {
    return _buttonNormalRenderer ? _buttonNormalRenderer->getContentSize() : Size();
}
Node* Button::getVirtualRenderer() { return _buttonNormalRenderer; }

void Button::onSizeChanged() {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (Sprite* s : {_buttonNormalRenderer.get(), _buttonClickedRenderer.get(), _buttonDisableRenderer.get()})
        if (s) s->setPosition(centre);
    if (_titleRenderer) _titleRenderer->setPosition(centre);
}

// Leaves exactly one sprite visible. For LOOK_PRESSED with no pressed image, both flags below are
// false and the normal sprite shows.
void Button::showLook(Look look) {
    if (!_buttonNormalRenderer) return;
    // Without its own image the pressed and disabled looks show the normal one.
    const bool pressed = look == LOOK_PRESSED && _pressedTextureLoaded;
    const bool disabled = look == LOOK_DISABLED && _disabledTextureLoaded;
    _buttonNormalRenderer->setVisible(!pressed && !disabled);
    _buttonClickedRenderer->setVisible(pressed);
    _buttonDisableRenderer->setVisible(disabled);
}

// Reads the sprites' visibility, not the press state, so a pressed button without a pressed image
// reports LOOK_NORMAL after showLook.
int Button::getShownLook() const {
    if (_buttonClickedRenderer && _buttonClickedRenderer->isVisible()) return LOOK_PRESSED;
    if (_buttonDisableRenderer && _buttonDisableRenderer->isVisible()) return LOOK_DISABLED;
    return LOOK_NORMAL;
}

void Button::onPressStateChangedToNormal() { showLook(LOOK_NORMAL); }
void Button::onPressStateChangedToPressed() { showLook(LOOK_PRESSED); }
void Button::onPressStateChangedToDisabled() { showLook(LOOK_DISABLED); }

}  // namespace ui
}  // namespace cocos2d
