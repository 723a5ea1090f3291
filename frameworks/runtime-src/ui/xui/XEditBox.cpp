/*
 * Joins a scale-9 picture to a platform object that shows and edits the text. Setters pass their
 * values to that object, and the box also keeps those its own getters return. A tap runs the other
 * way: the platform object opens its input and reports back through dispatchEditBoxEvent, which
 * calls the one listener. The platform object exists only once initWithSize has nearly finished,
 * so the forwarding methods test for it first.
 */
#include "XEditBox.h"

#include "XEditBoxImplWin.h"

namespace cocos2d {
namespace xui {

// The constructor and destructor are defined here because the unique_ptr member needs the complete
// XEditBoxImpl type to delete it, and the header only forward-declares that type.
XEditBox::XEditBox() = default;

XEditBox::~XEditBox() = default;

// A new box carries one reference, which autorelease hands to the pool. A box whose set-up failed
// never reaches the pool and is deleted directly.
XEditBox* XEditBox::create(const Size& size, const std::string& fileName, const Rect& capInsets, bool texType) {
    auto* box = new XEditBox();
    if (box->initWithSize(size, fileName, capInsets, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool XEditBox::initWithSize(const Size& size, const std::string& fileName, const Rect& capInsets, bool texType) {
    // This switches scale-9 on, without which the setContentSize below would be ignored. An empty
    // or unloadable picture name does not make it fail.
    if (!XImage::init9Sprite(fileName, capInsets, texType)) return false;
    setTouchEnabled(true);
    setIsHittedScale(false);
    setContentSize(size);
    // Held in a local until its labels exist, so a failure leaves _editBoxImpl null. The size is
    // handed over directly because onSizeChanged does nothing while there is no platform object.
    auto impl = std::make_unique<XEditBoxImplWin>(this);
    if (!impl->initWithSize(size)) return false;
    _editBoxImpl = std::move(impl);
    _editBoxImpl->setAlignment(_horizontalAlignment, _verticalAlignment);
    return true;
}

void XEditBox::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void XEditBox::setPosition(const Vec2& position) {
    XImage::setPosition(position);
    if (_editBoxImpl) _editBoxImpl->setPosition(position);
}

void XEditBox::setAnchorPoint(const Vec2& anchor) {
    XImage::setAnchorPoint(anchor);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchor);
}

void XEditBox::setVisible(bool visible) {
    XImage::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void XEditBox::onEnter() {
    XImage::onEnter();
    if (_editBoxImpl) _editBoxImpl->onEnter();
}

void XEditBox::onExit() {
    XImage::onExit();
    if (_editBoxImpl) _editBoxImpl->onExit();
}

void XEditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    XImage::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl) _editBoxImpl->visit();
}

// The size goes first because the platform part computes the label positions from it. With right
// alignment, a box widened from 200 to 300 moves its text edge from 195 to 295.
void XEditBox::onSizeChanged() {
    XImage::onSizeChanged();
    if (!_editBoxImpl) return;
    _editBoxImpl->setContentSize(_contentSize);
    _editBoxImpl->setPosition(getPosition());
    _editBoxImpl->setAlignment(_horizontalAlignment, _verticalAlignment);
}

void XEditBox::onTouchEnded(Touch* touch, Event* event) {
    // The dialog is modal: every edit event is sent before the box's own
    // touch-ended and click events.
    if (isHitted() && _editBoxImpl) _editBoxImpl->openInput();
    XImage::onTouchEnded(touch, event);
}

// Through a copy: the listener may replace itself.
void XEditBox::dispatchEditBoxEvent(XEditBoxEventType type) {
    if (!_editBoxEventListener) return;
    Hold hold(this);
    const EditBoxListener listener = _editBoxEventListener;
    listener(this, type);
}

void XEditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    // The rise of the keyboard's top edge: from a top of 0 to a top of 300 gives 300. It is stored
    // before the event goes out so that the listener can read it with getAdjustHeight.
    _adjustHeight = info.end.getMaxY() - info.begin.getMaxY();
    dispatchEditBoxEvent(XEditBoxEventType::KEYBOARD_WILL_SHOW);
}

void XEditBox::keyboardDidShow(IMEKeyboardNotificationInfo&) {
    dispatchEditBoxEvent(XEditBoxEventType::KEYBOARD_DID_SHOW);
}

void XEditBox::keyboardWillHide(IMEKeyboardNotificationInfo&) {
    dispatchEditBoxEvent(XEditBoxEventType::KEYBOARD_WILL_HIDE);
}

void XEditBox::keyboardDidHide(IMEKeyboardNotificationInfo&) {
    dispatchEditBoxEvent(XEditBoxEventType::KEYBOARD_DID_HIDE);
}

void XEditBox::setText(const std::string& text) {
    if (_editBoxImpl) _editBoxImpl->setText(text);
}

// Returns a reference, so the fallback must be a static string that outlives the call.
const std::string& XEditBox::getText() const {
    static const std::string empty;
    return _editBoxImpl ? _editBoxImpl->getText() : empty;
}

void XEditBox::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

void XEditBox::setFont(const std::string& fontName, int fontSize) {
    if (_editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

void XEditBox::setPlaceholderFont(const std::string& fontName, int fontSize) {
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void XEditBox::setFontColor(const Color3B& color) {
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

void XEditBox::setPlaceholderFontColor(const Color3B& color) {
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

// Both axes are sent together because the platform part sets a label's whole position and anchor
// in one step.
void XEditBox::setHorizontalAlignment(int alignment, bool) {
    _horizontalAlignment = alignment;
    if (_editBoxImpl) _editBoxImpl->setAlignment(_horizontalAlignment, _verticalAlignment);
}

void XEditBox::setVerticalAlignment(int alignment, bool) {
    _verticalAlignment = alignment;
    if (_editBoxImpl) _editBoxImpl->setAlignment(_horizontalAlignment, _verticalAlignment);
}

void XEditBox::setInputMode(int mode) {
    _inputMode = mode;
    if (_editBoxImpl) _editBoxImpl->setInputMode(mode);
}

// Set the flag before the text: the desktop part reads it while setText builds the shown string,
// where 0 means asterisks.
void XEditBox::setInputFlag(int flag) {
    _inputFlag = flag;
    if (_editBoxImpl) _editBoxImpl->setInputFlag(flag);
}

void XEditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void XEditBox::setReturnType(int type) {
    if (_editBoxImpl) _editBoxImpl->setReturnType(type);
}

// Without a platform object the answer is 0, the value the desktop part also starts with.
int XEditBox::getReturnType() const { return _editBoxImpl ? _editBoxImpl->getReturnType() : 0; }

}  // namespace xui
}  // namespace cocos2d
