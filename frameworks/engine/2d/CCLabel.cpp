/*
 * Turns a string into coloured, textured quads and queues them for the renderer. Setters that
 * affect the layout end in updateContent, which computes kernings, has LabelTextFormatter place
 * the letters and set the content size, then marks the quads dirty. The first draw after that runs
 * buildQuads, which sorts the quads by atlas page and lets updateColor paint them; a change of
 * text colour alone only repaints. Font, size and border changes first pick another FontAtlas, of
 * which the label holds one reference. While _suspendLayout is set, updateContent does nothing, so
 * whoever sets the flag must clear it and then call updateContent.
 */
#include "2d/CCLabel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <unordered_map>

#include "2d/CCFontAtlas.h"
#include "2d/CCLabelTextFormatter.h"
#include "base/ccLog.h"
#include "base/ccUTF8.h"
#include "platform/CCFileUtils.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"

namespace cocos2d {

namespace {
// Counted in code points, line feeds included. setString and getContentWidthFor both cut at it, so
// a measured width and a laid-out one cover the same letters.
constexpr size_t kMaxLetters = 65536;
constexpr float kMaxFontSize = 1024;
// Upper limit in pixels for the outline size and for the shadow blur.
constexpr int kMaxBorder = 32;

// NaN and infinity fail isfinite; exactly kMaxFontSize still passes.
bool usableSize(float size) { return std::isfinite(size) && size > 0 && size <= kMaxFontSize; }

// Dimensions arrive as floats from scripts: NaN, negative or infinite ones mean "no limit".
unsigned int toDimension(float v) {
    if (!std::isfinite(v) || v < 0) {
        log("Label: dimension %g is not usable, taken as 0", static_cast<double>(v));
        return 0;
    }
    // UINT_MAX as a float rounds up to 4294967296, so this test catches every float too large for
    // the cast, which would be undefined behaviour. Fractions are cut off: 99.9 becomes 99.
    return v >= static_cast<float>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(v);
}

int glowRadius(float fontSize) { return std::max(2, static_cast<int>(std::lround(fontSize / 8))); }

// Scales the alpha by the node's opacity first, then the channels by that new alpha, all in
// truncating integer steps. (255, 128, 0, 128) at opacity 128: the alpha is 128 * 128 / 255 = 64,
// so the result is (64, 32, 0, 64).
Color4B premultiplied(const Color4B& c, unsigned int opacity) {
    const unsigned int a = c.a * opacity / 255;
    return Color4B(static_cast<uint8_t>(c.r * a / 255), static_cast<uint8_t>(c.g * a / 255),
                   static_cast<uint8_t>(c.b * a / 255), static_cast<uint8_t>(a));
}

// The file's full path; false (one log line) when there is none.
bool fontFile(const std::string& file, std::string* fullPath) {
    // Font files found before are answered without the look at the disk,
    // which cost about a third of making a label, until the file layer's
    // own answers may change (search paths, a purge, a pin). Misses are not
    // kept: a font file that appears later is found then. Main thread only.
    static auto* known = new std::unordered_map<std::string, std::string>();
    // Starting at 0 does no harm if the first generation is also 0, because the map is still empty
    // then.
    static unsigned int knownGeneration = 0;
    FileUtils* files = FileUtils::getInstance();
    // A new generation may change the answer for any name, so the whole map goes, not single
    // entries.
    if (files->getCacheGeneration() != knownGeneration) {
        known->clear();
        knownGeneration = files->getCacheGeneration();
    }
    auto it = known->find(file);
    if (it != known->end()) {
        *fullPath = it->second;
        return true;
    }
    bool found = false;
    *fullPath = file.empty() ? file : files->fullPathForFilename(file, &found);
    // Absolute names count as found without a look at the disk.
    found = found && files->isFileExist(*fullPath);
    if (!found) {
        log("Label: the font file \"%s\" was not found", file.c_str());
        return false;
    }
    // Reached only for files that passed isFileExist, so an entry stands for a file that was there
    // when it was looked up.
    known->emplace(file, *fullPath);
    return true;
}
}  // namespace

Label* Label::create() {
    auto* l = new Label();
    l->autorelease();
    return l;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* l = new Label();
    // Each setter below would otherwise lay the text out on its own; with the flag set, their
    // updateContent calls return at once and the label is laid out a single time at the end.
    l->_suspendLayout = true;
    l->_systemFont = font;
    l->setSystemFontSize(fontSize);  // resolves the font
    l->setDimensions(toDimension(dimensions.width), toDimension(dimensions.height));
    l->setAlignment(hAlignment, vAlignment);
    l->setString(text);
    l->_suspendLayout = false;
    // Must follow the clearing of the flag. It is also what gives an empty label its content size,
    // since setString returns early for a text equal to the current one.
    l->updateContent();
    l->autorelease();
    return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* l = new Label();
    l->_suspendLayout = true;
    if (!l->setTTFConfig(TTFConfig(fontFilePath.c_str(), fontSize))) {
        // Plain delete is right here because the label has not been autoreleased yet; a pooled one
        // would be released again later.
        delete l;
        return nullptr;
    }
    l->setDimensions(toDimension(dimensions.width), toDimension(dimensions.height));
    l->setAlignment(hAlignment, vAlignment);
    l->setString(text);
    l->_suspendLayout = false;
    l->updateContent();
    l->autorelease();
    return l;
}

// Starts out with a system font atlas, so a label is usable without further calls; createWithTTF
// replaces that atlas afterwards. Layout is suspended because there is no text to place yet.
Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    _suspendLayout = true;
    refreshFont();
    _suspendLayout = false;
}

Label::~Label() { setFontAtlas(nullptr); }

std::string Label::getDescription() const {
    return "<Label | Tag = " + std::to_string(_tag) + ", Label = '" + _text + "'>";
}

// Keeps exactly one reference to the current atlas. Callers pass the pointer they got from
// atlasFor without retaining or releasing it themselves; null drops the font.
void Label::setFontAtlas(FontAtlas* atlas) {
    if (atlas == _fontAtlas) return;
    if (atlas) atlas->retain();
    if (_fontAtlas) _fontAtlas->release();
    _fontAtlas = atlas;
}

// The border is rasterised into the atlas, so this value is part of choosing one. Glow comes
// before outline and takes its radius from the size of the font in use; without either the result
// is 0.
int Label::borderSize() const {
    if (_glowEnabled) return glowRadius(_useSystemFont ? _systemFontSize : _ttfConfig.fontSize);
    return std::clamp(_ttfConfig.outlineSize, 0, kMaxBorder);
}

bool Label::atlasFor(bool systemFont, const std::string& fontPath, int faceIndex, float size, FontAtlas** out,
                     std::string* error) const {
    const int border = borderSize();
    // System fonts borrow missing characters from other installed fonts, as
    // the desktop's own text does; a TTF file draws only what it holds.
    *out = FontAtlasCache::getFontAtlas(fontPath, faceIndex, size, border, _glowEnabled, systemFont, error);
    return *out != nullptr;
}

// Picks the atlas from the label's current fields. On every failure the old atlas is dropped and
// updateContent still runs, so no letters of the former font stay behind and the content size
// falls back to the dimensions.
bool Label::refreshFont() {
    // _useSystemFont turns false only once setTTFConfig has stored a path whose font loaded, so in
    // TTF mode this path is set. System fonts overwrite the path and the face index below.
    std::string path = _ttfFullPath;
    int index = 0;
    float size = _ttfConfig.fontSize;
    if (_useSystemFont) {
        size = _systemFontSize;
        if (!usableSize(size)) {
            setFontAtlas(nullptr);
            updateContent();
            return false;
        }
        if (!resolveSystemFont(_systemFont, &path, &index)) {
            setFontAtlas(nullptr);
            updateContent();
            return false;
        }
    }
    FontAtlas* atlas = nullptr;
    std::string error;
    if (!atlasFor(_useSystemFont, path, index, size, &atlas, &error)) {
        log("Label: %s", error.c_str());
        setFontAtlas(nullptr);
        updateContent();
        return false;
    }
    setFontAtlas(atlas);
    updateContent();
    return true;
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    if (!usableSize(ttfConfig.fontSize)) {
        log("Label::setTTFConfig font size %g of %s is not usable", static_cast<double>(ttfConfig.fontSize),
            ttfConfig.fontFilePath.c_str());
        return false;
    }
    std::string fullPath;
    if (!fontFile(ttfConfig.fontFilePath, &fullPath)) return false;
    // Try the new font before anything of the label changes.
    const TTFConfig before = _ttfConfig;
    const bool glowBefore = _glowEnabled;
    // borderSize reads _ttfConfig and _glowEnabled, so the new values have to be in place before
    // atlasFor is asked; both are put back if it fails.
    _ttfConfig = ttfConfig;
    _ttfConfig.outlineSize = std::clamp(ttfConfig.outlineSize, 0, kMaxBorder);
    // A config with an outline switches glow off; one without leaves glow as it was.
    if (_ttfConfig.outlineSize > 0) _glowEnabled = false;
    FontAtlas* atlas = nullptr;
    std::string error;
    if (!atlasFor(false, fullPath, 0, ttfConfig.fontSize, &atlas, &error)) {
        _ttfConfig = before;
        _glowEnabled = glowBefore;
        log("Label::setTTFConfig %s", error.c_str());
        return false;
    }
    if (ttfConfig.outlineSize > kMaxBorder)
        log("Label: outline size %d reduced to %d", ttfConfig.outlineSize, kMaxBorder);
    _ttfFullPath = fullPath;
    _useSystemFont = false;
    setFontAtlas(atlas);
    updateContent();
    return true;
}

void Label::setSystemFontName(const std::string& systemFont) {
    // The atlas is part of the test so that setting the same name again after a failure makes
    // another attempt.
    if (_useSystemFont && systemFont == _systemFont && _fontAtlas) return;
    _systemFont = systemFont;
    _useSystemFont = true;
    refreshFont();
}

void Label::setSystemFontSize(float fontSize) {
    if (!usableSize(fontSize))
        log("Label: system font size %g is not usable; no letters show", static_cast<double>(fontSize));
    // An unusable size is stored too. refreshFont then drops the atlas, and the next usable size
    // brings the letters back without the name being set again.
    _systemFontSize = fontSize;
    _useSystemFont = true;
    refreshFont();
}

void Label::setString(const std::string& text) {
    // A text that failed to decode is not taken as unchanged: setting it again decodes and logs
    // again.
    if (text == _text && _textValid) return;
    _text = text;
    _textValid = utf8ToCodePoints(text, _utf32);
    if (!_textValid) log("Label: the text of %zu bytes is not valid UTF-8; nothing shows", text.size());
    if (_utf32.size() > kMaxLetters) {
        log("Label: text of %zu characters; only the first %zu are laid out", _utf32.size(), kMaxLetters);
        _utf32.resize(kMaxLetters);
    }
    updateContent();
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    updateColor();
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    const Size d(static_cast<float>(width), static_cast<float>(height));
    if (d == _dimensions) return;
    _dimensions = d;
    updateContent();
}

void Label::setAlignment(TextHAlignment hAlignment) { setHorizontalAlignment(hAlignment); }

// The other alignment setters all end here, passing the current value for the axis they leave
// alone, so each costs one layout.
void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    updateContent();
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
void Label::setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }

void Label::setLineHeight(float height) {
    if (!std::isfinite(height) || height <= 0) {
        log("Label::setLineHeight %g is not usable", static_cast<double>(height));
        return;
    }
    // 0 in this field means the font's own height, so only positive values get this far; a refused
    // one leaves the previous height.
    _lineHeight = height;
    updateContent();
}

float Label::getLineHeight() const {
    if (_lineHeight > 0) return _lineHeight;
    return _fontAtlas ? _fontAtlas->getLineHeight() : 0;
}

// Needs no other atlas and no new layout: the shadow reuses glyphs of the current atlas and does
// not count in the content size. The blur radius is stored as given and clamped where it is used.
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _shadowEnabled = true;
    _shadowColor = shadowColor;
    // A NaN or infinite offset would end up in the corner positions of the shadow quads.
    _shadowOffset =
        Size(std::isfinite(offset.width) ? offset.width : 0, std::isfinite(offset.height) ? offset.height : 0);
    _shadowBlurRadius = blurRadius;
    invalidateQuads();
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _outlineColor = outlineColor;
    // With an outline of 3, passing -1 keeps 3 and changes only the colour. After a glow, which
    // sets the size to 0, it gives 1.
    int size = outlineSize > 0 ? outlineSize : std::max(1, _ttfConfig.outlineSize);
    if (size > kMaxBorder) {
        log("Label: outline size %d reduced to %d", size, kMaxBorder);
        size = kMaxBorder;
    }
    // Same border, so the atlas still fits and only the colour has to be renewed. Coming from
    // glow, the atlas has to be picked again.
    if (size == _ttfConfig.outlineSize && !_glowEnabled) {
        invalidateQuads();
        return;
    }
    _ttfConfig.outlineSize = size;
    _glowEnabled = false;
    refreshFont();
}

void Label::enableGlow(const Color4B& glowColor) {
    _glowColor = glowColor;
    if (_glowEnabled) {
        invalidateQuads();
        return;
    }
    _glowEnabled = true;
    // Glow and outline share the one border slot of the atlas, so turning one on clears the other.
    _ttfConfig.outlineSize = 0;
    refreshFont();
}

void Label::disableEffect() {
    _shadowEnabled = false;
    // The shadow does not affect the choice of atlas, so without a border the current one stays.
    if (!_glowEnabled && _ttfConfig.outlineSize == 0) {
        invalidateQuads();
        return;
    }
    _glowEnabled = false;
    _ttfConfig.outlineSize = 0;
    refreshFont();
}

// Reports one effect even when two are on: a shadow under an outline or glow shows only through
// isShadowEnabled.
LabelEffect Label::getLabelEffectType() const {
    if (_glowEnabled) return LabelEffect::GLOW;
    if (_ttfConfig.outlineSize > 0) return LabelEffect::OUTLINE;
    if (_shadowEnabled) return LabelEffect::SHADOW;
    return LabelEffect::NORMAL;
}

float Label::getContentWidthFor(const std::string& text) const {
    static std::u32string codes;  // kept between calls (main thread only)
    if (!utf8ToCodePoints(text, codes)) return _dimensions.width;
    return getContentWidthFor(codes.data(), codes.size());
}

float Label::getContentWidthFor(const char32_t* codes, size_t count) const {
    return LabelTextFormatter::contentWidth(*this, codes, std::min(count, kMaxLetters));
}

// The index counts laid-out letters, not characters of the text: line feeds and spaces dropped at
// a wrap have none. In "ab\ncd" index 2 is the c. An index out of range gives the zero vector.
Vec2 Label::getLetterPosition(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _letters.size()) return Vec2::ZERO;
    return Vec2(_letters[static_cast<size_t>(index)].x, _letters[static_cast<size_t>(index)].y);
}

// Entry i is the kerning between letters i - 1 and i, so entry 0 has no pair and is 0. If the
// allocation fails the array stays null, which createStringSprites reports as a failed layout.
void Label::computeHorizontalKernings(const std::u32string& text) {
    _horizontalKernings.reset();
    if (!_fontAtlas || text.empty()) return;
    _horizontalKernings.reset(new (std::nothrow) int[text.size()]);
    if (!_horizontalKernings) return;
    _horizontalKernings[0] = 0;
    for (size_t i = 1; i < text.size(); ++i) _horizontalKernings[i] = _fontAtlas->getKerning(text[i - 1], text[i]);
}

void Label::updateContent() {
    if (_suspendLayout) return;
    _letters.clear();
    _numLines = 0;
    if (_utf32.empty()) {
        setContentSize(_dimensions);
        invalidateQuads();
        return;
    }
    // Has to come before createStringSprites, which refuses to run without the array and indexes
    // it by position in the same text.
    computeHorizontalKernings(_utf32);
    if (!LabelTextFormatter::createStringSprites(this)) {
        _letters.clear();
        setContentSize(_dimensions);
    }
    invalidateQuads();
}

void Label::invalidateQuads() {
    _quadsDirty = true;
    // Blurred shadows take their atlas places at layout, as the fills do,
    // so the atlas fills in the same order whenever the quads are built.
    if (!_shadowEnabled || !_fontAtlas || _suspendLayout) return;
    const int blur = std::clamp(_shadowBlurRadius, 0, kMaxBorder);
    if (blur == 0) return;
    // Must match the choice in buildQuads, or the glyphs placed here would not be the ones drawn.
    // An outlined letter casts the shadow of its border, a glowing one that of its fill.
    const bool ofBorder = _fontAtlas->getBorder() > 0 && !_glowEnabled;
    for (const Letter& letter : _letters) _fontAtlas->getBlurredShadow(letter.code, blur, ofBorder);
}

// Makes the quads in up to three passes and records per page where each pass ends; updateColor
// relies on those counts to tell shadow, border and fill apart.
void Label::buildQuads() {
    // Cleared first because updateColor, called at the end, returns without painting while the
    // flag is set.
    _quadsDirty = false;
    if (_suspendLayout || !_fontAtlas || _letters.empty()) {
        _batches.clear();
        return;
    }
    FontAtlas* atlas = _fontAtlas;
    const bool border = atlas->getBorder() > 0;
    const int blur = std::clamp(_shadowBlurRadius, 0, kMaxBorder);
    // The batches of the last layout are filled again in place (one per
    // page, by page number): a label whose text changes every frame lays out
    // without allocating.
    for (auto& b : _batches) {
        b->quads.clear();
        // The passes below set these only when their effect is on, so counts from an earlier build
        // would give fills the wrong colour.
        b->shadow = b->border = 0;
    }
    auto quad = [&](const FontGlyphRect& g, float x, float y) {
        if (!g.valid) return;
        // Page numbers index _batches directly. A first glyph on page 2 creates batches 0, 1 and
        // 2, and the first two may stay empty.
        const auto page = static_cast<size_t>(g.page);
        while (_batches.size() <= page) _batches.push_back(std::make_unique<PageBatch>());
        const float side = static_cast<float>(atlas->getPage(page)->size());
        const float left = x + g.offsetX, top = y + g.offsetY;
        // Texture coordinates are fractions of the square page: on a side of 512, a glyph at u 64
        // and 32 wide runs from 0.125 to 0.1875. v grows downwards while node y grows upwards, so
        // the top corners take v0.
        const float u0 = g.u / side, v0 = g.v / side, u1 = (g.u + g.width) / side, v1 = (g.v + g.height) / side;
        V3F_C4B_T2F_Quad q;
        q.tl = {Vec3(left, top, 0), Color4B(), Tex2F(u0, v0)};
        q.bl = {Vec3(left, top - g.height, 0), Color4B(), Tex2F(u0, v1)};
        q.tr = {Vec3(left + g.width, top, 0), Color4B(), Tex2F(u1, v0)};
        q.br = {Vec3(left + g.width, top - g.height, 0), Color4B(), Tex2F(u1, v1)};
        _batches[page]->quads.push_back(q);
    };
    // Per page: the shadows, then the borders, then the fills, each in letter
    // order, so one draw per page keeps that order.
    if (_shadowEnabled) {
        // The shadow of an outlined letter is that of its outline.
        const bool ofBorder = border && !_glowEnabled;
        for (const Letter& letter : _letters) {
            const FontLetterDefinition& def = atlas->getLetter(letter.code);
            const FontGlyphRect& g = blur > 0 ? atlas->getBlurredShadow(letter.code, blur, ofBorder)
                                              : ofBorder ? def.border : def.fill;
            quad(g, letter.x + _shadowOffset.width, letter.y + _shadowOffset.height);
        }
        // A batch first created in a later pass keeps its count of 0, which is right, as it holds
        // no shadows.
        for (auto& b : _batches) b->shadow = b->quads.size();
    }
    if (border) {
        for (const Letter& letter : _letters) quad(atlas->getLetter(letter.code).border, letter.x, letter.y);
        for (auto& b : _batches) b->border = b->quads.size() - b->shadow;
    }
    for (const Letter& letter : _letters) quad(atlas->getLetter(letter.code).fill, letter.x, letter.y);
    while (!_batches.empty() && _batches.back()->quads.empty()) _batches.pop_back();
    // Batches are reused across font changes, so a kept one may still point to a page of the
    // previous atlas.
    for (size_t p = 0; p < _batches.size(); ++p) _batches[p]->page = atlas->getPage(p);
    updateColor();
}

void Label::updateColor() {
    if (_quadsDirty) return;  // the colours go in with the quads
    const unsigned int opacity = _displayedOpacity;
    // The node colour tints only the fill; shadow and border keep their own colours and follow
    // just the opacity. A channel of 200 under a node value of 128 becomes 100.
    Color4B text(static_cast<uint8_t>(_textColor.r * _displayedColor.r / 255),
                 static_cast<uint8_t>(_textColor.g * _displayedColor.g / 255),
                 static_cast<uint8_t>(_textColor.b * _displayedColor.b / 255), _textColor.a);
    const Color4B fillColor = premultiplied(text, opacity);
    const Color4B shadowColor = premultiplied(_shadowColor, opacity);
    const Color4B borderColor = premultiplied(_glowEnabled ? _glowColor : _outlineColor, opacity);
    for (auto& b : _batches) {
        for (size_t i = 0; i < b->quads.size(); ++i) {
            // With 5 shadows and 5 borders on a page, quads 0 to 4 take the shadow colour, 5 to 9
            // the border colour and the rest the fill colour.
            const Color4B& c = i < b->shadow ? shadowColor : i < b->shadow + b->border ? borderColor : fillColor;
            V3F_C4B_T2F_Quad& q = b->quads[i];
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = c;
        }
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_quadsDirty) buildQuads();
    if (!renderer || !_fontAtlas || _batches.empty()) return;
    // Comes after buildQuads, which still asks the atlas for glyphs, and before the commands that
    // draw from its pages.
    _fontAtlas->prepareTextures();
    for (auto& b : _batches) {
        if (b->quads.empty()) continue;  // a page none of the letters uses
        // The blend mode matches the colours from premultiplied; with another one translucent text
        // would come out too bright or too dark.
        b->command.init(_globalZOrder, b->page, _glProgram, BlendFunc::ALPHA_PREMULTIPLIED, b->quads.data(),
                        b->quads.size(), transform);
        b->command.setOwner(this);
        // The command lives inside its batch. Batches are held by unique_ptr, so this address
        // stays the same when _batches grows.
        renderer->addCommand(&b->command);
    }
}

}  // namespace cocos2d
