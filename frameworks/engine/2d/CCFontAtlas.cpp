/*
 * Rasterises the glyphs of a font face with FreeType and packs their coverage into square texture
 * pages that grow in number as characters are asked for. A system font name is first resolved to a
 * file and face index, and the cache then finds or creates the atlas for that file, size and
 * border. Asking an atlas for a letter or a blurred shadow renders it once, places it in a page
 * held in memory and remembers the rectangle. Pages touched this way reach the GPU only in
 * prepareTextures, so it has to run after the letters are requested and before they are drawn. A
 * FreeType glyph slot is reused by the next render in the same face, so bitmaps are copied out
 * before another glyph is loaded.
 */
#include "2d/CCFontAtlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "base/CCData.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "platform/CCPlatformSystem.h"
#include "renderer/CCGL.h"

// gcc names an AddressSanitizer build with a macro, clang (before 15) only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define DORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORV_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef DORV_ADDRESS_SANITIZER
// fontconfig 2.14 loses blocks while it parses its configuration files on
// first use; they are its own and not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace cocos2d {

namespace {

// Side of an ordinary page in pixels; a bitmap that does not fit gets a larger page, up to
// kMaxPageSize.
constexpr int kPageSize = 512;
constexpr int kMaxPageSize = 4096;
constexpr int kPadding = 2;  // keeps linear filtering from reading a neighbour

FT_Library freeType() {
    // Lives for the process: atlases held by static caches may outlive any owner.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        // A failed start leaves null in the static, so it is logged once and not tried again.
        if (FT_Init_FreeType(&l) != 0) {
            log("FontAtlas: FreeType cannot start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return library;
}

// Font files are read once and shared by the atlases of all their sizes.
std::shared_ptr<Data> fontData(const std::string& fullPath) {
    // The map holds weak references, so a file's bytes go when the last face using them closes. An
    // expired entry stays until the file is read again and replaces it.
    static auto* files = new std::map<std::string, std::weak_ptr<Data>>();
    auto it = files->find(fullPath);
    if (it != files->end())
        if (auto live = it->second.lock()) return live;
    auto data = std::make_shared<Data>(FileUtils::getInstance()->getDataFromFile(fullPath));
    // A failed read is not stored, so the next request tries the file again.
    if (data->isNull()) return nullptr;
    (*files)[fullPath] = data;
    return data;
}

// The smallest power of two that is not below `v`: 512 stays 512, 602 gives 1024, and anything up
// to 1 gives 1.
int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The glyph's coverage grown by `r` pixels: every pixel takes the strongest
// coverage within reach, weighted by distance (a hard disc for an outline, a
// fading one for a glow).
std::vector<unsigned char> grow(const unsigned char* src, int w, int h, int pitch, int r, bool soft, int* outW,
                                int* outH) {
    // Room for `r` extra pixels on all four sides: a 10 x 12 glyph grown by 3 becomes 16 x 18.
    const int W = w + 2 * r, H = h + 2 * r;
    *outW = W;
    *outH = H;
    // The weights depend only on the offset from a source pixel, so they are worked out once as a
    // square of side 2r + 1 and reused for the whole glyph.
    std::vector<float> weight(static_cast<size_t>((2 * r + 1) * (2 * r + 1)));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // The half pixel gives the hard disc an antialiased rim. With r = 2, a distance of 1
            // gives 1.5, clamped to 1; a distance of 2 gives 0.5; the corner at 2.83 falls below 0
            // and is clamped to 0.
            float k = soft ? 1.0f - d / static_cast<float>(r + 1) : static_cast<float>(r) + 0.5f - d;
            if (soft) k *= k;
            weight[static_cast<size_t>((dy + r) * (2 * r + 1) + dx + r)] = std::clamp(k, 0.0f, 1.0f);
        }
    std::vector<unsigned char> out(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float c = src[y * pitch + x];
            // An empty pixel cannot raise anything in the output, so its whole neighbourhood is
            // skipped.
            if (c == 0) continue;
            for (int dy = -r; dy <= r; ++dy) {
                unsigned char* row = &out[static_cast<size_t>((y + r + dy) * W)];
                const float* wr = &weight[static_cast<size_t>((dy + r) * (2 * r + 1))];
                for (int dx = -r; dx <= r; ++dx) {
                    const float v = c * wr[dx + r];
                    unsigned char& o = row[x + r + dx];
                    // Takes the maximum and not the sum, so overlapping reaches do not thicken the
                    // shape. The product is at most 255, so adding 0.5 to round still fits a byte.
                    if (v > o) o = static_cast<unsigned char>(v + 0.5f);
                }
            }
        }
    return out;
}

}  // namespace

// --- pages -------------------------------------------------------------------

FontAtlasPage::FontAtlasPage(int size)
    : _size(size), _pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0) {
    setCacheKey("FontAtlas");
}

FontAtlasPage::~FontAtlasPage() {
    // An id of a context that is gone may name another texture by now.
    if (_uploaded && _generation != GL::getContextGeneration()) _name = 0;
}

// Packs bitmaps left to right in rows, each row as high as its tallest entry, and opens a new row
// when the width runs out. Space is not given back, so a rectangle handed out stays valid for the
// page's life.
bool FontAtlasPage::allocate(int w, int h, int* x, int* y) {
    // Too large even for an empty page; the pen has not moved yet.
    if (w + kPadding > _size || h + kPadding > _size) return false;
    if (_penX + w + kPadding > _size) {
        _penX = 0;
        _penY += _rowHeight;
        _rowHeight = 0;
    }
    // The pen stays at the start of the row just opened, from which a lower bitmap may still fit
    // later.
    if (_penY + h + kPadding > _size) return false;
    *x = _penX + 1;
    *y = _penY + 1;
    // The bitmap sits one pixel inside its cell, which leaves one empty pixel on each side. A 20 x
    // 30 glyph in an empty page lands at (1, 1), uses a 22 x 32 cell and moves the pen to 22.
    _penX += w + kPadding;
    _rowHeight = std::max(_rowHeight, h + kPadding);
    return true;
}

// Copies coverage into a rectangle that allocate returned; the caller keeps it inside the page.
// `pitch` is the distance in bytes between source rows and may be larger than `w`.
void FontAtlasPage::put(int x, int y, int w, int h, const unsigned char* coverage, int pitch) {
    for (int row = 0; row < h; ++row) {
        unsigned char* dst =
            &_pixels[(static_cast<size_t>(y + row) * static_cast<size_t>(_size) + static_cast<size_t>(x)) * 4];
        const unsigned char* src = coverage + row * pitch;
        for (int col = 0; col < w; ++col) {
            const unsigned char a = src[col];
            dst[col * 4] = dst[col * 4 + 1] = dst[col * 4 + 2] = dst[col * 4 + 3] = a;
        }
    }
    // The pixels change in memory only; the texture follows at the next commit.
    _dirty = true;
}

// Uploads the whole page from the copy kept in memory. That copy is what allows a page to be
// rebuilt after a context change without rendering its glyphs again.
void FontAtlasPage::commit() {
    const unsigned int generation = GL::getContextGeneration();
    if (_uploaded && generation != _generation) {
        _name = 0;  // that context took its textures along
        _dirty = true;
    }
    if (!_dirty) return;
    const Size size(static_cast<float>(_size), static_cast<float>(_size));
    // The flag is cleared only on success, so a failed upload is tried again at the next commit.
    if (upload(_pixels.data(), _pixels.size(), PixelFormat::RGBA8888, _size, _size, size, true)) {
        _dirty = false;
        _uploaded = true;
    }
}

// --- atlas -------------------------------------------------------------------

struct FontAtlas::Face {
    // FreeType reads a memory face from these bytes without copying them, so they must outlive
    // `face`. The destructor closes the face in its body, before this member is released.
    std::shared_ptr<Data> data;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    // False, with the reason in `error`, when the file is not a scalable Unicode font.
    bool open(const std::string& fullPath, int faceIndex, float size, std::string* error) {
        FT_Library library = freeType();
        if (!library) {
            *error = "FreeType is not available";
            return false;
        }
        data = fontData(fullPath);
        if (!data) {
            *error = "cannot read the font file " + fullPath;
            return false;
        }
        if (FT_New_Memory_Face(library, data->getBytes(), static_cast<FT_Long>(data->getSize()), faceIndex, &face) !=
            0) {
            // Keeps the destructor from closing a face that was not opened.
            face = nullptr;
            *error = fullPath + " is not a font FreeType can read";
            return false;
        }
        // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel: size 24 is passed
        // as 1536 and gives 24 pixels per em. When a check here fails the face is already open,
        // and the destructor closes it.
        if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72) != 0) {
            *error = fullPath + " has no scalable Unicode face";
            return false;
        }
        return true;
    }
};

namespace {
// The installed font fontconfig finds for one character.
bool fontForCharacter(char32_t codePoint, std::string* path, int* index) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The pattern keeps its own reference to the set, so this one can be dropped now.
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    // FcFontMatch returns the nearest font even if it lacks the character, so the match's
    // character set is checked before it is accepted.
    bool ok = FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, codePoint) &&
              FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
    // The file string belongs to `found`, so it is copied before that pattern is destroyed.
    if (ok) {
        *path = reinterpret_cast<const char*>(file);
        *index = 0;
        FcPatternGetInteger(found, FC_INDEX, 0, index);
    }
    FcPatternDestroy(found);
    return ok;
}
}  // namespace

// Faces are stored by file and index, so characters that resolve to the same font share one open
// face. The atlas owns the result; callers must not free it.
FontAtlas::Face* FontAtlas::fallbackFor(char32_t codePoint) {
    std::string path;
    int index = 0;
    if (!fontForCharacter(codePoint, &path, &index)) return nullptr;
    const std::string key = path + "#" + std::to_string(index);
    auto it = _fallbacks.find(key);
    // A stored null counts as found here, so a font that failed to open is not opened again for
    // the next character.
    if (it == _fallbacks.end()) {
        auto face = std::make_unique<Face>();
        std::string error;
        if (!face->open(path, index, _size, &error)) face.reset();  // remembered as unusable
        it = _fallbacks.emplace(key, std::move(face)).first;
    }
    return it->second.get();
}

FontAtlas* FontAtlas::create(const std::string& fullPath, int faceIndex, float size, int border, bool softBorder,
                             bool fallbackFaces, std::string* error) {
    auto face = std::make_unique<Face>();
    // The reason is written straight into `error`, so callers must pass a valid string.
    if (!face->open(fullPath, faceIndex, size, error)) return nullptr;
    auto* atlas = new FontAtlas();
    atlas->_path = fullPath;
    atlas->_size = size;
    atlas->_border = border;
    atlas->_softBorder = softBorder;
    atlas->_fallbackFaces = fallbackFaces;
    // FreeType gives these in 1/64 pixels. They are rounded up to whole pixels: a height of 1530
    // is 23.9 and becomes 24.
    const FT_Size_Metrics& m = face->face->size->metrics;
    atlas->_lineHeight = std::ceil(static_cast<float>(m.height) / 64.0f);
    atlas->_ascender = std::ceil(static_cast<float>(m.ascender) / 64.0f);
    atlas->_hasKerning = FT_HAS_KERNING(face->face);
    atlas->_face = std::move(face);
    // The caller gets no reference of its own; one that keeps the atlas has to retain it, as the
    // cache does.
    atlas->autorelease();
    return atlas;
}

FontAtlas::~FontAtlas() {
    for (FontAtlasPage* p : _pages) p->release();
}

// Finds room for a bitmap in the oldest page that has it, or in a new page, and copies it there.
// On success it fills the page and texel fields and leaves the offsets to the caller; on failure
// `out` stays invalid.
bool FontAtlas::place(int w, int h, const unsigned char* coverage, int pitch, FontGlyphRect* out) {
    int x = 0, y = 0;
    size_t page = 0;
    bool found = false;
    for (; page < _pages.size() && !found; ++page) found = _pages[page]->allocate(w, h, &x, &y);
    if (found) {
        // The loop steps `page` once more after the successful try: room found in page 0 ends with
        // 1, so it is taken back.
        --page;
    } else {
        // A 30 x 30 bitmap gets the usual 512 page, while one 600 wide needs 602 with its padding
        // and gets 1024. The largest side that still fits is 4094.
        const int side = std::max(kPageSize, nextPowerOfTwo(std::max(w, h) + kPadding));
        if (side > kMaxPageSize) {
            if (!_warnedTooLarge) log("FontAtlas: glyphs of %s at %g px are too large to draw", _path.c_str(), _size);
            _warnedTooLarge = true;
            return false;
        }
        auto* p = new FontAtlasPage(side);
        // The list takes over the new page's first reference, which the atlas destructor releases.
        _pages.push_back(p);
        page = _pages.size() - 1;
        if (!p->allocate(w, h, &x, &y)) return false;
    }
    _pages[page]->put(x, y, w, h, coverage, pitch);
    out->valid = true;
    out->page = static_cast<int>(page);
    out->u = static_cast<float>(x);
    out->v = static_cast<float>(y);
    out->width = static_cast<float>(w);
    out->height = static_cast<float>(h);
    return true;
}

// The glyph of `codePoint` rendered to coverage in its face's slot; null when
// it cannot be. A character the face lacks shows its missing-glyph shape,
// unless a fallback face has it. Embedded bitmaps (one bit a pixel in some
// CJK fonts) are skipped for the outlines.
static FT_GlyphSlot renderIn(FT_Face face, unsigned int index) {
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    return face->glyph;
}

// The returned slot belongs to the main face or to a fallback face and holds good until that face
// loads another glyph.
FT_GlyphSlot FontAtlas::renderGlyph(char32_t codePoint, unsigned int* glyphIndex) {
    FT_Face face = _face->face;
    *glyphIndex = FT_Get_Char_Index(face, codePoint);
    // Index 0 means the face lacks the character. ASCII is not sent to fontconfig, so a font
    // without some of it shows its missing-glyph shape.
    if (*glyphIndex == 0 && _fallbackFaces && codePoint >= 0x80) {
        // From here the index refers to the fallback face, not to the atlas's own. Without a
        // usable fallback, the main face and index 0 stay in place.
        if (Face* other = fallbackFor(codePoint)) {
            face = other->face;
            *glyphIndex = FT_Get_Char_Index(face, codePoint);
        }
    }
    return renderIn(face, *glyphIndex);
}

namespace {
// A slot's bitmap when it holds 8-bit coverage rows, top row first.
bool coverageOf(FT_GlyphSlot slot, int* w, int* h) {
    // A failed render, an empty bitmap such as a space's, and any other pixel format or row order
    // all give false, and the callers then leave the glyph without a rectangle.
    if (!slot) return false;
    const FT_Bitmap& bm = slot->bitmap;
    *w = static_cast<int>(bm.width);
    *h = static_cast<int>(bm.rows);
    return *w > 0 && *h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.pitch >= 0;
}

// Two box passes of radius `r` each way (close to a Gaussian), into a
// bitmap grown by 2r on every side.
std::vector<unsigned char> blur(const unsigned char* src, int w, int h, int pitch, int r, int* outW, int* outH) {
    // Each of the two rounds spreads coverage by `r`, so 2r of padding holds all of it: a 10 x 12
    // glyph with r = 2 becomes 18 x 20.
    const int pad = 2 * r, W = w + 2 * pad, H = h + 2 * pad;
    std::vector<float> a(static_cast<size_t>(W) * static_cast<size_t>(H), 0), b(a.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[static_cast<size_t>((y + pad) * W + x + pad)] = src[y * pitch + x];
    auto pass = [&](std::vector<float>& from, std::vector<float>& to, bool horizontal) {
        const int n = horizontal ? W : H, lines = horizontal ? H : W;
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < n; ++i) {
                float sum = 0;
                for (int k = std::max(0, i - r); k <= std::min(n - 1, i + r); ++k)
                    sum += from[static_cast<size_t>(horizontal ? line * W + k : k * W + line)];
                // Divides by the full window even at the edges, where pixels outside the bitmap
                // count as zero.
                to[static_cast<size_t>(horizontal ? line * W + i : i * W + line)] = sum / static_cast<float>(2 * r + 1);
            }
    };
    // Each round goes from `a` to `b` along the rows and back to `a` along the columns, so the
    // result ends in `a`.
    for (int round = 0; round < 2; ++round) {
        pass(a, b, true);
        pass(b, a, false);
    }
    std::vector<unsigned char> out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<unsigned char>(std::min(255.0f, a[i] + 0.5f));
    *outW = W;
    *outH = H;
    return out;
}
}  // namespace

const FontLetterDefinition& FontAtlas::getLetter(char32_t codePoint) {
    const bool ascii = codePoint < kAscii;
    if (ascii && _asciiLetters[codePoint]) return *_asciiLetters[codePoint];
    auto it = _letters.find(codePoint);
    if (it != _letters.end()) return it->second;
    // The entry is made before rendering, so a space or a failed glyph is remembered too and not
    // rendered again. The returned reference stays valid while the atlas lives.
    FontLetterDefinition& def = _letters[codePoint];
    if (ascii) _asciiLetters[codePoint] = &def;  // the map's values stay where they are
    const FT_GlyphSlot slot = renderGlyph(codePoint, &def.glyphIndex);
    if (!slot) return def;
    // The advance is in 1/64 pixels, so 832 is 13 pixels. It is set before the bitmap check
    // because a space has an advance and nothing to draw.
    def.xAdvance = static_cast<float>(slot->advance.x) / 64.0f;
    int w = 0, h = 0;
    if (!coverageOf(slot, &w, &h)) return def;
    const FT_Bitmap& bm = slot->bitmap;
    if (place(w, h, bm.buffer, bm.pitch, &def.fill)) {
        def.fill.offsetX = static_cast<float>(slot->bitmap_left);
        def.fill.offsetY = static_cast<float>(slot->bitmap_top);
    }
    // Uses the slot's bitmap again, so no other glyph may be rendered between the fill and this
    // step.
    if (_border > 0) {
        int bw = 0, bh = 0;
        std::vector<unsigned char> grown = grow(bm.buffer, w, h, bm.pitch, _border, _softBorder, &bw, &bh);
        if (place(bw, bh, grown.data(), bw, &def.border)) {
            // The grown bitmap starts `_border` pixels further left and higher: with a border of
            // 2, offsets of 1 and 18 become -1 and 20, which keeps it centred on the fill.
            def.border.offsetX = static_cast<float>(slot->bitmap_left - _border);
            def.border.offsetY = static_cast<float>(slot->bitmap_top + _border);
        }
    }
    return def;
}

const FontGlyphRect& FontAtlas::getBlurredShadow(char32_t codePoint, int radius, bool ofBorder) {
    // Without a border, asking for the border's shadow gives the same key as the fill's, so the
    // blur is made and stored once.
    const auto key = std::make_tuple(codePoint, radius, ofBorder && _border > 0);
    auto it = _shadows.find(key);
    if (it != _shadows.end()) return it->second;
    FontGlyphRect& rect = _shadows[key];
    unsigned int index = 0;
    const FT_GlyphSlot slot = renderGlyph(codePoint, &index);
    int w = 0, h = 0;
    if (!coverageOf(slot, &w, &h)) return rect;
    const FT_Bitmap& bm = slot->bitmap;
    int left = slot->bitmap_left, top = slot->bitmap_top;
    std::vector<unsigned char> source(bm.buffer, bm.buffer + static_cast<size_t>(bm.pitch) * static_cast<size_t>(h));
    int pitch = bm.pitch;
    if (std::get<2>(key)) {
        // The sizes go in by value and come back through the pointers, so `w` and `h` describe the
        // grown bitmap afterwards. Its rows are tightly packed, hence the new pitch.
        source = grow(bm.buffer, w, h, bm.pitch, _border, _softBorder, &w, &h);
        pitch = w;
        left -= _border;
        top += _border;
    }
    int bw = 0, bh = 0;
    std::vector<unsigned char> soft = blur(source.data(), w, h, pitch, radius, &bw, &bh);
    if (place(bw, bh, soft.data(), bw, &rect)) {
        // Makes up for the padding blur adds: with radius 3, a left of 1 becomes -5 and a top of
        // 18 becomes 24.
        rect.offsetX = static_cast<float>(left - 2 * radius);
        rect.offsetY = static_cast<float>(top + 2 * radius);
    }
    return rect;
}

int FontAtlas::getKerning(char32_t left, char32_t right) {
    if (!_hasKerning) return 0;
    // FreeType finds both glyphs and searches its pair table at every call,
    // the larger part of laying out a short text again; each pair is asked
    // of it once.
    // Pairs of ASCII letters, the most asked, sit in a table; the others in a map.
    int16_t* cell = nullptr;
    if (left < kAscii && right < kAscii) {
        // 128 x 128 cells of two bytes, 32 KB, made only for an atlas whose face has kerning and
        // is asked for an ASCII pair.
        if (_asciiKernings.empty()) _asciiKernings.assign(kAscii * kAscii, kUnknownKerning);
        cell = &_asciiKernings[left * kAscii + right];
        if (*cell != kUnknownKerning) return *cell;
    }
    const uint64_t key = static_cast<uint64_t>(left) << 32 | right;
    auto it = _kernings.find(key);
    if (it != _kernings.end()) return it->second;
    FT_Vector k{0, 0};
    // Indices come from the atlas's own face, so a character drawn from a fallback face counts as
    // glyph 0 here.
    const FT_UInt a = FT_Get_Char_Index(_face->face, left), b = FT_Get_Char_Index(_face->face, right);
    // Turns 1/64 pixels into whole ones, so -64 is -1. A failed lookup counts as 0 and is
    // remembered like any other answer.
    const int pixels = FT_Get_Kerning(_face->face, a, b, FT_KERNING_DEFAULT, &k) == 0 ? static_cast<int>(k.x >> 6) : 0;
    // A value that does not fit the cell, or equals the marker for an unasked pair, goes to the
    // map. The cell then stays unknown, and later calls fall through to the map entry.
    if (cell && pixels > kUnknownKerning && pixels <= INT16_MAX)
        *cell = static_cast<int16_t>(pixels);
    else
        _kernings.emplace(key, pixels);
    return pixels;
}

void FontAtlas::prepareTextures() {
    // A page that is up to date returns at once, so calling this before each draw costs little.
    for (FontAtlasPage* p : _pages) p->commit();
}

// --- cache -------------------------------------------------------------------

namespace {
// The map holds one reference to each atlas. It is allocated once and not destroyed at exit, so
// static objects can still use it while they are torn down.
std::map<std::string, FontAtlas*>& atlases() {
    static auto* m = new std::map<std::string, FontAtlas*>();
    return *m;
}
}  // namespace

namespace {
// The last answers: labels are mostly made in runs of a few fonts (a label
// is made with the default font before it gets its own), and the same
// question has the same key and so the same atlas. Forgotten by a purge.
struct RecentAtlas {
    std::string fullPath;
    int faceIndex = 0;
    float size = 0;
    int border = 0;
    bool softBorder = false, fallbackFaces = false;
    FontAtlas* atlas = nullptr;
    bool is(const std::string& p, int f, float s, int b, bool soft, bool fallback) const {
        return atlas && size == s && faceIndex == f && border == b && softBorder == soft && fallbackFaces == fallback &&
               fullPath == p;
    }
};
// A small ring in front of the map that saves building the key string. Its pointers are not
// retained; they rely on the map's references, so the two must be emptied together.
struct RecentAtlases {
    RecentAtlas entries[4];
    size_t next = 0;
};
RecentAtlases& recentAtlases() {
    static auto* recent = new RecentAtlases();
    return *recent;
}
}  // namespace

FontAtlas* FontAtlasCache::getFontAtlas(const std::string& fullPath, int faceIndex, float size, int border,
                                        bool softBorder, bool fallbackFaces, std::string* error) {
    RecentAtlases& recent = recentAtlases();
    for (const RecentAtlas& r : recent.entries)
        if (r.is(fullPath, faceIndex, size, border, softBorder, fallbackFaces)) return r.atlas;
    char key[64];
    snprintf(key, sizeof(key), "#%d@%.3f/%d%s%s", faceIndex, static_cast<double>(size), border, softBorder ? "s" : "",
             fallbackFaces ? "+" : "");
    const std::string k = fullPath + key;
    auto it = atlases().find(k);
    FontAtlas* atlas = it != atlases().end() ? it->second : nullptr;
    if (!atlas) {
        atlas = FontAtlas::create(fullPath, faceIndex, size, border, softBorder, fallbackFaces, error);
        // A failure is not cached, so the next request for the same font tries again.
        if (!atlas) return nullptr;
        atlas->retain();
        atlases()[k] = atlas;
    }
    recent.entries[recent.next] = {fullPath, faceIndex, size, border, softBorder, fallbackFaces, atlas};
    // The slot filled longest ago is overwritten next; a hit does not change the order.
    recent.next = (recent.next + 1) % std::size(recent.entries);
    return atlas;
}

void FontAtlasCache::purgeCachedData() {
    // The recent pointers go first, because the releases below may destroy the atlases they point
    // to. An atlas that is still held elsewhere lives on, but the next request makes a new one.
    for (RecentAtlas& r : recentAtlases().entries) r.atlas = nullptr;
    for (auto& e : atlases()) e.second->release();
    atlases().clear();
}

size_t FontAtlasCache::getCachedCount() { return atlases().size(); }

// --- system fonts ------------------------------------------------------------

namespace {
const char* const kFallbackFamily = "DejaVu Sans";
const char* const kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The best installed match of a fontconfig pattern, when that match carries
// `family` (any family when it is empty).
bool match(const std::string& name, const std::string& family, std::string* path, int* index) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    // Fontconfig offers its nearest font for an unknown name too, so the family has to be compared
    // to tell a real match from a substitute.
    bool ok = family.empty();
    FcChar8* value = nullptr;
    // A font may list several family names; they are tried in turn, ignoring case, until one fits
    // or the list ends.
    for (int i = 0; !ok && FcPatternGetString(found, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        ok = FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    // The outputs are written only on success, and the path is copied before `found`, which owns
    // the string, is destroyed.
    if (ok && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &faceIndex);
        *path = reinterpret_cast<const char*>(file);
        *index = faceIndex;
    } else {
        ok = false;
    }
    FcPatternDestroy(found);
    return ok;
}

// The family a fontconfig name asks for ("DejaVu Sans:bold" asks for "DejaVu Sans").
std::string familyOf(const std::string& name) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!p) return name;
    FcChar8* value = nullptr;
    std::string family =
        FcPatternGetString(p, FC_FAMILY, 0, &value) == FcResultMatch ? reinterpret_cast<const char*>(value) : name;
    FcPatternDestroy(p);
    return family;
}

bool fallback(std::string* path, int* index) {
    if (match(kFallbackFamily, kFallbackFamily, path, index)) return true;
    // The fixed path serves when fontconfig does not find the family but the file is there.
    if (!platform::isReadableFile(kFallbackFile)) return false;
    *path = kFallbackFile;
    *index = 0;
    return true;
}
}  // namespace

bool resolveSystemFont(const std::string& name, std::string* path, int* faceIndex) {
    struct Answer {
        bool ok;
        std::string path;
        int index;
    };
    // Answers are kept for the life of the process, failures included, so a font installed later
    // is not noticed for a name already asked.
    static auto* answers = new std::map<std::string, Answer>();
    auto it = answers->find(name);
    if (it == answers->end()) {
        Answer a{false, std::string(), 0};
        if (!name.empty()) a.ok = match(name, familyOf(name), &a.path, &a.index);
        if (!a.ok) {
            // The fallback's result is stored under the requested name, so later calls get it
            // without another search or log line.
            a.ok = fallback(&a.path, &a.index);
            if (!name.empty())
                log("Label: system font \"%s\" not found, using %s", name.c_str(),
                    a.ok ? kFallbackFamily : "no font (DejaVu Sans is missing too)");
            else if (!a.ok)
                log("Label: no default system font (DejaVu Sans is missing)");
        }
        it = answers->emplace(name, a).first;
    }
    // On failure the caller's path and index are left as they were.
    if (!it->second.ok) return false;
    *path = it->second.path;
    *faceIndex = it->second.index;
    return true;
}

}  // namespace cocos2d
