#pragma once
#include <memory>
#include <string>
#include <vector>

#include "2d/CCNode.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

class FontAtlas;
class FontAtlasPage;

enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };

// A TrueType font file at a size. Every glyph collection is rasterised on
// demand; distance fields are not made (the glyphs are plain bitmaps).
struct TTFConfig {
    std::string fontFilePath;
    float fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;

    TTFConfig(const char* filePath = "", float size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath ? filePath : ""),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
};

enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW };

// Text drawn from FreeType glyph atlases, in a TrueType file's font or a
// system font (a fontconfig name). Lines break at line feeds and, with a
// width, between words (anywhere in CJK text). The content size follows the
// text at once: every change of text, font, size, dimensions, alignment or
// line height lays the label out again before the setter returns.
// Effects: a shadow (the glyphs again, offset, behind), an outline (the
// glyphs grown by its size, behind) or a glow (a soft outline); outline and
// glow exclude each other. Glyphs draw with premultiplied alpha, one quad
// command per atlas page.
class Label : public Node {
public:
    // The default system font at size 12, no text.
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null, with one log line, when the file is missing or not a font or
    // the size cannot be used.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    Label();
    ~Label() override;
    std::string getDescription() const override;

    // False, with one log line and the label unchanged, when the file is
    // missing or not a font or the size cannot be used.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    // The label then draws with the system font; a name no installed family
    // has falls back to DejaVu Sans (one log line per name).
    virtual void setSystemFontName(const std::string& systemFont);
    const std::string& getSystemFontName() const { return _systemFont; }
    // A size that is not a positive number leaves the label without a font
    // (one log line; no letters show) until a usable one is set.
    virtual void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return _systemFontSize; }
    bool isSystemFont() const { return _useSystemFont; }

    // UTF-8. Text that is not valid UTF-8 shows nothing (one log line). Only
    // the first 65,536 characters of a longer text are laid out.
    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    int getStringNumLines() const { return _numLines; }
    // Letters laid out (line feeds not counted).
    int getStringLength() const { return static_cast<int>(_letters.size()); }

    // The glyphs' own colour; the node colour (setColor) tints it further.
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // 0 means no limit: with a width the lines break at it and the content is
    // that wide; with a height the content is that high and the block of
    // lines is placed in it by the vertical alignment.
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _dimensions; }
    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    // The distance between baselines; the font's own until set.
    void setLineHeight(float height);
    float getLineHeight() const;

    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // A size of 0 or less keeps the current outline size (1 when there is none).
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    // Shadow, outline and glow off.
    virtual void disableEffect();
    LabelEffect getLabelEffectType() const;
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Color4B& getShadowColor() const { return _shadowColor; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    // Pixels the shadow is blurred by (at most 32).
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color4B& getOutlineColor() const { return _outlineColor; }
    int getOutlineSize() const { return _ttfConfig.outlineSize; }
    bool isGlowEnabled() const { return _glowEnabled; }
    const Color4B& getGlowColor() const { return _glowColor; }

    // The content width this label would have with `text`, everything else
    // as it is, found without laying the text out: what a wrapper measures
    // before it knows which piece of a run it keeps.
    float getContentWidthFor(const std::string& text) const;
    // The same for the `count` code points at `codes`: a wrapper that
    // decoded its run once measures each rest of it without decoding again.
    float getContentWidthFor(const char32_t* codes, size_t count) const;

    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    // Where the letter (in laid-out order) stands: its pen on the baseline, in node space.
    Vec2 getLetterPosition(int index) const;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    friend class LabelTextFormatter;

    struct Letter {
        char32_t code;
        float x, y;  // pen on the baseline
    };
    struct PageBatch {
        FontAtlasPage* page = nullptr;
        // Shadow quads, then border quads, then fill quads.
        std::vector<V3F_C4B_T2F_Quad> quads;
        size_t shadow = 0, border = 0;
        QuadCommand command;
    };

    void updateColor() override;
    // The atlas for the current font, size and effect; false (and a log
    // line in `error`) when it cannot be made.
    bool atlasFor(bool systemFont, const std::string& fontPath, int faceIndex, float size, FontAtlas** out,
                  std::string* error) const;
    // Picks the atlas again after a font or border change; false when it
    // cannot be made (the label then has none).
    bool refreshFont();
    void setFontAtlas(FontAtlas* atlas);
    int borderSize() const;
    // Lays the text out now: letters, content size, quads.
    void updateContent();
    void computeHorizontalKernings(const std::u32string& text);
    // The quads are built when the label is next drawn: a label measured
    // and dropped, or changed several times between two frames, builds them
    // once or not at all.
    void invalidateQuads();
    void buildQuads();

    std::string _text;
    std::u32string _utf32;
    bool _textValid = true;
    TTFConfig _ttfConfig;
    std::string _ttfFullPath;
    bool _useSystemFont = true;
    std::string _systemFont;
    float _systemFontSize = 12;
    FontAtlas* _fontAtlas = nullptr;
    std::unique_ptr<int[]> _horizontalKernings;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Size _dimensions;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _lineHeight = 0;  // 0: the font's

    bool _shadowEnabled = false;
    Color4B _shadowColor = Color4B(0, 0, 0, 255);
    Size _shadowOffset = Size(2, -2);
    int _shadowBlurRadius = 0;
    Color4B _outlineColor = Color4B(0, 0, 0, 255);
    bool _glowEnabled = false;
    Color4B _glowColor = Color4B(0, 0, 0, 255);

    std::vector<Letter> _letters;
    int _numLines = 0;
    std::vector<std::unique_ptr<PageBatch>> _batches;  // by page number; a page no letter uses is empty
    bool _suspendLayout = false;
    bool _quadsDirty = false;
};

}  // namespace cocos2d
