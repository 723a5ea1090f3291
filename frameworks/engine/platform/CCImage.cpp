/*
 * Turns PNG, JPEG, WebP and TIFF bytes, or raw RGBA samples, into one malloc'ed pixel block held
 * by an Image, and writes such a block back out as PNG or JPEG. File and memory loads meet in
 * decodeBytes, which runs decode; that picks a decoder by signature and lets it fill a local
 * Picture. The Image takes over the Picture's buffer only after success, so a failed load leaves
 * the earlier pixels and fields as they were. Decoders that find alpha deliver premultiplied
 * colours, and saveToFile divides them out again when it keeps alpha.
 */
#include "platform/CCImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// jpeglib.h needs stdio first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <strings.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "base/ccLog.h"
#include "platform/CCFileUtils.h"

// Everything here may run on several loader threads at once: each decode owns
// its library state, errors travel through per-call contexts, and nothing is
// global except constant tables.

namespace cocos2d {

namespace {

// Size limit, checked from the header before any pixel memory is taken: at
// most 16384 pixels a side (the largest texture a GL driver is expected to
// take) and at most 2^26 pixels in all (8192 x 8192, 256 MiB as RGBA8888), so
// a forged header cannot make a loader thread claim gigabytes.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = Image::kMaxPixels;

// What a decoder hands back. `data` is malloc'ed; 3 or 4 bytes a pixel, rows
// top to bottom without padding.
struct Picture {
    // Owned by whoever holds the Picture. There is no destructor, so a Picture going out of scope
    // frees nothing: the buffer has to go through reset() or be handed on.
    unsigned char* data = nullptr;
    // Bytes in use, which can be less than the bytes allocated: a TIFF without alpha is unpacked
    // in a 4-byte buffer and then counted at 3 bytes a pixel.
    size_t length = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool premultiplied = false;
    Image::Format format = Image::Format::UNKNOWN;

    // Works on an empty Picture too, since free accepts null, and sets the format back to UNKNOWN
    // along with the rest.
    void reset() {
        free(data);
        *this = Picture();
    }
};

// The sides are tested before the product, so the multiplication sees at most 16384 x 16384 = 2^28
// and can't wrap. 16384 x 4096 is exactly 2^26 and passes; 16384 x 4097 is refused although both
// sides are in range.
bool withinLimit(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Logs and refuses a picture whose header asks for too much (or for nothing).
bool checkSize(const char* kind, const char* source, uint64_t width, uint64_t height) {
    if (withinLimit(width, height)) return true;
    log("Image: %s %s is %llu x %llu pixels, outside the limit of %u x %u and %llu pixels", kind, source,
        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), kMaxSide, kMaxSide,
        static_cast<unsigned long long>(kMaxPixels));
    return false;
}

// Straight to premultiplied alpha, rounded to nearest: a 50 % red (255, 0, 0,
// 128) becomes (128, 0, 0, 128).
void premultiply(unsigned char* rgba, size_t pixels) {
    // Adding 127 before the division gives the rounding: 200 at alpha 100 is (20000 + 127) / 255 =
    // 78. At alpha 0 every colour becomes 127 / 255 = 0. Running this twice over the same pixels
    // would darken them, so each decoder calls it once, after its last row is in.
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        // Opaque pixels would come out unchanged, so they are skipped.
        if (a == 255) continue;
        rgba[0] = static_cast<unsigned char>((rgba[0] * a + 127) / 255);
        rgba[1] = static_cast<unsigned char>((rgba[1] * a + 127) / 255);
        rgba[2] = static_cast<unsigned char>((rgba[2] * a + 127) / 255);
    }
}

// Expects a size that has passed checkSize and a Picture without a buffer, because an old pointer
// would be overwritten, not freed. The memory is not cleared; the decoder has to fill every row.
bool allocatePixels(Picture& pic, const char* source, uint32_t width, uint32_t height, bool alpha) {
    pic.width = static_cast<int>(width);
    pic.height = static_cast<int>(height);
    pic.alpha = alpha;
    pic.length = size_t(width) * height * (alpha ? 4 : 3);
    pic.data = static_cast<unsigned char*>(malloc(pic.length));
    if (!pic.data) {
        log("Image: out of memory for %u x %u pixels of %s", width, height, source);
        // Width, height and alpha stay set here; the reset in decode clears them.
        pic.length = 0;
        return false;
    }
    return true;
}

// Goes by the leading bytes alone, so a wrong file extension does no harm. Each length test stands
// before its memcmp to keep short input from being read past its end.
Image::Format detectFormat(const unsigned char* d, size_t n) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && memcmp(d, kPng, 8) == 0) return Image::Format::PNG;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Image::Format::JPG;
    // Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file and is left out of
    // the comparison.
    if (n >= 12 && memcmp(d, "RIFF", 4) == 0 && memcmp(d + 8, "WEBP", 4) == 0) return Image::Format::WEBP;
    // The two TIFF marks are little-endian and big-endian. Both contain a zero byte, hence memcmp
    // and not a string compare.
    if (n >= 4 && (memcmp(d, "II*\0", 4) == 0 || memcmp(d, "MM\0*", 4) == 0)) return Image::Format::TIFF;
    return Image::Format::UNKNOWN;
}

// ---- PNG -------------------------------------------------------------------

struct PngContext {
    // Borrowed from the caller and read in place. The same context serves libpng as error pointer
    // and as read pointer.
    const unsigned char* data;
    size_t size;
    size_t offset;
    const char* source;
    // Armed by the setjmp in decodePngInto; pngError must not run while that frame is gone.
    jmp_buf jump;
    char message[160];
};

void pngError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    // Copied before the jump because libpng may have built the text in a stack frame that longjmp
    // discards. Longer messages are cut to 159 characters.
    snprintf(ctx->message, sizeof ctx->message, "%s", message);
    // libpng requires that an error handler never returns.
    longjmp(ctx->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {
    // Warnings (an unknown sRGB profile and the like) leave a usable picture.
}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // offset never exceeds size, so the subtraction can't wrap, whereas offset + length could.
    // png_error does not come back, so the memcpy below only runs with enough bytes left.
    if (length > ctx->size - ctx->offset) png_error(png, "file is truncated");
    memcpy(out, ctx->data + ctx->offset, length);
    ctx->offset += length;
}

// Decodes into `pic`; the caller frees `pic` on failure. All state that must
// survive a longjmp lives in `ctx`, `pic` and `rows`, outside this frame.
bool decodePngInto(PngContext& ctx, Picture& pic, png_bytep*& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every png_error below lands here with a nonzero result. png and info were set before this
    // point and don't change until they are destroyed, so their values are still valid after the
    // jump. Only libpng's structures are released here; the pixels and the row table belong to the
    // callers.
    if (setjmp(ctx.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        log("Image: PNG decoding failed for %s: %s", ctx.source, ctx.message);
        return false;
    }
    png_set_read_fn(png, &ctx, pngRead);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // A plain return, not png_error, because checkSize has already logged the reason.
    if (!checkSize("PNG", ctx.source, width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // Every layout becomes 8-bit RGB or RGBA: palettes and tRNS expand,
    // sub-byte grey widens, 16-bit samples scale down, grey turns into RGB.
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Has to be requested before the info update below, so that png_read_image runs all passes of
    // an interlaced file over the same rows.
    png_set_interlace_handling(png);
    // Applies the transformations to the info structure. Channels and row bytes read before this
    // call would still describe the file's own layout.
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    // The row pointers are spaced width * channels bytes apart, so libpng must write exactly that
    // much per row: 400 bytes for 100 RGBA pixels. A larger row would run into the next one and,
    // at the bottom, past the buffer.
    if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != size_t(width) * channels)
        png_error(png, "unexpected pixel layout after expansion");
    if (!allocatePixels(pic, ctx.source, width, height, channels == 4)) png_error(png, "out of memory");
    // Stored through the reference parameter so that decodePng can free the table even when a
    // later error jumps out of this function.
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pic.data + size_t(y) * width * channels;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its last row is still refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Frees the row table on success and failure alike, but leaves the pixels of a failed decode to
// decode().
bool decodePng(const unsigned char* data, size_t size, const char* source, Picture& pic) {
    PngContext ctx{data, size, 0, source, {}, {}};
    png_bytep* rows = nullptr;
    bool ok = decodePngInto(ctx, pic, rows);
    free(rows);
    if (ok && pic.alpha) {
        premultiply(pic.data, size_t(pic.width) * pic.height);
        pic.premultiplied = true;
    }
    return ok;
}

// ---- JPEG ------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegErrorExit gets a pointer to it from the library and casts
    // that to the whole JpegError.
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Serves reading and writing. libjpeg expects this handler not to return, so it keeps the
// formatted text and jumps to the setjmp of the running call.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Warnings are ignored except those saying the data ran out: the library
// would fill the rest with grey and report success.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // libjpeg passes -1 for a warning and 0 or more for trace messages.
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) jpegErrorExit(cinfo);
}

// The default would print to stderr; the text goes through log at the setjmp instead.
void jpegOutputMessage(j_common_ptr) {}

bool decodeJpegInto(jpeg_decompress_struct& cinfo, JpegError& err, const unsigned char* data, size_t size,
                    const char* source, Picture& pic) {
    // cinfo and err live in decodeJpeg's frame, not this one, so what the library has written into
    // them is intact after a jump back here.
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.emit_message = jpegEmitMessage;
    err.base.output_message = jpegOutputMessage;
    // Armed before jpeg_create_decompress, which can already fail. Destroying cinfo is fine even
    // then: decodeJpeg zeroed it, and the library skips an object without a memory manager.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        log("Image: JPEG decoding failed for %s: %s", source, err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The library reads straight from this buffer, so it has to stay alive until decompression
    // ends. Running off its end raises JWRN_JPEG_EOF, which jpegEmitMessage turns into a failure.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!checkSize("JPEG", source, cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must sit between the header read, which picks a default, and the start of decompression.
    // Grey and YCbCr files are converted; a colour space the library can't turn into RGB, such as
    // CMYK, ends in the error path.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The buffer and stride below assume 3 bytes a pixel.
    if (cinfo.output_components != 3) ERREXIT(&cinfo, JERR_BAD_IN_COLORSPACE);
    if (!allocatePixels(pic, source, cinfo.output_width, cinfo.output_height, false))
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    const size_t stride = size_t(cinfo.output_width) * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pic.data + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t size, const char* source, Picture& pic) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    memset(&cinfo, 0, sizeof cinfo);
    memset(&err, 0, sizeof err);
    return decodeJpegInto(cinfo, err, data, size, source, pic);
}

// ---- WebP ------------------------------------------------------------------

bool decodeWebp(const unsigned char* data, size_t size, const char* source, Picture& pic) {
    // Parses only the header, so size, alpha and animation are known before pixel memory is taken.
    // libwebp reports errors by return value, so no jump buffer is needed here.
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) {
        log("Image: WebP decoding failed for %s: %s", source,
            status == VP8_STATUS_NOT_ENOUGH_DATA ? "file is truncated" : "bad header");
        return false;
    }
    if (features.has_animation) {
        log("Image: WebP decoding failed for %s: animations are not supported", source);
        return false;
    }
    if (!checkSize("WebP", source, static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)))
        return false;
    if (!allocatePixels(pic, source, features.width, features.height, features.has_alpha != 0)) return false;
    const int stride = features.width * (pic.alpha ? 4 : 3);
    // The decoder is given the buffer's length and returns null on failure. Rows may already be
    // partly written by then; decode() drops them.
    uint8_t* out = pic.alpha ? WebPDecodeRGBAInto(data, size, pic.data, pic.length, stride)
                             : WebPDecodeRGBInto(data, size, pic.data, pic.length, stride);
    if (!out) {
        log("Image: WebP decoding failed for %s: corrupt or truncated data", source);
        return false;
    }
    // libwebp's RGBA output is straight alpha.
    if (pic.alpha) {
        premultiply(pic.data, size_t(pic.width) * pic.height);
        pic.premultiplied = true;
    }
    return true;
}

// ---- TIFF ------------------------------------------------------------------

struct TiffSource {
    // An in-memory file for libtiff's callbacks. It lives in decodeTiff's frame and must outlast
    // the TIFF handle, whose client data and error context both point to it.
    const unsigned char* data;
    size_t size;
    size_t offset;
    const char* source;
    // Set once a reason has been logged, so that one failed decode gives one log line.
    bool reported;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t length) {
    auto* src = static_cast<TiffSource*>(handle);
    // The offset test keeps the subtraction below from wrapping.
    if (length <= 0 || src->offset >= src->size) return 0;
    size_t n = src->size - src->offset;
    // A request past the end is shortened: with 10 bytes left, asking for 16 returns 10, and
    // libtiff sees the short count as a failed read.
    if (static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
    memcpy(out, src->data + src->offset, n);
    src->offset += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* src = static_cast<TiffSource*>(handle);
    uint64_t base = whence == SEEK_CUR ? src->offset : whence == SEEK_END ? src->size : 0;
    // toff_t is unsigned, so a step back arrives as a huge number and wraps to the right place:
    // from 100, a step of -20 gives 80. A step to before the start stays huge and is refused by
    // the next test, while a target equal to the size is allowed.
    uint64_t target = base + offset;
    if (target > src->size) return static_cast<toff_t>(-1);
    src->offset = static_cast<size_t>(target);
    return target;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Zero means no mapping is available, so libtiff goes through tiffRead and tiffSeek.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

// The first error is logged; later ones usually follow from it.
int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* src = static_cast<TiffSource*>(user);
    if (!src->reported) {
        char text[256];
        vsnprintf(text, sizeof text, format, args);
        log("Image: TIFF decoding failed for %s: %s%s%s", src->source, module ? module : "", module ? ": " : "",
            text);
        src->reported = true;
    }
    // Nonzero tells libtiff the message is dealt with and keeps its process-wide handler from
    // running as well.
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// For failures that come back as a return value. It stays silent if tiffError has already logged a
// more exact cause.
void tiffFail(TiffSource& src, const char* why) {
    if (!src.reported) log("Image: TIFF decoding failed for %s: %s", src.source, why);
    src.reported = true;
}

bool decodeTiffFrom(TIFF* tif, TiffSource& src, Picture& pic) {
    // libtiff's RGBA functions write their reason here and expect room for 1024 characters.
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif, why)) {
        tiffFail(src, why);
        return false;
    }
    // A missing tag leaves its zero in place, and checkSize refuses a zero side.
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!checkSize("TIFF", src.source, width, height)) {
        // checkSize has logged already; this silences whatever libtiff might still report.
        src.reported = true;
        return false;
    }
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 1, why)) {
        tiffFail(src, why);
        return false;
    }
    // libtiff delivers premultiplied samples: unassociated alpha is
    // multiplied in on the way, associated alpha already is.
    const bool alpha = img.alpha != 0;
    // Must be set between Begin and Get. libtiff's own default puts the bottom row first.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // Always 4 bytes a pixel, whatever the file holds, because TIFFRGBAImageGet writes 32-bit
    // words.
    bool ok = allocatePixels(pic, src.source, width, height, true);
    if (ok && !TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t*>(pic.data), width, height)) {
        tiffFail(src, "corrupt or truncated data");
        ok = false;
    }
    // Pairs with the successful Begin and so runs for a failed read too.
    TIFFRGBAImageEnd(&img);
    if (!ok) return false;

    // Packed ABGR words to bytes in memory order, dropping alpha when there
    // is none. A file that claims associated alpha may still hold colours
    // above their alpha, which blending would push past white: they are
    // clamped to it.
    const size_t pixels = size_t(width) * height;
    // Unpacks in place. The output moves 3 or 4 bytes a pixel and the input 4, so writing never
    // overtakes reading: without alpha, pixel 5 is read from bytes 20 to 23 and written to 15 to
    // 17.
    const uint32_t* in = reinterpret_cast<const uint32_t*>(pic.data);
    unsigned char* out = pic.data;
    for (size_t i = 0; i < pixels; ++i) {
        // Taken out as a value first, since the writes below can overwrite this very word.
        const uint32_t p = in[i];
        // Without alpha the limit of 255 leaves the colours alone. With alpha 100, a stored colour
        // of 180 is lowered to 100.
        const uint32_t a = alpha ? TIFFGetA(p) : 255;
        *out++ = static_cast<unsigned char>(std::min(TIFFGetR(p), a));
        *out++ = static_cast<unsigned char>(std::min(TIFFGetG(p), a));
        *out++ = static_cast<unsigned char>(std::min(TIFFGetB(p), a));
        if (alpha) *out++ = static_cast<unsigned char>(a);
    }
    // Replaces the true that allocatePixels was given for the 4-byte buffer.
    pic.alpha = alpha;
    pic.premultiplied = alpha;
    if (!alpha) pic.length = pixels * 3;  // the tail of the buffer is unused
    return true;
}

bool decodeTiff(const unsigned char* data, size_t size, const char* source, Picture& pic) {
    TiffSource src{data, size, 0, source, false};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // Handlers are set on this one handle, so several threads can decode TIFFs at once without
    // mixing up their messages.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &src);
    // No single allocation inside libtiff beyond what the largest allowed
    // picture needs, whatever the strip tags claim.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPixels * 4));
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &src, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                  tiffUnmap, options);
    // Only needed for the open call; the handle keeps its own copy of the settings.
    TIFFOpenOptionsFree(options);
    if (!tif) {
        // Logged only if libtiff gave no reason of its own while opening.
        tiffFail(src, "bad header");
        return false;
    }
    bool ok = decodeTiffFrom(tif, src, pic);
    TIFFClose(tif);
    return ok;
}

// ---- dispatch ----------------------------------------------------------------

bool decode(const unsigned char* data, size_t size, const char* source, Picture& pic) {
    // From here on the decoders can count on at least one byte of input.
    if (!data || size == 0) {
        log("Image: no data to decode in %s", source);
        return false;
    }
    pic.format = detectFormat(data, size);
    bool ok = false;
    switch (pic.format) {
        case Image::Format::PNG: ok = decodePng(data, size, source, pic); break;
        case Image::Format::JPG: ok = decodeJpeg(data, size, source, pic); break;
        case Image::Format::WEBP: ok = decodeWebp(data, size, source, pic); break;
        case Image::Format::TIFF: ok = decodeTiff(data, size, source, pic); break;
        default: log("Image: unknown image format in %s", source); break;
    }
    // The single place where a failed decode gives up its pixels. Decoders may return false with a
    // half-filled buffer, and the caller gets an empty Picture.
    if (!ok) pic.reset();
    return ok;
}

std::string memorySource(ssize_t length) { return "memory data of " + std::to_string(length) + " bytes"; }

// ---- saving ------------------------------------------------------------------

struct PngWriteContext {
    jmp_buf jump;
    char message[160];
};

void pngWriteError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    snprintf(ctx->message, sizeof ctx->message, "%s", message);
    longjmp(ctx->jump, 1);
}

// Writes `rows` (8-bit RGB or RGBA, straight alpha) to an open file.
bool writePng(FILE* file, const char* name, int width, int height, bool alpha, unsigned char** rows) {
    PngWriteContext ctx{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngWriteError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Write errors from libpng arrive here. The file stays open and incomplete; saveToFile closes
    // and removes it.
    if (setjmp(ctx.jump)) {
        png_destroy_write_struct(&png, &info);
        log("Image: saving %s failed: %s", name, ctx.message);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeJpegInto(jpeg_compress_struct& cinfo, JpegError& err, FILE* file, const char* name, int width, int height,
                   unsigned char** rows) {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.output_message = jpegOutputMessage;
    // Armed before the compressor is created, with cinfo zeroed by writeJpeg, for the same reason
    // as in decodeJpegInto.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        log("Image: saving %s failed: %s", name, err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that has to be set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, &rows[cinfo.next_scanline], 1);
    // Writes out what is still buffered; without it the file would lack its end.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool writeJpeg(FILE* file, const char* name, int width, int height, unsigned char** rows) {
    jpeg_compress_struct cinfo;
    JpegError err;
    memset(&cinfo, 0, sizeof cinfo);
    memset(&err, 0, sizeof err);
    return writeJpegInto(cinfo, err, file, name, width, height, rows);
}

bool endsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = strlen(suffix);
    // The length test comes first, as the pointer would otherwise start before the string.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

}  // namespace

Image::Image() = default;

Image::~Image() { free(_data); }

bool Image::initWithImageFile(const std::string& path) {
    bool found = false;
    // Resolves the name through FileUtils; the thread-safe variant below takes a path that is
    // already resolved.
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path, &found);
    if (!found) {
        log("Image: can not find image file %s", path.c_str());
        return false;
    }
    return initWithImageFileThreadSafe(fullPath);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    // The file utilities' reads are safe from any thread; nothing else here
    // is shared.
    FileUtils* files = FileUtils::getInstance();
    // Holds the compressed bytes, which the decoders read in place, so it must live until
    // decodeBytes returns. The decoded pixels don't refer to it.
    Data data = files->getDataFromFile(fullpath);
    if (data.isNull()) {
        if (files->isFileExist(fullpath))
            log("Image: image file %s is empty", fullpath.c_str());
        else
            log("Image: can not read image file %s", fullpath.c_str());
        return false;
    }
    if (!decodeBytes(data.getBytes(), static_cast<size_t>(data.getSize()), fullpath.c_str())) return false;
    // Set only after success, so the path keeps matching the pixels when a load fails.
    _filePath = fullpath;
    return true;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    const std::string source = memorySource(dataLen);
    // A zero or negative length becomes 0, which decode refuses with a log line, rather than a
    // huge unsigned size.
    if (!decodeBytes(data, dataLen > 0 ? static_cast<size_t>(dataLen) : 0, source.c_str())) return false;
    _filePath.clear();
    return true;
}

bool Image::decodeBytes(const unsigned char* data, size_t size, const char* source) {
    Picture pic;
    if (!decode(data, size, source, pic)) return false;
    // The old pixels go only now that the new ones are complete. Ownership of pic.data passes to
    // the Image, so pic must not be reset afterwards.
    free(_data);
    _data = pic.data;
    _dataLen = static_cast<ssize_t>(pic.length);
    _width = pic.width;
    _height = pic.height;
    _fileType = pic.format;
    _renderFormat = pic.alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    _hasPremultipliedAlpha = pic.premultiplied;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                            bool preMulti) {
    // Input is always taken as 4 bytes a pixel. The signs are tested before the casts to unsigned,
    // and the limit before the product, which then is at most 2^28 bytes. Surplus data is accepted
    // and ignored: 2 x 2 pixels need 16 bytes, and of 20 the first 16 are used.
    if (!data || bitsPerComponent != 8 || width <= 0 || height <= 0 ||
        !withinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height)) ||
        dataLen < static_cast<ssize_t>(size_t(width) * height * 4)) {
        log("Image: raw data refused: %d x %d, %d bits per component, %zd bytes", width, height, bitsPerComponent,
            dataLen);
        return false;
    }
    const size_t length = size_t(width) * height * 4;
    auto* copy = static_cast<unsigned char*>(malloc(length));
    if (!copy) {
        log("Image: out of memory for %d x %d raw pixels", width, height);
        return false;
    }
    // Copying before the free also lets data point into this image's current pixels.
    memcpy(copy, data, length);
    free(_data);
    _data = copy;
    _dataLen = static_cast<ssize_t>(length);
    _width = width;
    _height = height;
    _fileType = Format::RAW_DATA;
    _renderFormat = PixelFormat::RGBA8888;
    // Taken on the caller's word; the samples themselves are not changed.
    _hasPremultipliedAlpha = preMulti;
    _filePath.clear();
    return true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (!_data || _width <= 0 || _height <= 0) {
        log("Image: saving %s failed: the image holds no pixels", filename.c_str());
        return false;
    }
    // A ".jpg" or ".jpeg" name (any case) makes a JPEG, every other name a PNG.
    const bool jpeg = endsWithNoCase(filename, ".jpg") || endsWithNoCase(filename, ".jpeg");
    const bool srcAlpha = _renderFormat == PixelFormat::RGBA8888;
    // JPEG has no alpha channel, so a JPEG name drops alpha even when isToRGB is false.
    const bool outAlpha = srcAlpha && !isToRGB && !jpeg;
    const size_t pixels = size_t(_width) * _height;
    const int outChannels = outAlpha ? 4 : 3;

    // Files carry straight alpha: premultiplied samples are divided back out.
    // Without alpha the stored colours are kept, which is the picture over black.
    auto* out = static_cast<unsigned char*>(malloc(pixels * outChannels));
    auto* rows = static_cast<unsigned char**>(malloc(sizeof(unsigned char*) * _height));
    if (!out || !rows) {
        free(out);
        free(rows);
        log("Image: saving %s failed: out of memory", filename.c_str());
        return false;
    }
    const unsigned char* in = _data;
    unsigned char* o = out;
    for (size_t i = 0; i < pixels; ++i, in += srcAlpha ? 4 : 3) {
        const unsigned a = srcAlpha ? in[3] : 255;
        for (int c = 0; c < 3; ++c) {
            // Undoes premultiply with rounding: 78 at alpha 100 gives (19890 + 50) / 100 = 199, so
            // the original 200 is not always met exactly. Alpha 0 is handled apart to avoid
            // dividing by zero, and the cap at 255 catches colours above their alpha, such as 120
            // at alpha 100, which would give 306.
            unsigned v = in[c];
            if (outAlpha && _hasPremultipliedAlpha && a != 255) v = a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a);
            *o++ = static_cast<unsigned char>(v);
        }
        if (outAlpha) *o++ = static_cast<unsigned char>(a);
    }
    for (int y = 0; y < _height; ++y) rows[y] = out + size_t(y) * _width * outChannels;

    bool ok = false;
    if (FILE* file = fopen(filename.c_str(), "wb")) {
        ok = jpeg ? writeJpeg(file, filename.c_str(), _width, _height, rows)
                  : writePng(file, filename.c_str(), _width, _height, outAlpha, rows);
        // Buffered data may reach the disk only at fclose, so a full disk can show up here first.
        // The file is closed whatever the writer returned, but a failure it has logged is not
        // logged again.
        if (fclose(file) != 0 && ok) {
            log("Image: saving %s failed: write error", filename.c_str());
            ok = false;
        }
        // No partial picture stays behind. A file that had this name before is lost as well, since
        // opening it with "wb" emptied it.
        if (!ok) remove(filename.c_str());
    } else {
        log("Image: saving %s failed: can not open the file for writing", filename.c_str());
    }
    free(rows);
    free(out);
    return ok;
}

}  // namespace cocos2d
