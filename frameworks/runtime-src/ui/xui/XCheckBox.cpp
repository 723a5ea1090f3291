/*
 * Combines a background button and up to two cross pictures into a box with a _selected flag.
 * Touches on the button arrive through interceptTouchEvent, which flips the flag and then sends
 * the click. Changes of the flag or of the enabled state go to refreshCrossState, which works out
 * the cross to show. The normal background picture gives the box its size, and onSizeChanged
 * centres the children. init has to succeed before any loader runs, as it makes the button and the
 * cross they write to.
 */
#include "ui/xui/XCheckBox.h"

#include "base/CCCreate.h"

#include "ui/xui/XButton.h"
#include "ui/xui/XImage.h"

namespace cocos2d {
namespace xui {

XCheckBox* XCheckBox::create() {
    return createAutoreleased<XCheckBox>([](XCheckBox* c) { return c->init(); });
}

XCheckBox* XCheckBox::create(const std::string& background, const std::string& cross, bool texType) {
    return createAutoreleased<XCheckBox>([&](XCheckBox* c) {
        if (!c->init()) return false;
        c->loadTextureBgNormal(background, texType);
        c->loadTextureCrossNormal(cross, texType);
        return true;
    });
}

XCheckBox* XCheckBox::create(const std::string& background, const std::string& cross,
                             const std::string& backgroundSelected, const std::string& backgroundDisabled,
                             const std::string& crossDisabled, bool texType) {
    return createAutoreleased<XCheckBox>([&](XCheckBox* c) {
        if (!c->init()) return false;
        c->loadTextures(background, cross, backgroundSelected, backgroundDisabled, crossDisabled, texType);
        return true;
    });
}

std::string XCheckBox::getDescription() const { return "XCheckBox"; }

bool XCheckBox::init() {
    if (!XWidget::init()) return false;
    _crossImage = XImage::create("", true);
    _crossImage->setVisible(false);
    // The z orders, not the order of adding, fix the drawing: background 0, disabled cross 1,
    // cross 2.
    addChild(_crossImage, 2, 2);
    _backgroundButton = XButton::create();
    addChild(_backgroundButton, 0, 0);
    return true;
}

void XCheckBox::loadTextures(const std::string& background, const std::string& cross,
                             const std::string& backgroundSelected, const std::string& backgroundDisabled,
                             const std::string& crossDisabled, bool texType) {
    // The normal background goes first because it sets the box size, from which
    // loadTextureCrossDisabled works out the centre for a new picture.
    loadTextureBgNormal(background, texType);
    loadTextureBgSeleted(backgroundSelected, texType);
    loadTextureBgDisabled(backgroundDisabled, texType);
    loadTextureCrossNormal(cross, texType);
    loadTextureCrossDisabled(crossDisabled, texType);
}

void XCheckBox::loadTextureBgNormal(const std::string& name, bool texType) {
    _backgroundButton->loadTextureNormal(name, texType);
    setContentSize(_backgroundButton->getContentSize());
}

void XCheckBox::loadTextureBgSeleted(const std::string& name, bool texType) {
    _backgroundButton->loadTextureSelected(name, texType);
}

void XCheckBox::loadTextureBgDisabled(const std::string& name, bool texType) {
    _backgroundButton->loadTextureDisabled(name, texType);
}

void XCheckBox::loadTextureCrossNormal(const std::string& name, bool texType) {
    _crossImage->loadTexture(name, texType);
}

void XCheckBox::loadTextureCrossDisabled(const std::string& name, bool texType) {
    // Returns before a picture is made, so that refreshCrossState can take a null
    // _crossDisabledImage to mean that the normal cross is greyed instead.
    if (name.empty()) return;
    if (!_crossDisabledImage) {
        _crossDisabledImage = XImage::create("", true);
        // This picture missed earlier calls of onSizeChanged, so it is centred here; a 40 x 40 box
        // gives (20, 20).
        _crossDisabledImage->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
        if (_enabled) {
            _crossDisabledImage->setVisible(false);
        } else {
            _crossDisabledImage->setVisible(true);
            _crossImage->setGrey(false);
        }
        addChild(_crossDisabledImage, 1, 1);
    }
    _crossDisabledImage->loadTexture(name, texType);
}

// Changing the state from code sends no click; interceptTouchEvent does that after a touch.
void XCheckBox::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    refreshCrossState();
}

void XCheckBox::refreshCrossState() {
    if (!_selected) {
        _crossImage->setVisible(false);
        if (_crossDisabledImage) _crossDisabledImage->setVisible(false);
    } else if (_enabled) {
        _crossImage->setVisible(true);
        // Grey may remain from a time when the box was disabled without a disabled cross.
        _crossImage->setGrey(false);
        if (_crossDisabledImage) _crossDisabledImage->setVisible(false);
    } else if (_crossDisabledImage) {
        _crossImage->setVisible(false);
        _crossDisabledImage->setVisible(true);
    } else {
        _crossImage->setVisible(true);
        _crossImage->setGrey(true);
    }
}

void XCheckBox::onEnabledChanged() {
    // The button takes the touches, so it has to follow the box's enabled state; it also shows its
    // own disabled look.
    _backgroundButton->setEnabled(_enabled);
    refreshCrossState();
}

void XCheckBox::onSizeChanged() {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    // The casts give the list one element type. The disabled cross is null until a texture is
    // loaded for it, hence the test.
    for (XWidget* w : {static_cast<XWidget*>(_backgroundButton), static_cast<XWidget*>(_crossImage),
                       static_cast<XWidget*>(_crossDisabledImage)})
        if (w) w->setPosition(centre);
}

void XCheckBox::updateFlippedX() {
    for (XWidget* w : {static_cast<XWidget*>(_backgroundButton), static_cast<XWidget*>(_crossImage),
                       static_cast<XWidget*>(_crossDisabledImage)})
        if (w) w->setFlippedX(_flippedX);
}

void XCheckBox::updateFlippedY() {
    for (XWidget* w : {static_cast<XWidget*>(_backgroundButton), static_cast<XWidget*>(_crossImage),
                       static_cast<XWidget*>(_crossDisabledImage)})
        if (w) w->setFlippedY(_flippedY);
}

void XCheckBox::interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    // The touch entry holds the background button, not the box: a parent
    // that hears the event first may remove the box.
    Hold hold(this);
    // Runs before the flip, so handlers reached from here still see the old state. If one of them
    // disables the box, the _enabled test below stops the flip.
    XWidget::interceptTouchEvent(type, sender, touch);
    if (type == XuiTouchEventType::ENDED && sender == _backgroundButton && _enabled) {
        setSelected(!_selected);
        // Sent after the flip, so click listeners read the new _selected.
        dispatchClickEvent();
    }
}

}  // namespace xui
}  // namespace cocos2d
