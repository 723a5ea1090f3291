#pragma once
// Picture decoding through the system's image libraries (libpng, libjpeg,
// libwebp, libtiff): files and buffers into RGBA or RGB pixels.
#include <cstdint>
#include <string>

#include "base/CCRef.h"
#include "platform/CCPlatformTypes.h"
#include "renderer/CCPixelFormat.h"

namespace cocos2d {

// Decoded pixels of one picture (PNG, JPEG, WebP, TIFF, or raw RGBA).
// Decoded images are RGBA8888 or RGB888: grey, palette and 16-bit pictures are
// expanded, and pictures with alpha are premultiplied at decode. Pictures over
// 16384 pixels a side or 2^26 pixels in all are refused from their header,
// before any pixel memory is taken; every failure is logged. An Image may be
// made, decoded and freed on a loader thread; it touches no other engine
// object on the way.
class Image : public Ref {
public:
    enum class Format { JPG, PNG, TIFF, WEBP, PVR, ETC, S3TC, ATITC, TGA, RAW_DATA, UNKNOWN };

    // The most pixels a decoded picture may have.
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

    Image();
    ~Image() override;

    // Decodes a file found through the file utilities' search (main thread).
    bool initWithImageFile(const std::string& path);
    // Decodes the file at a full path; safe on any thread.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes encoded bytes; the format is told by the bytes, not a name.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Takes raw RGBA8888 pixels (bitsPerComponent 8), copied.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasAlpha() const { return _renderFormat == PixelFormat::RGBA8888; }
    int getBitPerPixel() const { return _renderFormat == PixelFormat::RGB888 ? 24 : 32; }
    const std::string& getFilePath() const { return _filePath; }

    // Writes a PNG (alpha kept unless isToRGB) or, for a ".jpg"/".jpeg" name, a JPEG.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

protected:
    unsigned char* _data = nullptr;  // malloc'ed, freed by the destructor
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;

private:
    // Decodes `data` into this image, keeping the old pixels on failure;
    // `source` names the bytes in log lines.
    bool decodeBytes(const unsigned char* data, size_t size, const char* source);
};

}  // namespace cocos2d
