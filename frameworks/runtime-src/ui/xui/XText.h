#pragma once

#include <string>

#include "2d/CCLabel.h"
#include "base/CCRetained.h"
#include "XWidget.h"

namespace cocos2d {
class DrawNode;

namespace xui {

// One engine label, in a TTF file's font or a system font, with an optional
// underline. The widget's size follows the label's lazily: changes that can
// resize the label only mark it dirty, and the size and underline are brought
// up to date when the size is asked for or the widget is drawn.
class XText : public XWidget {
public:
    static XText* create();
    static XText* create(const std::string& text, const std::string& fontName, int fontSize,
                         const Size& dimensions = Size::ZERO, int hAlignment = 0, int vAlignment = 0);

    std::string getDescription() const override { return "XText"; }
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setColor(const Color3B& color) override;
    bool init() override;
    virtual bool init(const std::string& text, const std::string& fontName, int fontSize, const Size& dimensions,
                      int hAlignment, int vAlignment);

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontName(const std::string& name);
    const std::string& getFontName() const;
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    bool isSystemFont() const { return _systemFont; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const;
    void setHorizontalAlignment(int alignment);
    int getHorizontalAlignment() const;
    void setVerticalAlignment(int alignment);
    int getVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int outlineSize = 1);
    void enableGlow(const Color4B& color);
    void disableEffect();
    void setUnderLine(bool underLine);
    bool getUnderLine() const { return _underLine; }
    void setIgnoreSize(bool ignore) { _ignoreSize = ignore; }
    bool isIgnoreSize() const { return _ignoreSize; }
    Label* getLabel() const { return _label; }
    DrawNode* getUnderLineNode() const { return _underLineNode; }
    bool isContentDirty() const { return _contentDirty; }

protected:
    void onSizeChanged() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void updateContent();

    bool _systemFont = true;
    bool _contentDirty = false;
    bool _ignoreSize = false;
    bool _underLine = false;
    int _fontSize = 0;
    Retained<Label> _label;
    Retained<DrawNode> _underLineNode;
};

}  // namespace xui
}  // namespace cocos2d
