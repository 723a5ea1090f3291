#pragma once
// A one-line text field: its text renderer shows the text, or the
// placeholder while the text is empty; by default the widget's content size
// follows the renderer.
#include "2d/CCLabel.h"
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

// The node that shows the field's text.
class UICCTextField : public Label {
public:
    static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setFieldText(const std::string& text);
    const std::string& getFieldText() const { return _fieldText; }
    // A font file when one of that name exists, else a system font.
    void setFieldFont(const std::string& fontName, float fontSize);

private:
    void refresh();
    std::string _placeHolder;
    std::string _fieldText;
};

class TextField : public Widget {
public:
    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    TextField();
    std::string getDescription() const override { return "TextField"; }

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setString(const std::string& text);
    const std::string& getString() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void textChanged();

    Retained<UICCTextField> _textFieldRenderer;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
};

}  // namespace ui
}  // namespace cocos2d
