#pragma once
// Glyphs of one font face at one size, rasterised by FreeType on demand into
// texture pages, and the process-wide cache of such atlases. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/CCRef.h"
#include "renderer/CCTexture2D.h"

struct FT_GlyphSlotRec_;  // FreeType's glyph slot

namespace cocos2d {

// Where one glyph lies in its page (pixels, rows top first) and how it sits on
// the pen: `offsetX` right of the pen, `offsetY` above the baseline to the
// bitmap's top row.
struct FontGlyphRect {
    bool valid = false;  // false: nothing to draw (a space, or too large)
    int page = 0;
    float u = 0, v = 0, width = 0, height = 0;
    float offsetX = 0, offsetY = 0;
};

struct FontLetterDefinition {
    FontGlyphRect fill;
    // The glyph grown by the atlas's border (outline or glow); only in an
    // atlas with a border.
    FontGlyphRect border;
    float xAdvance = 0;
    unsigned int glyphIndex = 0;
};

// One page of glyphs. Its pixels are white with the glyph coverage in every
// channel (premultiplied alpha), so the default textured program tints it by
// the vertex colour.
class FontAtlasPage : public Texture2D {
public:
    explicit FontAtlasPage(int size);
    ~FontAtlasPage() override;
    // Room for a w x h bitmap; false when the page is full.
    bool allocate(int w, int h, int* x, int* y);
    void put(int x, int y, int w, int h, const unsigned char* coverage, int pitch);
    // Uploads what changed, and everything after the GL context changed.
    void commit();
    int size() const { return _size; }

private:
    int _size;
    std::vector<unsigned char> _pixels;
    int _penX = 0, _penY = 0, _rowHeight = 0;
    bool _dirty = true;
    bool _uploaded = false;
};

class FontAtlas : public Ref {
public:
    // A face of the font file at `fullPath` (face `faceIndex` of a
    // collection) at `size` pixels. `border` > 0 also renders every glyph
    // grown by that many pixels: a hard edge, or a soft fading one for a glow.
    // Null, with the reason in `error`, when the file is not a font.
    // `fallbackFaces`: characters the face lacks come from the installed
    // font that fontconfig finds for them, as the desktop does for its
    // system fonts (CJK text in a Latin font, say).
    static FontAtlas* create(const std::string& fullPath, int faceIndex, float size, int border, bool softBorder,
                             bool fallbackFaces, std::string* error);
    ~FontAtlas() override;

    const FontLetterDefinition& getLetter(char32_t codePoint);
    // The letter (or, `ofBorder`, its border) blurred by `radius` pixels, for
    // a soft shadow; grown by 2 x radius on every side.
    const FontGlyphRect& getBlurredShadow(char32_t codePoint, int radius, bool ofBorder);
    // Pixels to add between the two letters' pens.
    int getKerning(char32_t left, char32_t right);
    float getLineHeight() const { return _lineHeight; }
    float getAscender() const { return _ascender; }
    float getFontSize() const { return _size; }
    int getBorder() const { return _border; }
    size_t getPageCount() const { return _pages.size(); }
    FontAtlasPage* getPage(size_t i) const { return _pages[i]; }
    // Uploads the glyphs added since the last draw.
    void prepareTextures();
    const std::string& getFontPath() const { return _path; }

private:
    FontAtlas() = default;
    bool place(int w, int h, const unsigned char* coverage, int pitch, FontGlyphRect* out);

    struct Face;
    // The installed face that has `codePoint`, at this atlas's size; null when none.
    Face* fallbackFor(char32_t codePoint);
    ::FT_GlyphSlotRec_* renderGlyph(char32_t codePoint, unsigned int* glyphIndex);
    std::unique_ptr<Face> _face;
    bool _fallbackFaces = false;
    std::map<std::string, std::unique_ptr<Face>> _fallbacks;
    std::string _path;
    float _size = 0;
    int _border = 0;
    bool _softBorder = false;
    float _lineHeight = 0;
    float _ascender = 0;
    bool _hasKerning = false;
    bool _warnedTooLarge = false;
    static constexpr char32_t kAscii = 128;
    static constexpr int16_t kUnknownKerning = INT16_MIN;
    std::unordered_map<char32_t, FontLetterDefinition> _letters;
    const FontLetterDefinition* _asciiLetters[kAscii] = {};  // into _letters, once made
    std::vector<int16_t> _asciiKernings;             // left * 128 + right, made on first use
    std::unordered_map<uint64_t, int> _kernings;  // the other pairs: (left << 32 | right) to pixels
    std::map<std::tuple<char32_t, int, bool>, FontGlyphRect> _shadows;
    std::vector<FontAtlasPage*> _pages;
};

// Atlases by font file, face, size, border and border kind.
class FontAtlasCache {
public:
    // Retained by the cache; the caller retains what it keeps.
    static FontAtlas* getFontAtlas(const std::string& fullPath, int faceIndex, float size, int border, bool softBorder,
                                   bool fallbackFaces, std::string* error);
    // Releases the cache's references; atlases that labels hold live on.
    static void purgeCachedData();
    static size_t getCachedCount();
};

// System font names resolved through fontconfig. A name that no installed
// family carries falls back to DejaVu Sans, with one log line per name; the
// empty name is the default face. False when not even the fallback exists.
bool resolveSystemFont(const std::string& name, std::string* path, int* faceIndex);

}  // namespace cocos2d
