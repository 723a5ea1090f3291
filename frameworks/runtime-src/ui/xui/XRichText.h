#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/CCRetained.h"
#include "XWidget.h"
#include "base/CCVector.h"

namespace cocos2d {
class DrawNode;
class Label;

namespace xui {

class XLayout;
class XRichElement;
struct XRichTextStyle;

// Text runs, images and nodes laid out as a block of lines. Normally the
// block wraps to the widget's width, line feeds start lines, the line count
// can be limited and underlined runs get a line; with ignore-size (or a zero
// size) everything goes on one line. A run that does not fit is cut once by
// its average font unit width, never measured letter by letter. Layout is
// lazy: changes mark the widget and the next drawing lays it out.
class XRichText : public XWidget {
public:
    static XRichText* create();
    ~XRichText() override;

    std::string getDescription() const override { return "XRichText"; }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    void pushBackElement(XRichElement* element);
    void insertElement(XRichElement* element, int index);
    void pushBackImage(const std::string& filePath, uint8_t texType);
    void removeElement(int index);
    void removeElement(XRichElement* element);
    void removeAllElements();
    void setMaxLine(uint16_t maxLine);
    uint16_t getMaxLine() const { return _maxLine; }
    void setVerticalSpace(float space);
    float getVerticalSpace() const { return _verticalSpace; }
    void setIgnoreSize(bool ignore);
    bool isIgnoreSize() const { return _ignoreSize; }
    void setHorizontalAlignment(int alignment);
    int getHorizontalAlignment() const { return _horizontalAlignment; }
    void setVerticalAlignment(int alignment);
    int getVerticalAlignment() const { return _verticalAlignment; }
    bool isClippingContent() const { return _contentClipped; }
    XLayout* getinnerContainer() const { return _innerContainer; }
    const Size& getInnerContainerSize() const;
    void requestRefreshView() { _dirty = true; }
    void refreshView();

    bool isDirty() const { return _dirty; }
    uint16_t getLineCount() const { return _lineCount; }
    size_t getElementCount() const { return _elements.size(); }

protected:
    void onSizeChanged() override;
    void applyAlignment();
    void format();
    void formatIgnoreSize();
    bool openLine();
    void appendToLine(Node* node);
    void placeRenderer(Node* node);
    void wrapTextRun(const std::string& text, const XRichTextStyle& style);
    void wrapTextSegment(const std::string& text, const XRichTextStyle& style);
    // A label of the style's font, size and border, with no text, that
    // tells the width a label of a text would have; kept for the runs of
    // one such style in a row during one layout. Null when none can be made.
    Label* measurerFor(const XRichTextStyle& style);
    void stackLines();
    void addRenderer(Node* renderer, float x, float y, DrawNode*& underLines);

    int _horizontalAlignment = 0;
    int _verticalAlignment = 0;
    bool _dirty = true;
    bool _ignoreSize = false;
    bool _contentClipped = false;
    uint16_t _lineCount = 0;
    uint16_t _maxLine = 65535;
    float _verticalSpace = 0;
    Vector<XRichElement*> _elements;
    Retained<XLayout> _innerContainer;
    float _freeWidth = 0;
    float _lastFontSize = 0;
    std::vector<Vector<Node*>> _lines;
    Retained<Label> _measurer;  // only during a layout
    std::string _measuredFont;
    float _measuredSize = 0;
    int _measuredBorder = 0;  // outline size, -1 for a glow, 0 for none
    // The code points of the run being cut, kept between runs so that
    // laying out does not allocate for each.
    std::u32string _runCodes;
    std::vector<int> _runUnitsBefore;
};

// Makes the label of one text run in its style; null when none can be made.
Label* createRichTextLabel(const std::string& text, const XRichTextStyle& style);

}  // namespace xui
}  // namespace cocos2d
