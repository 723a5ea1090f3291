/*
 * Shows a string or its placeholder through a label that the widget holds as a protected child.
 * The label keeps both strings and picks which one to display, while the widget keeps the font
 * name and size. Setters on the widget forward to the label and then call textChanged, because a
 * new string or font can change the label's size; that resizes the widget, which in turn centres
 * the label.
 */
#include "ui/UITextField.h"

#include "platform/CCFileUtils.h"

namespace cocos2d {
namespace ui {

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* f = new UICCTextField();
    f->autorelease();
    f->setFieldFont(fontName, fontSize);
    f->setPlaceHolder(placeholder);
    return f;
}

void UICCTextField::setPlaceHolder(const std::string& placeholder) {
    _placeHolder = placeholder;
    refresh();
}

void UICCTextField::setFieldText(const std::string& text) {
    _fieldText = text;
    refresh();
}

void UICCTextField::setFieldFont(const std::string& fontName, float fontSize) {
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        setTTFConfig(TTFConfig(fontName.c_str(), fontSize, GlyphCollection::DYNAMIC));
    } else {
        setSystemFontName(fontName);
        setSystemFontSize(fontSize);
    }
}

// Display only: getFieldText still returns an empty string while the placeholder is showing.
void UICCTextField::refresh() { setString(_fieldText.empty() ? _placeHolder : _fieldText); }

// Makes the widget take the label's size; a size set by the caller is remembered but not applied
// until this is switched off.
TextField::TextField() { _ignoreSize = true; }

TextField* TextField::create() {
    auto* f = new TextField();
    if (f->init()) {
        f->autorelease();
        return f;
    }
    delete f;
    return nullptr;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    TextField* f = create();
    if (f) {
        f->setPlaceHolder(placeholder);
        f->setFontName(fontName);
        f->setFontSize(fontSize);
    }
    return f;
}

void TextField::initRenderer() {
    _textFieldRenderer = UICCTextField::create("", _fontName, static_cast<float>(_fontSize));
    // The negative order draws the label before the widget itself and its ordinary children.
    addProtectedChild(_textFieldRenderer, -1, -1);
}

void TextField::setPlaceHolder(const std::string& value) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setPlaceHolder(value);
    textChanged();
}
const std::string& TextField::getPlaceHolder() const {
    static const std::string none;
    return _textFieldRenderer ? _textFieldRenderer->getPlaceHolder() : none;
}

void TextField::setFontName(const std::string& name) {
    // Stored before the renderer check, so a font chosen early is still used when initRenderer
    // builds the label.
    _fontName = name;
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setFieldFont(_fontName, static_cast<float>(_fontSize));
    textChanged();
}

void TextField::setFontSize(int size) {
    _fontSize = size;
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setFieldFont(_fontName, static_cast<float>(_fontSize));
    textChanged();
}

void TextField::setString(const std::string& text) {
    // Unlike the font, text is not kept by the widget, so without a label the call has no effect.
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setFieldText(text);
    textChanged();
}
const std::string& TextField::getString() const {
    static const std::string none;
    return _textFieldRenderer ? _textFieldRenderer->getFieldText() : none;
}

// Goes through updateContentSize even when the size is fixed, so onSizeChanged places the label
// again after each change.
void TextField::textChanged() { updateContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize); }

Size TextField::getVirtualRendererSize() const {
    return _textFieldRenderer ? _textFieldRenderer->getContentSize() : Size();
}
Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

void TextField::onSizeChanged() {
    if (_textFieldRenderer) _textFieldRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

}  // namespace ui
}  // namespace cocos2d
