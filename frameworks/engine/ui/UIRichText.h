#pragma once
// Rich text: text runs, images and custom nodes laid out left to right and
// broken into lines at the widget's width. A run's width is estimated, not
// measured: width units per UTF-16 unit (2 for CJK and full-width forms, 1
// otherwise) times an average glyph width measured once per font and size.
// Runs split at line feeds; a line limit stops the layout.
#include <map>
#include <string>
#include <vector>

#include "base/CCVector.h"
#include "ui/UIWidget.h"

namespace cocos2d {

class Label;

namespace ui {

class RichElement : public Ref {
public:
    enum class Type { TEXT = 0, IMAGE = 1, CUSTOM = 2 };
    bool init(int tag, const Color3B& color, uint8_t opacity);
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;
};

class RichElementText : public RichElement {
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    RichElementText() { _type = Type::TEXT; }
    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

private:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    RichElementImage() { _type = Type::IMAGE; }
    const std::string& getFilePath() const { return _filePath; }

private:
    std::string _filePath;
};

class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    RichElementCustomNode() { _type = Type::CUSTOM; }
    ~RichElementCustomNode() override;
    Node* getCustomNode() const { return _customNode; }

private:
    Node* _customNode = nullptr;
};

class RichText : public Widget {
public:
    static RichText* create();
    RichText();
    ~RichText() override;
    std::string getDescription() const override { return "RichText"; }
    void setAnchorPoint(const Vec2& point) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override { return textSize; }

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void setVerticalSpace(float space) { verticalSpace = space; }
    void enableOutline(const Color4B& color, int size);
    void setLimitMaxLine(int count) { limitMaxLine = count; }
    void formatText();

    // What the layout reads and leaves, for the scripts and the tests.
    Node* getRenderersContainer() const { return renderersContainer; }
    int getLineCount() const { return lineCount; }
    const Size& getTextSize() const { return textSize; }

    // The estimate's parts.
    static int glyphWidthUnits(char16_t unit);
    static float measureTextUnits(const std::u16string& s);
    static size_t findCutIndex(const std::u16string& s, float fraction);
    // 0 when no sample label can be made (nothing is cached then).
    static float averageGlyphWidth(const std::string& fontName, float fontSize);
    static Label* createTextLabel(const std::string& text, const std::string& fontName, float fontSize);

protected:
    void initRenderer() override;
    void startNewLine();
    void addRendererToLine(Node* node);
    bool linesExhausted() const { return limitMaxLine > 0 && lineCount > limitMaxLine; }
    void layoutTextElement(const std::string& text, const std::string& fontName, float fontSize,
                           const Color3B& color, uint8_t opacity);
    void layoutImageElement(const std::string& filePath, const Color3B& color, uint8_t opacity);
    void layoutCustomElement(Node* node);
    void arrangeLines();
    void clearLines();

    bool formatDirty = true;
    Vector<RichElement*> elements;
    std::vector<Vector<Node*>*> lines;
    float leftSpaceWidth = 0;
    float verticalSpace = 0;
    // Held while kept: a script that removes it from the rich text (it is an
    // ordinary child) leaves the layout working on it.
    Retained<Node> renderersContainer;
    Size textSize;
    Color4B outlineColor = Color4B(0, 0, 0, 255);
    int outlineSize = 2;
    int lineCount = 0;
    int limitMaxLine = 0;
};

}  // namespace ui
}  // namespace cocos2d
