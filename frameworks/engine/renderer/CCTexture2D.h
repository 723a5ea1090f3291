#pragma once
#include <cstdint>
#include <string>

#include "base/CCRef.h"
#include "base/ccTypes.h"
#include "platform/CCPlatformTypes.h"
#include "renderer/CCPixelFormat.h"

namespace cocos2d {

class Image;

// Pixels on the GPU (or, without a window, a recorded texture object) with the
// sizes the sprites and the texture cache read. Textures are made, released
// and freed on the main thread only.
class Texture2D : public Ref {
public:
    using PixelFormat = cocos2d::PixelFormat;

    Texture2D();
    ~Texture2D() override;
    virtual std::string getDescription() const;
    // Stamps the game clock as the last use, then releases. Releases through a
    // plain Ref pointer (the autorelease pool) do not stamp.
    virtual void release();
    // A script's release goes through the stamping release above.
    void releaseFromScript() override;
    double getLastUseTime() const { return lastUseTime; }

    // Uploads the image's pixels: in the default alpha pixel format, or in
    // `format`. RGBA8888 and RGB888 pictures convert to RGBA8888, RGB888, A8,
    // I8, AI88, RGB565, RGBA4444 and RGB5A1. Re-initialising keeps the object,
    // its id and its reference count and frees the old pixels.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    // Uploads `dataLen` bytes of tightly packed pixels in `pixelFormat`.
    // The pixels are taken as not premultiplied.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Frees the pixels; the texture then has no id and size 0.
    void releaseGLTexture();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    // Size in points; points are pixels here.
    const Size& getContentSize() const { return _contentSize; }
    Size getContentSizeInPixels() const { return _contentSize; }
    unsigned int getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);
    // Width x height x bits per pixel / 8.
    uint32_t getByteSize() const;
    // The GL layer's id of the pixels; 0 before initialisation and once the
    // GL context the pixels were made in has gone (the id may name another
    // texture of a later context).
    uint32_t getName() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Texture coordinates span the whole texture.
    float getMaxS() const { return 1.0f; }
    float getMaxT() const { return 1.0f; }

    // The key the texture cache holds it under, shown in the draw record.
    const std::string& getCacheKey() const { return _cacheKey; }
    void setCacheKey(const std::string& key) { _cacheKey = key; }

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

protected:
    bool upload(const void* data, size_t dataLen, PixelFormat format, int width, int height,
                const Size& contentSize, bool premultiplied);

    uint32_t _name = 0;
    unsigned int _generation = 0;  // the GL layer's context generation of _name
    PixelFormat _pixelFormat = PixelFormat::NONE;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    std::string _cacheKey;
    // Game-clock seconds of the last release made through a texture pointer.
    double lastUseTime;
};

}  // namespace cocos2d
