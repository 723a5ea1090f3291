/*
 * Declares a picture widget that is also a receiver of keyboard notifications. The text itself
 * lives in the platform object, while alignment, input settings and the placeholder are mirrored
 * here so that they can be read back without asking it. Events from both sources, keyboard and
 * editing, reach the same listener.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "XImage.h"
#include "base/CCIMEDelegate.h"

namespace cocos2d {
namespace xui {

// A forward declaration is enough for the pointer member and keeps the platform part out of the
// files that include this one.
class XEditBoxImpl;

// The values a listener receives. One desktop edit sends EDITING_BEGAN, then TEXT_CHANGED if the
// dialog was confirmed, then EDITING_ENDED.
enum class XEditBoxEventType {
    KEYBOARD_WILL_SHOW = 0,
    KEYBOARD_DID_SHOW = 1,
    KEYBOARD_WILL_HIDE = 2,
    KEYBOARD_DID_HIDE = 3,
    EDITING_BEGAN = 4,
    TEXT_CHANGED = 5,
    EDITING_ENDED = 6,
};

// A single-line text field on a scale-9 picture. The platform part shows the
// text and edits it; on the desktop a tap opens the modal input dialog.
class XEditBox : public XImage, public IMEDelegate {
public:
    using EditBoxListener = std::function<void(Ref*, XEditBoxEventType)>;

    XEditBox();
    ~XEditBox() override;

    static XEditBox* create(const Size& size, const std::string& fileName, const Rect& capInsets = Rect::ZERO,
                            bool texType = true);
    bool initWithSize(const Size& size, const std::string& fileName, const Rect& capInsets, bool texType);

    std::string getDescription() const override { return "XEditBox"; }
    void setPosition(float x, float y) override;
    void setPosition(const Vec2& position) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    // There is one listener: a new one replaces the old, and an empty function turns the events
    // off.
    void addEditBoxEventListener(const EditBoxListener& listener) { _editBoxEventListener = listener; }
    void setText(const std::string& text);
    // The reference follows the platform part's own string, so copy it if the old text is needed
    // after a setText.
    const std::string& getText() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setFont(const std::string& fontName, int fontSize);
    void setPlaceholderFont(const std::string& fontName, int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color3B& color);
    // The flag is accepted for the scripts' sake and changes nothing.
    void setHorizontalAlignment(int alignment, bool unused = true);
    int getHorizontalAlignment() const { return _horizontalAlignment; }
    void setVerticalAlignment(int alignment, bool unused = true);
    int getVerticalAlignment() const { return _verticalAlignment; }
    void setInputMode(int mode);
    int getInputMode() const { return _inputMode; }
    void setInputFlag(int flag);
    int getInputFlag() const { return _inputFlag; }
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setReturnType(int type);
    int getReturnType() const;
    // Stays 0 until keyboardWillShow first runs, and hiding the keyboard does not reset it.
    float getAdjustHeight() const { return _adjustHeight; }

    // The box keeps ownership. Null until initWithSize has succeeded.
    XEditBoxImpl* getImpl() const { return _editBoxImpl.get(); }
    // Public because the platform part calls it to report the stages of an edit.
    void dispatchEditBoxEvent(XEditBoxEventType type);

protected:
    void onSizeChanged() override;

    std::unique_ptr<XEditBoxImpl> _editBoxImpl;
    // On the desktop 0 is left, 2 is right and other values are centred.
    int _horizontalAlignment = 0;
    // On the desktop 0 is top, 2 is bottom and other values are the middle.
    int _verticalAlignment = 1;
    // This and the input flag start with the same values as in XEditBoxImplWin, so the getters
    // agree with it before a setter is called.
    int _inputMode = 6;
    int _inputFlag = 4;
    std::string _placeHolder;
    int _maxLength = 0;
    float _adjustHeight = 0;
    EditBoxListener _editBoxEventListener;
};

}  // namespace xui
}  // namespace cocos2d
