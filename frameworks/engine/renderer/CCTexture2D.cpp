/*
 * Creates and replaces GL textures from decoded images or raw pixels and tracks their size, format
 * and id. Both initWithImage and initWithData end in upload, which hands the pixels to the GL
 * layer; initWithImage first checks the image and converts it when the wanted format differs. Each
 * id is stored with the context generation it was made in, and getName answers 0 once that
 * generation has passed. Upload and release both go through getName, so neither touches an id from
 * an earlier context.
 */
#include "renderer/CCTexture2D.h"

#include <cstdio>
#include <vector>

#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "platform/CCImage.h"
#include "renderer/CCGL.h"

namespace cocos2d {

namespace {
// Shared by all textures; a change affects later one-argument initWithImage calls, not textures
// already uploaded.
PixelFormat s_defaultAlphaPixelFormat = PixelFormat::RGBA8888;

// Converts one 8-bit RGBA or RGB picture into `to`; false when `to` is not a
// format we convert into.
[[maybe_unused]] bool convertPixels(const unsigned char* src, size_t pixels, bool srcHasAlpha, PixelFormat to,
                   std::vector<unsigned char>* out) {
    const size_t step = srcHasAlpha ? 4 : 3;
    auto px = [&](size_t i, int c) -> unsigned int {
        // RGB sources count as fully opaque, so converting one to A8 gives 255 everywhere.
        if (c == 3 && !srcHasAlpha) return 255;
        return src[i * step + static_cast<size_t>(c)];
    };
    auto luminance = [&](size_t i) -> unsigned char {
        // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (255 * 299 +
        // 500) / 1000 = 76, and white stays 255.
        return static_cast<unsigned char>((px(i, 0) * 299 + px(i, 1) * 587 + px(i, 2) * 114 + 500) / 1000);
    };
    auto put16 = [&](size_t i, unsigned int v) {
        (*out)[i * 2] = static_cast<unsigned char>(v & 0xFF);  // GL reads native-endian shorts
        (*out)[i * 2 + 1] = static_cast<unsigned char>(v >> 8);
    };
    switch (to) {
    case PixelFormat::RGBA8888:
        out->resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 4; ++c) (*out)[i * 4 + static_cast<size_t>(c)] = static_cast<unsigned char>(px(i, c));
        return true;
    case PixelFormat::RGB888:
        out->resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) (*out)[i * 3 + static_cast<size_t>(c)] = static_cast<unsigned char>(px(i, c));
        return true;
    case PixelFormat::A8:
        out->resize(pixels);
        for (size_t i = 0; i < pixels; ++i) (*out)[i] = static_cast<unsigned char>(px(i, 3));
        return true;
    case PixelFormat::I8:
        out->resize(pixels);
        for (size_t i = 0; i < pixels; ++i) (*out)[i] = luminance(i);
        return true;
    case PixelFormat::AI88:
        out->resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i) {
            (*out)[i * 2] = luminance(i);
            (*out)[i * 2 + 1] = static_cast<unsigned char>(px(i, 3));
        }
        return true;
    // Low bits are dropped, not rounded: (255, 128, 0) packs as 31, 32, 0, which is 0xFC00, stored
    // as bytes 00 FC.
    case PixelFormat::RGB565:
        out->resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
            put16(i, ((px(i, 0) >> 3) << 11) | ((px(i, 1) >> 2) << 5) | (px(i, 2) >> 3));
        return true;
    // Four bits per channel with red on top: (255, 128, 0, 255) becomes 0xF80F.
    case PixelFormat::RGBA4444:
        out->resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
            put16(i, ((px(i, 0) >> 4) << 12) | ((px(i, 1) >> 4) << 8) | ((px(i, 2) >> 4) << 4) | (px(i, 3) >> 4));
        return true;
    // Alpha keeps its top bit only, so 127 becomes transparent and 128 opaque.
    case PixelFormat::RGB5A1:
        out->resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
            put16(i, ((px(i, 0) >> 3) << 11) | ((px(i, 1) >> 3) << 6) | ((px(i, 2) >> 3) << 1) | (px(i, 3) >> 7));
        return true;
    // The output is left untouched here, so the caller can try again with another format.
    default:
        return false;
    }
}
}  // namespace

Texture2D::Texture2D() : lastUseTime(0.0) {}

Texture2D::~Texture2D() { releaseGLTexture(); }

// Prints the stored id, even when getName would already answer 0 for it.
std::string Texture2D::getDescription() const {
    char text[96];
    snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %d x %d>", _name, _pixelsWide,
             _pixelsHigh);
    return text;
}

void Texture2D::release() {
    // Stamped before Ref::release, which may delete this object; no member may be touched after
    // that call.
    lastUseTime = gameClock;
    if (getReferenceCount() == 0) {
        log("Texture2D reference count should greater than 0");
        return;
    }
    Ref::release();
}

void Texture2D::releaseFromScript() {
    // Gives up a reference only when takeScriptRetain agrees, so a refused script call leaves the
    // count alone.
    if (takeScriptRetain("release")) release();
}

// Compressed formats give their average bits per pixel. AUTO, NONE and unlisted values give 0.
unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::BGRA8888: return 32;
    case PixelFormat::RGB888: return 24;
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88: return 16;
    case PixelFormat::A8:
    case PixelFormat::I8: return 8;
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::ETC:
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::ATC_RGB: return 4;
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A: return 2;
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA: return 8;
    default: return 0;
    }
}

// Multiplies in 64 bits before dividing: 16384x16384 at 32 bits is 2^33 bits, too large for 32-bit
// arithmetic, though the resulting 2^30 bytes fit. Dividing last also keeps formats below 8 bits
// from rounding to 0. After releaseGLTexture the dimensions are 0, and so is the size.
uint32_t Texture2D::getByteSize() const {
    return static_cast<uint32_t>(static_cast<uint64_t>(_pixelsWide) * static_cast<uint64_t>(_pixelsHigh) *
                                 getBitsPerPixelForFormat() / 8);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }
PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

// Uploads an image as `format`, where AUTO means the image's own layout. With the initial default
// of RGBA8888, an RGB888 image is therefore expanded with alpha 255. A false return leaves the
// texture's fields as they were.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image || !image->getData() || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("Texture2D::initWithImage image is null or empty");
        return false;
    }
    const PixelFormat source = image->getRenderFormat();
    if (source != PixelFormat::RGBA8888 && source != PixelFormat::RGB888) {
        log("Texture2D::initWithImage unsupported image format %d", static_cast<int>(source));
        return false;
    }
    const bool hasAlpha = source == PixelFormat::RGBA8888;
    const size_t pixels = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    // The conversion reads every pixel without further checks, so short data must stop here: a 2x2
    // RGBA image needs 16 bytes.
    if (static_cast<size_t>(image->getDataLen()) < pixels * (hasAlpha ? 4 : 3)) {
        log("Texture2D::initWithImage image data shorter than %dx%d", image->getWidth(), image->getHeight());
        return false;
    }
    if (format == PixelFormat::AUTO) format = source;
    const Size size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    // Conversion copies colours without multiplying or dividing by alpha, so the source's flag
    // still holds for the result. An image without alpha never sets it.
    const bool premultiplied = hasAlpha && image->hasPremultipliedAlpha();
    if (format == source)
        return upload(image->getData(), static_cast<size_t>(image->getDataLen()), format, image->getWidth(),
                      image->getHeight(), size, premultiplied);
    std::vector<unsigned char> converted;
    if (!convertPixels(image->getData(), pixels, hasAlpha, format, &converted)) {
        log("Texture2D::initWithImage cannot convert to pixel format %d, using RGBA8888", static_cast<int>(format));
        format = PixelFormat::RGBA8888;
        // Cannot fail: RGBA8888 is a format convertPixels handles.
        convertPixels(image->getData(), pixels, hasAlpha, format, &converted);
    }
    return upload(converted.data(), converted.size(), format, image->getWidth(), image->getHeight(), size,
                  premultiplied);
}

// Takes pixels already in `pixelFormat`, with no conversion, and marks them as not premultiplied.
// The content size is the caller's and may differ from the pixel dimensions.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize) {
    if (!data || dataLen <= 0) {
        log("Texture2D::initWithData no pixels");
        return false;
    }
    return upload(data, static_cast<size_t>(dataLen), pixelFormat, pixelsWide, pixelsHigh, contentSize, false);
}

// Callers see 0, meaning no texture, once the context generation has moved on.
uint32_t Texture2D::getName() const { return _generation == GL::getContextGeneration() ? _name : 0; }

bool Texture2D::upload(const void* data, size_t dataLen, PixelFormat format, int width, int height,
                       const Size& contentSize, bool premultiplied) {
    // Pixels of a context that has gone are not ours to re-specify.
    uint32_t name = GL::uploadTexture(getName(), width, height, format, data, dataLen);
    // Fields change only after a successful upload, so a failed one keeps the old description.
    if (!name) return false;
    _name = name;
    // Must be stored together with the id, or getName would hide the new texture.
    _generation = GL::getContextGeneration();
    _pixelFormat = format;
    _pixelsWide = width;
    _pixelsHigh = height;
    _contentSize = contentSize;
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

// Can be called repeatedly: with the id at 0 there is nothing left to delete. The object may be
// filled again by a later init.
void Texture2D::releaseGLTexture() {
    // A context that has gone took its textures along; the id may name
    // another texture by now.
    if (const uint32_t name = getName()) GL::deleteTexture(name);
    _name = 0;
    _pixelsWide = _pixelsHigh = 0;
    _contentSize = Size::ZERO;
    _pixelFormat = PixelFormat::NONE;
}

}  // namespace cocos2d
