#pragma once
// Small encoded pictures for the image tests and the decoder's fuzz corpus,
// written with the same libraries' encoders so every sample is known.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagefixtures {

using Bytes = std::string;

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // Rows in the file's own layout (packed below 8 bits, big-endian at 16).
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS for palette pictures
    bool colorKey = false;              // tRNS for RGB pictures
    png_color_16 key{};
};

inline void appendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
    if (spec.colorKey) {
        png_color_16 key = spec.key;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    for (const auto& row : spec.rows) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 8-bit RGB (components 3) or grey (1) pixels.
inline Bytes encodeJpeg(const std::vector<uint8_t>& pixels, int width, int height, int components, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

enum class WebpKind { Lossless, Lossy };

// RGBA (components 4) or RGB (3) pixels.
inline Bytes encodeWebp(const std::vector<uint8_t>& pixels, int width, int height, int components, WebpKind kind) {
    uint8_t* out = nullptr;
    size_t size = 0;
    const int stride = width * components;
    if (kind == WebpKind::Lossless)
        size = components == 4 ? WebPEncodeLosslessRGBA(pixels.data(), width, height, stride, &out)
                               : WebPEncodeLosslessRGB(pixels.data(), width, height, stride, &out);
    else
        size = components == 4 ? WebPEncodeRGBA(pixels.data(), width, height, stride, 90, &out)
                               : WebPEncodeRGB(pixels.data(), width, height, stride, 90, &out);
    if (size == 0) throw std::runtime_error("WebP encoding failed");
    Bytes bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 8-bit RGBA with unassociated alpha (components 4) or RGB (3).
inline Bytes encodeTiff(const std::vector<uint8_t>& pixels, int width, int height, int components,
                        const std::string& scratch) {
    TIFF* tif = TIFFOpen(scratch.c_str(), "w");
    if (!tif) throw std::runtime_error("can not write " + scratch);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, components);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (components == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(pixels.data()) + size_t(y) * width * components, y, 0);
    TIFFClose(tif);
    Bytes out = readFile(scratch);
    unlink(scratch.c_str());
    return out;
}

// CRC-32 of PNG chunks, for headers written by hand.
inline uint32_t crc32(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void putBig32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void appendChunk(Bytes& out, const char* type, const Bytes& body) {
    putBig32(out, static_cast<uint32_t>(body.size()));
    Bytes typed = Bytes(type, 4) + body;
    out += typed;
    putBig32(out, crc32(typed));
}

// A PNG that claims width x height RGBA pixels but carries one byte of
// image data: what a forged or truncated header looks like.
inline Bytes pngHeaderOnly(uint32_t width, uint32_t height) {
    Bytes out("\x89PNG\r\n\x1a\n", 8);
    Bytes ihdr;
    putBig32(ihdr, width);
    putBig32(ihdr, height);
    ihdr += Bytes("\x08\x06\x00\x00\x00", 5);
    appendChunk(out, "IHDR", ihdr);
    appendChunk(out, "IDAT", Bytes("\x78\x9c", 2));
    appendChunk(out, "IEND", "");
    return out;
}

// Rewrites the frame size in a baseline JPEG's SOF0 marker.
inline Bytes withJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    throw std::runtime_error("no SOF0 marker");
}

// Rewrites the picture size in the first directory of a little-endian TIFF.
inline Bytes withTiffSize(Bytes tiff, uint16_t width, uint16_t height) {
    auto at16 = [&](size_t i) { return uint16_t(uint8_t(tiff[i]) | uint8_t(tiff[i + 1]) << 8); };
    auto put16 = [&](size_t i, uint16_t v) {
        tiff[i] = static_cast<char>(v & 0xFF);
        tiff[i + 1] = static_cast<char>(v >> 8);
        tiff[i + 2] = tiff[i + 3] = 0;
    };
    const size_t ifd = at16(4) | size_t(at16(6)) << 16;
    const unsigned entries = at16(ifd);
    for (unsigned e = 0; e < entries; ++e) {
        const size_t entry = ifd + 2 + e * 12;
        const uint16_t tag = at16(entry);
        if (tag == TIFFTAG_IMAGEWIDTH) put16(entry + 8, width);
        if (tag == TIFFTAG_IMAGELENGTH) put16(entry + 8, height);
    }
    return tiff;
}

}  // namespace imagefixtures
