/*
 * Builds a button from up to three picture children and an optional label. The normal picture
 * exists from init on, while the other two are made when a non-empty name is first loaded for
 * them. Press, toggle and enabled changes all end in one of three look methods, which show, hide,
 * scale or grey the children. onSizeChanged spreads the button's size to the pictures and centres
 * the children. init has to run before the loaders, which use the normal picture without a null
 * test.
 */
#include "ui/xui/XButton.h"

#include "base/CCCreate.h"

#include "2d/CCLabel.h"
#include "ui/xui/XCommon.h"
#include "ui/xui/XImage.h"

namespace cocos2d {
namespace xui {

namespace {
// Child positions count from the parent's lower left corner, so a 100 x 40 button has its centre
// at (50, 20).
Vec2 centreOf(const Node* n) { return Vec2(n->getContentSize().width / 2, n->getContentSize().height / 2); }
}  // namespace

XButton* XButton::create() {
    return createAutoreleased<XButton>([](XButton* b) { return b->init(); });
}
XButton* XButton::create(const std::string& normal, const std::string& selected, const std::string& disabled,
                         bool texType) {
    return createAutoreleased<XButton>([&](XButton* b) { return b->init(normal, selected, disabled, texType); });
}
XButton* XButton::create9Sprite(const std::string& normal, const std::string& selected, const std::string& disabled,
                                const Rect& capInsets, bool texType) {
    return createAutoreleased<XButton>([&](XButton* b) { return b->init9Sprite(normal, selected, disabled, capInsets, texType); });
}

std::string XButton::getDescription() const { return "XButton"; }

bool XButton::init() {
    if (!XWidget::init()) return false;
    _normalImage = XImage::create("", true);
    addChild(_normalImage);
    setTouchEnabled(true);
    return true;
}

bool XButton::init(const std::string& normal, const std::string& selected, const std::string& disabled,
                   bool texType) {
    if (!init()) return false;
    loadTextures(normal, selected, disabled, texType);
    return true;
}

bool XButton::init9Sprite(const std::string& normal, const std::string& selected, const std::string& disabled,
                          const Rect& capInsets, bool texType) {
    if (!init()) return false;
    // Scale-9 and insets are set before loading, because createStateImage copies them from the
    // normal picture when it makes the other two.
    _normalImage->setScale9Enabled(true);
    _normalImage->setCapInsets(capInsets);
    loadTextures(normal, selected, disabled, texType);
    return true;
}

void XButton::loadTextureNormal(const std::string& name, bool texType) {
    _normalImage->loadTexture(name, texType);
    // Calls the base version by name, since the override here ignores any size while the picture
    // is not scale-9.
    XWidget::setContentSize(_normalImage->getContentSize());
}

// A picture made late has missed earlier size, flip and scale-9 changes, so it takes them over
// here. It starts hidden, as the look methods decide what shows.
XImage* XButton::createStateImage() {
    XImage* image = XImage::create("", true);
    image->setPosition(centreOf(this));
    image->setVisible(false);
    image->setFlippedX(_flippedX);
    image->setFlippedY(_flippedY);
    addChild(image);
    if (_normalImage->isScale9Enabled()) {
        image->setScale9Enabled(true);
        image->setCapInsets(_normalImage->getCapInsets());
        image->setContentSize(_contentSize);
    }
    return image;
}

void XButton::loadTextureSelected(const std::string& name, bool texType) {
    // An empty name keeps a picture loaded before. If there was none, the pressed look goes on
    // scaling the normal picture.
    if (name.empty()) return;
    if (!_selectedImage) _selectedImage = createStateImage();
    _selectedImage->loadTexture(name, texType);
}

void XButton::loadTextureDisabled(const std::string& name, bool texType) {
    // With no disabled picture made, the disabled look greys the normal one instead.
    if (name.empty()) return;
    if (!_disabledImage) _disabledImage = createStateImage();
    _disabledImage->loadTexture(name, texType);
}

void XButton::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                           bool texType) {
    loadTextureNormal(normal, texType);
    loadTextureSelected(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void XButton::setScale9Enabled(bool enabled) {
    // Pictures not made yet are null and skipped; createStateImage later reads the setting from
    // the normal picture.
    for (XImage* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()})
        if (image) image->setScale9Enabled(enabled);
}

bool XButton::isScale9Enabled() const { return _normalImage->isScale9Enabled(); }

void XButton::setCapInsets(const Rect& capInsets) {
    for (XImage* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()})
        if (image) image->setCapInsets(capInsets);
}

const Rect& XButton::getCapInsets() const { return _normalImage->getCapInsets(); }

void XButton::setContentSize(const Size& size) {
    // The null test covers a size set before init has made the normal picture.
    if (_normalImage && _normalImage->isScale9Enabled()) XWidget::setContentSize(size);
}

// Title getters and setters all come through here, so even reading the title creates the label.
// Its z order of 1 keeps it above the pictures, which are added at the default 0.
Label* XButton::getTitleLabel() {
    if (!_titleLabel) {
        _titleLabel = Label::create();
        _titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _titleLabel->setPosition(centreOf(this));
        addChild(_titleLabel, 1, 1);
    }
    return _titleLabel;
}

void XButton::setTitleText(const std::string& text) { getTitleLabel()->setString(text); }
const std::string& XButton::getTitleText() { return getTitleLabel()->getString(); }
void XButton::setTitleColor(const Color3B& color) { getTitleLabel()->setColor(color); }
const Color3B& XButton::getTitleColor() { return getTitleLabel()->getColor(); }

float XButton::titleTtfSize() {
    if (_titleFontSize > 0) return static_cast<float>(_titleFontSize);
    Label* label = getTitleLabel();
    return _titleSystemFont ? label->getSystemFontSize() : label->getTTFConfig().fontSize;
}

void XButton::setTitleFontName(const std::string& fontName) {
    Label* label = getTitleLabel();
    if (XCommon::getInstance()->isTtfFont(fontName)) {
        // Read before _titleSystemFont changes: while no size is stored, titleTtfSize asks the
        // label for the size of the font kind still in use.
        const float size = titleTtfSize();
        _titleSystemFont = false;
        // Changes a copy of the label's config, so settings other than path and size carry over.
        TTFConfig config = label->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = size;
        label->setTTFConfig(config);
    } else {
        _titleSystemFont = true;
        label->setSystemFontName(fontName);
    }
}

const std::string& XButton::getTitleFontName() {
    Label* label = getTitleLabel();
    return _titleSystemFont ? label->getSystemFontName() : label->getTTFConfig().fontFilePath;
}

void XButton::setTitleFontSize(int size) {
    Label* label = getTitleLabel();
    // Stored for system fonts too, so that a later switch to a TTF font finds it through
    // titleTtfSize.
    _titleFontSize = size;
    if (_titleSystemFont) {
        label->setSystemFontSize(static_cast<float>(size));
    } else {
        TTFConfig config = label->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        label->setTTFConfig(config);
    }
}

void XButton::setTitle(const std::string& text, const Color3B& color, int fontSize, const std::string& fontName) {
    setTitleColor(color);
    // The size goes before the font name: with 24 stored, a switch to a TTF font builds its config
    // with 24 at once.
    setTitleFontSize(fontSize);
    setTitleFontName(fontName);
    setTitleText(text);
}

void XButton::setToggle(bool toggle) {
    if (toggle == _toggle) return;
    _toggle = toggle;
    // _togglePressed survives while toggle mode is off and merely stops counting, so turning the
    // mode on again brings the pressed look back.
    onPressStateChanged();
}

void XButton::setTogglePressed(bool pressed) {
    if (pressed == _togglePressed) return;
    _togglePressed = pressed;
    onPressStateChanged();
}

void XButton::onTouchEnded(Touch* touch, Event* event) {
    // Flips before the base handling, so whatever runs from there already sees the new state. A
    // touch that ends without _hitted changes nothing.
    if (_toggle && _hitted) _togglePressed = !_togglePressed;
    XWidget::onTouchEnded(touch, event);
}

void XButton::onPressStateChanged() {
    if (!_enabled) return;
    // The look is pressed when exactly one side is true. A toggled button at rest gives false !=
    // true, so pressed; held down it gives true != true, so normal. Outside toggle mode the right
    // side is false and _hitted decides alone.
    if (_hitted != (_toggle && _togglePressed))
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

void XButton::onEnabledChanged() {
    if (_enabled)
        onPressStateChanged();
    else
        onPressStateChangedToDisabled();
}

// Undoes what the other looks may have left behind: a hidden normal picture, its scale and grey,
// and the title's scale.
void XButton::onPressStateChangedToNormal() {
    _normalImage->setVisible(true);
    _normalImage->setScale(1.0f);
    _normalImage->setGrey(false);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(false);
    if (_titleLabel) _titleLabel->setScale(1.0f);
}

// With a selected picture the two are swapped and nothing is scaled. Without one, the normal
// picture and the title scale together by _hittedScale.
void XButton::onPressStateChangedToPressed() {
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
        _normalImage->setScale(_hittedScale);
        _normalImage->setGrey(false);
        if (_titleLabel) _titleLabel->setScale(_hittedScale);
    }
    if (_disabledImage) _disabledImage->setVisible(false);
}

void XButton::onPressStateChangedToDisabled() {
    if (_disabledImage) {
        _normalImage->setVisible(false);
        _disabledImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
        _normalImage->setGrey(true);
    }
    if (_selectedImage) _selectedImage->setVisible(false);
}

// Positions are absolute, so they must be set again for a new size: going from 100 x 40 to 200 x
// 60 moves the centre from (50, 20) to (100, 30). The title is moved but not resized.
void XButton::onSizeChanged() {
    const Vec2 centre = centreOf(this);
    for (XImage* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()}) {
        if (!image) continue;
        image->setContentSize(_contentSize);
        image->setPosition(centre);
    }
    if (_titleLabel) _titleLabel->setPosition(centre);
}

// Mirrors the pictures only, so the title stays readable.
void XButton::updateFlippedX() {
    for (XImage* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()})
        if (image) image->setFlippedX(_flippedX);
}

void XButton::updateFlippedY() {
    for (XImage* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()})
        if (image) image->setFlippedY(_flippedY);
}

}  // namespace xui
}  // namespace cocos2d
