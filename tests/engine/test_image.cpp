/*
 * Checks that PNG, JPEG, WebP and TIFF bytes decode to known pixels, and that broken, oversized or
 * missing input is refused with a telling log line. One table pairs an encoder call with the
 * pixels expected from it; a second pairs broken bytes with log text and makes several of its
 * entries by cutting or altering output of the first. The tests walk these tables, and
 * expectDecoded compares the good results. Pictures with alpha are expected premultiplied, those
 * without as plain RGB. Both tables also feed the threaded test and the corpus writer, so a new
 * entry reaches those too.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image_fixtures.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "support/LogCapture.h"

using cocos2d::Image;
using cocos2d::PixelFormat;
using namespace imagefixtures;

namespace {

using Pixels = std::vector<uint8_t>;

// Three by two straight-alpha pixels: opaque red, 50 % green, transparent
// blue; white, 50 % red, a dim quarter-alpha colour. Not square, so a
// transposed decode shows.
const Pixels kRgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,  //
                      255, 255, 255, 255, 255, 0, 0, 128, 10, 20, 30, 64};
// The hand-written sample lists, such as the 24 bytes of kRgba (3 * 2 * 4), are laid out for this
// size, so changing it means rewriting them as well.
constexpr int kW = 3;
constexpr int kH = 2;

// Colours are kept unscaled, so the transparent blue pixel 0, 0, 255, 0 becomes full blue. The
// input must hold whole pixels of four bytes.
Pixels dropAlpha(const Pixels& rgba) {
    Pixels rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

// The premultiplication the decoder promises, worked out in floating point.
Pixels premultiplied(const Pixels& rgba) {
    Pixels out = rgba;
    // The alpha byte is left alone, so all three colours of a pixel scale by the same value. For
    // 10, 20, 30 at alpha 64 the products are 2.51, 5.02 and 7.53, which round to 3, 5 and 8.
    for (size_t i = 0; i < out.size(); i += 4)
        for (int c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>(std::lround(out[i + c] * out[i + 3] / 255.0));
    return out;
}

// The length of the pixel sets the channel count: one value makes a grey picture, three RGB, four
// RGBA.
Pixels solid(int width, int height, const Pixels& pixel) {
    Pixels out;
    for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

Pixels greyToRgb(const Pixels& grey) {
    Pixels rgb;
    for (uint8_t v : grey) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

// The row length is passed in because it does not follow from the width alone: three pixels take 1
// byte at one bit of grey and 24 bytes as 16-bit RGBA. The samples must hold kH full rows, or the
// iterators run past their end.
PngSpec pngOf(int colorType, int bitDepth, const Pixels& samples, int bytesPerRow) {
    PngSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    for (int y = 0; y < kH; ++y)
        spec.rows.emplace_back(samples.begin() + y * bytesPerRow, samples.begin() + (y + 1) * bytesPerRow);
    return spec;
}

// 16-bit big-endian samples that scale back to exactly `v`.
Pixels widen16(const Pixels& v) {
    // Repeating the byte multiplies it by 257, so 128 becomes 0x8080. Taking the high byte and
    // scaling by 255 / 65535 both give 128 again, and the order of the two bytes can not matter.
    Pixels out;
    for (uint8_t s : v) out.insert(out.end(), {s, s});
    return out;
}

// Red, green, blue and white, without alpha. The fixture that needs transparency sets it
// separately in paletteAlpha.
const std::vector<png_color> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

struct Fixture {
    std::string name;
    // Called anew by each test that needs the bytes. It may be null in a fixture that serves only
    // as an expectation, as for the picture saved without alpha further down.
    std::function<Bytes()> encode;
    Image::Format format;
    int width;
    int height;
    // Decides more than hasAlpha: expectDecoded derives the render format, the premultiplied flag
    // and the 32 or 24 bits per pixel from it.
    bool alpha;
    Pixels expected;  // as decoded: RGB888, or premultiplied RGBA8888
    int tolerance;    // per sample, for lossy encoders
};

// The process id keeps two test runs at the same time from sharing a file. Within one run both
// TIFF fixtures pass the same name, so the threaded test has to finish encoding before it starts
// its loaders.
std::string scratchFile(const std::string& name) {
    return ::testing::TempDir() + "dorv_image_" + std::to_string(getpid()) + "_" + name;
}

const std::vector<Fixture>& fixtures() {
    // Built once, on the first call, and constant afterwards, so references handed out by
    // fixture() stay valid until the program ends.
    static const std::vector<Fixture> table = [] {
        const Pixels grey = {0, 64, 128, 192, 255, 7};
        const Pixels greyAlpha = {255, 255, 200, 128, 100, 0, 0, 255, 255, 128, 40, 64};
        Pixels greyAlphaRgba;
        // Each pair of grey and alpha spreads to four samples: 200, 128 becomes 200, 200, 200,
        // 128. The result is still straight alpha and is premultiplied where the fixture is added.
        for (size_t i = 0; i < greyAlpha.size(); i += 2)
            greyAlphaRgba.insert(greyAlphaRgba.end(), {greyAlpha[i], greyAlpha[i], greyAlpha[i], greyAlpha[i + 1]});
        // Indices 0 1 2 / 3 0 1 into the palette above.
        const Pixels indexStraight = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                      255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 128};
        const Pixels solidRgb = {200, 100, 50};
        const Pixels solidRgba = {200, 100, 50, 128};

        std::vector<Fixture> t;
        t.push_back({"png_rgba", [] { return encodePng(pngOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba, kW * 4)); },
                     Image::Format::PNG, kW, kH, true, premultiplied(kRgba), 0});
        t.push_back({"png_rgb", [] { return encodePng(pngOf(PNG_COLOR_TYPE_RGB, 8, dropAlpha(kRgba), kW * 3)); },
                     Image::Format::PNG, kW, kH, false, dropAlpha(kRgba), 0});
        // The samples are captured by copy, because the function stays in the static table after
        // the locals of this builder are gone.
        t.push_back({"png_grey", [grey] { return encodePng(pngOf(PNG_COLOR_TYPE_GRAY, 8, grey, kW)); },
                     Image::Format::PNG, kW, kH, false, greyToRgb(grey), 0});
        // 1 0 1 / 0 1 1, eight pixels a byte.
        t.push_back({"png_grey_1bit", [] { return encodePng(pngOf(PNG_COLOR_TYPE_GRAY, 1, {0xA0, 0x60}, 1)); },
                     Image::Format::PNG, kW, kH, false, greyToRgb({255, 0, 255, 0, 255, 255}), 0});
        t.push_back({"png_grey_alpha",
                     [greyAlpha] { return encodePng(pngOf(PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyAlpha, kW * 2)); },
                     Image::Format::PNG, kW, kH, true, premultiplied(greyAlphaRgba), 0});
        // Two bytes a sample double the row to 6 bytes, yet the decoder is expected to hand out
        // 8-bit RGB as for the plain grey picture.
        t.push_back({"png_grey_16bit", [grey] { return encodePng(pngOf(PNG_COLOR_TYPE_GRAY, 16, widen16(grey), kW * 2)); },
                     Image::Format::PNG, kW, kH, false, greyToRgb(grey), 0});
        t.push_back({"png_rgba_16bit",
                     [] { return encodePng(pngOf(PNG_COLOR_TYPE_RGB_ALPHA, 16, widen16(kRgba), kW * 8)); },
                     Image::Format::PNG, kW, kH, true, premultiplied(kRgba), 0});
        // A palette has no alpha channel of its own. The transparency table alone must turn the
        // result into premultiplied RGBA, where the same indices without it give RGB.
        t.push_back({"png_palette_trns",
                     [] {
                         PngSpec s = pngOf(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 0, 1}, kW);
                         s.palette = kPalette;
                         s.paletteAlpha = {255, 128, 0};  // the fourth entry stays opaque
                         return encodePng(s);
                     },
                     Image::Format::PNG, kW, kH, true, premultiplied(indexStraight), 0});
        t.push_back({"png_palette_4bit",
                     [] {
                         // Two indices share a byte, the high half first, and each row starts on a
                         // new byte. The row 0x01, 0x20 therefore reads 0, 1, 2 and leaves its
                         // last four bits unused; 0x30, 0x10 reads 3, 0, 1.
                         PngSpec s = pngOf(PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20, 0x30, 0x10}, 2);
                         s.palette = kPalette;
                         return encodePng(s);
                     },
                     Image::Format::PNG, kW, kH, false, dropAlpha(indexStraight), 0});
        t.push_back({"png_rgb_colour_key",
                     [] {
                         PngSpec s = pngOf(PNG_COLOR_TYPE_RGB, 8, dropAlpha(kRgba), kW * 3);
                         // The key names one exact colour as transparent. Just the third pixel, 0,
                         // 0, 255, matches: it gets alpha 0 and premultiplies to four zeros, while
                         // the other five become opaque.
                         s.colorKey = true;
                         s.key.red = 0;
                         s.key.green = 0;
                         s.key.blue = 255;
                         return encodePng(s);
                     },
                     Image::Format::PNG, kW, kH, true,
                     premultiplied({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0,  //
                                    255, 255, 255, 255, 255, 0, 0, 255, 10, 20, 30, 255}),
                     0});
        // A flat colour keeps the loss of JPEG within a few steps a sample. The hard colour edges
        // of kRgba would not survive so closely.
        t.push_back({"jpeg_rgb", [solidRgb] { return encodeJpeg(solid(16, 16, solidRgb), 16, 16, 3, 95); },
                     Image::Format::JPG, 16, 16, false, solid(16, 16, solidRgb), 4});
        // The file has a single channel, but the expected pixels are RGB with the grey value
        // repeated three times.
        t.push_back({"jpeg_grey", [] { return encodeJpeg(solid(8, 8, {77}), 8, 8, 1, 95); }, Image::Format::JPG, 8, 8,
                     false, solid(8, 8, {77, 77, 77}), 2});
        // The blue under alpha 0 premultiplies to 0, so the comparison does not depend on whether
        // the encoder kept the colour of a transparent pixel.
        t.push_back({"webp_lossless_alpha", [] { return encodeWebp(kRgba, kW, kH, 4, WebpKind::Lossless); },
                     Image::Format::WEBP, kW, kH, true, premultiplied(kRgba), 0});
        // Premultiplying 200, 100, 50 at alpha 128 gives 100, 50, 25, and the tolerance of 6
        // applies to those scaled values and to the alpha.
        t.push_back({"webp_lossy_alpha",
                     [solidRgba] { return encodeWebp(solid(16, 16, solidRgba), 16, 16, 4, WebpKind::Lossy); },
                     Image::Format::WEBP, 16, 16, true, solid(16, 16, premultiplied(solidRgba)), 6});
        t.push_back({"webp_lossy", [solidRgb] { return encodeWebp(solid(16, 16, solidRgb), 16, 16, 3, WebpKind::Lossy); },
                     Image::Format::WEBP, 16, 16, false, solid(16, 16, solidRgb), 6});
        t.push_back({"tiff_rgba", [] { return encodeTiff(kRgba, kW, kH, 4, scratchFile("enc.tif")); },
                     Image::Format::TIFF, kW, kH, true, premultiplied(kRgba), 0});
        t.push_back({"tiff_rgb", [] { return encodeTiff(dropAlpha(kRgba), kW, kH, 3, scratchFile("enc.tif")); },
                     Image::Format::TIFF, kW, kH, false, dropAlpha(kRgba), 0});
        return t;
    }();
    return table;
}

// A misspelt name throws instead of returning some default, so a test can not go on with the wrong
// picture.
const Fixture& fixture(const std::string& name) {
    for (const Fixture& f : fixtures())
        if (f.name == name) return f;
    throw std::runtime_error("no fixture " + name);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Checks an image against a fixture; the message names the fixture.
void expectDecoded(const Image& img, const Fixture& f) {
    // The ASSERT lines in this helper leave only the helper, not the test that called it, so the
    // caller's remaining steps still run.
    SCOPED_TRACE(f.name);
    EXPECT_EQ(img.getFileType(), f.format);
    ASSERT_EQ(img.getWidth(), f.width);
    ASSERT_EQ(img.getHeight(), f.height);
    EXPECT_EQ(img.getRenderFormat(), f.alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888);
    EXPECT_EQ(img.hasAlpha(), f.alpha);
    EXPECT_EQ(img.hasPremultipliedAlpha(), f.alpha);
    EXPECT_EQ(img.getBitPerPixel(), f.alpha ? 32 : 24);
    // The length and the pointer have to hold before the loop, which reads as many samples as the
    // fixture has.
    ASSERT_EQ(img.getDataLen(), static_cast<ssize_t>(f.expected.size()));
    ASSERT_NE(img.getData(), nullptr);
    for (size_t i = 0; i < f.expected.size(); ++i) {
        const int got = img.getData()[i];
        const int want = f.expected[i];
        // Stops at the first sample that is off. A 16 x 16 RGB picture has 768 of them, and one
        // message is enough.
        ASSERT_LE(std::abs(got - want), f.tolerance) << "sample " << i << " is " << got << ", expected " << want;
    }
}

// Gives each test an empty directory of its own, so files written by one test can not be found by
// another.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable string.
        // The slash is added afterwards, since the tests append file names directly to root_.
        std::string tmpl = ::testing::TempDir() + "image_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl + "/";
    }
    void TearDown() override {
        // The quotes keep a temporary directory with a space in its name from being split into two
        // arguments.
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Returns the full path, ready to pass to a loader.
    std::string put(const std::string& name, const Bytes& bytes) {
        writeFile(root_ + name, bytes);
        return root_ + name;
    }
    std::string root_;
};

TEST_F(ImageTest, EveryLayoutDecodesFromMemoryAndFromFile) {
    for (const Fixture& f : fixtures()) {
        const Bytes bytes = f.encode();
        Image fromMemory;
        ASSERT_TRUE(fromMemory.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 static_cast<ssize_t>(bytes.size())))
            << f.name;
        expectDecoded(fromMemory, f);
        EXPECT_EQ(fromMemory.getFilePath(), "");

        // The extension says nothing: the bytes decide.
        const std::string path = put(f.name + ".bin", bytes);
        Image fromFile;
        ASSERT_TRUE(fromFile.initWithImageFile(path)) << f.name;
        expectDecoded(fromFile, f);
        EXPECT_EQ(fromFile.getFilePath(), path);

        Image threadSafe;
        ASSERT_TRUE(threadSafe.initWithImageFileThreadSafe(path)) << f.name;
        // The memory decode was checked against the fixture above, so matching it byte for byte is
        // enough here. The lengths are compared first because memcmp reads that many bytes from
        // both.
        ASSERT_EQ(threadSafe.getDataLen(), fromMemory.getDataLen());
        EXPECT_EQ(memcmp(threadSafe.getData(), fromMemory.getData(), fromMemory.getDataLen()), 0) << f.name;
    }
}

TEST_F(ImageTest, FileIsFoundThroughTheSearchPaths) {
    auto* files = cocos2d::FileUtils::getInstance();
    // The search paths belong to the shared FileUtils instance and are put back at the end. The
    // checks in between are EXPECT ones, which do not return early and so can not skip that step.
    const auto saved = files->getSearchPaths();
    files->setSearchPaths({root_});
    put("pic.png", fixture("png_rgba").encode());
    Image img;
    EXPECT_TRUE(img.initWithImageFile("pic.png"));
    // The image reports the path the file was found at, not the bare name it was asked for.
    EXPECT_EQ(img.getFilePath(), root_ + "pic.png");
    expectDecoded(img, fixture("png_rgba"));
    files->setSearchPaths(saved);
}

TEST(ImagePremultiply, HalfAlphaRedIsExactlyHalfRedInEveryAlphaFormat) {
    // 255 * 128 / 255 is exactly 128, so no rounding is involved and the three lossless encodings
    // must agree to the byte.
    const Pixels halfRed = {255, 0, 0, 128};
    const std::vector<std::pair<std::string, Bytes>> encoded = {
        {"png", encodePng([&] {
             PngSpec s;
             s.width = s.height = 1;
             s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
             s.rows = {halfRed};
             return s;
         }())},
        {"webp", encodeWebp(halfRed, 1, 1, 4, WebpKind::Lossless)},
        {"tiff", encodeTiff(halfRed, 1, 1, 4, scratchFile("red.tif"))},
    };
    for (const auto& [name, bytes] : encoded) {
        Image img;
        ASSERT_TRUE(img.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<ssize_t>(bytes.size())))
            << name;
        ASSERT_EQ(img.getDataLen(), 4) << name;
        EXPECT_EQ(Pixels(img.getData(), img.getData() + 4), (Pixels{128, 0, 0, 128})) << name;
        EXPECT_TRUE(img.hasPremultipliedAlpha()) << name;
    }
}

struct BadInput {
    std::string name;
    std::function<Bytes()> bytes;
    // When this is empty, the test looks for the messages about missing data instead, which are
    // worded differently for memory and for a file.
    std::string log;  // expected in the log, after the source
};

Bytes half(const Bytes& b) { return b.substr(0, b.size() / 2); }

// The entries with a bare signature are long enough to be recognised, so their own decoder has to
// fail, not the format check. Literals holding zero bytes carry an explicit length, as the string
// would otherwise end at the first one. The 16384 x 1 header is just inside the size limit, so it
// fails for its missing data and not for its size.
const std::vector<BadInput>& badInputs() {
    static const std::vector<BadInput> table = {
        {"empty", [] { return Bytes(); }, ""},
        {"text", [] { return Bytes("not a picture at all"); }, "Image: unknown image format in "},
        {"png_signature_only", [] { return Bytes("\x89PNG\r\n\x1a\n", 8); }, "Image: PNG decoding failed for "},
        {"png_truncated", [] { return half(fixture("png_rgba").encode()); }, "Image: PNG decoding failed for "},
        {"png_corrupt",
         [] {
             Bytes b = fixture("png_rgba").encode();
             // The find gives the start of the four-letter chunk type, so offset 6 is the third
             // byte of the data after it. The XOR flips four bits and so changes the byte whatever
             // it was.
             size_t idat = b.find("IDAT");
             b[idat + 6] = static_cast<char>(b[idat + 6] ^ 0x55);  // inside the data: the CRC no longer matches
             return b;
         },
         "Image: PNG decoding failed for "},
        {"png_header_without_data", [] { return pngHeaderOnly(16384, 1); }, "Image: PNG decoding failed for "},
        {"jpeg_truncated", [] { return half(fixture("jpeg_rgb").encode()); }, "Image: JPEG decoding failed for "},
        {"jpeg_marker_only", [] { return Bytes("\xFF\xD8\xFF", 3); }, "Image: JPEG decoding failed for "},
        {"webp_truncated", [] { return half(fixture("webp_lossless_alpha").encode()); }, "Image: WebP decoding failed for "},
        {"webp_lossy_truncated", [] { return half(fixture("webp_lossy").encode()); }, "Image: WebP decoding failed for "},
        {"tiff_truncated", [] { return half(fixture("tiff_rgba").encode()); }, "Image: TIFF decoding failed for "},
        {"tiff_header_only", [] { return Bytes("II*\0\x08\0\0\0", 8); }, "Image: TIFF decoding failed for "},
    };
    return table;
}

TEST_F(ImageTest, BadInputFailsWithALogLineAndKeepsNothing) {
    for (const BadInput& bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        const Bytes bytes = bad.bytes();
        {
            // Each way of loading has its own image and its own capture, so a line logged by the
            // memory decode can not satisfy the check on the file.
            testsupport::LogCapture log("image");
            Image img;
            EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<ssize_t>(bytes.size())));
            EXPECT_EQ(img.getData(), nullptr);
            EXPECT_EQ(img.getDataLen(), 0);
            // The source is named by its size, so the bare PNG signature must log "Image: PNG
            // decoding failed for memory data of 8 bytes".
            const std::string source = "memory data of " + std::to_string(bytes.size()) + " bytes";
            const std::string want = bad.log.empty() ? "Image: no data to decode in " + source : bad.log + source;
            EXPECT_NE(log.text().find(want), std::string::npos) << log.text();
        }
        {
            testsupport::LogCapture log("image");
            // Every file is named .png whatever it holds, so a log line that names JPEG, WebP or
            // TIFF shows that the bytes chose the decoder.
            const std::string path = put(bad.name + ".png", bytes);
            Image img;
            EXPECT_FALSE(img.initWithImageFile(path));
            EXPECT_EQ(img.getData(), nullptr);
            // The path is recorded for a successful load only, unlike the log, which does name the
            // file.
            EXPECT_EQ(img.getFilePath(), "");
            const std::string want = bad.log.empty() ? "Image: image file " + path + " is empty" : bad.log + path;
            EXPECT_NE(log.text().find(want), std::string::npos) << log.text();
        }
    }
}

TEST_F(ImageTest, MissingFilesAreLoggedByName) {
    testsupport::LogCapture log("image");
    Image img;
    EXPECT_FALSE(img.initWithImageFile("no/such/picture.png"));
    EXPECT_FALSE(img.initWithImageFileThreadSafe(root_ + "gone.png"));
    // The length is reported as the caller gave it, 10, although there is no data behind the
    // pointer.
    EXPECT_FALSE(img.initWithImageData(nullptr, 10));
    const std::string text = log.text();
    EXPECT_NE(text.find("Image: can not find image file no/such/picture.png"), std::string::npos) << text;
    EXPECT_NE(text.find("Image: can not read image file " + root_ + "gone.png"), std::string::npos) << text;
    EXPECT_NE(text.find("Image: no data to decode in memory data of 10 bytes"), std::string::npos) << text;
}

TEST_F(ImageTest, AFailedDecodeKeepsThePreviousPicture) {
    const Bytes good = fixture("png_rgba").encode();
    Image img;
    ASSERT_TRUE(img.initWithImageData(reinterpret_cast<const unsigned char*>(good.data()),
                                      static_cast<ssize_t>(good.size())));
    const Bytes bad = half(good);
    // The cut file still starts as a PNG, so decoding begins and then fails. The image must not
    // have given up its old pixels, size or format by then.
    EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const unsigned char*>(bad.data()),
                                       static_cast<ssize_t>(bad.size())));
    expectDecoded(img, fixture("png_rgba"));
}

// The limit is 16384 pixels a side and 2^26 pixels in all; a header beyond
// it is refused before pixel memory is taken.
TEST_F(ImageTest, OversizedHeadersAreRefusedBeforeAllocation) {
    const Bytes jpeg = fixture("jpeg_rgb").encode();
    // The two middle PNG cases test one limit each: 16385 x 1 is a single pixel too wide, while
    // 16384 x 4097 has allowed sides but 67125248 pixels, 16384 more than 2^26.
    const struct {
        std::string name;
        Bytes bytes;
        std::string log;
    } cases[] = {
        {"png_30000_square", pngHeaderOnly(30000, 30000), "Image: PNG memory data of "},
        {"png_too_wide", pngHeaderOnly(16385, 1), "Image: PNG memory data of "},
        {"png_too_many_pixels", pngHeaderOnly(16384, 4097), "Image: PNG memory data of "},
        {"jpeg_30000_square", withJpegSize(jpeg, 30000, 30000), "Image: JPEG memory data of "},
        {"tiff_30000_square", withTiffSize(fixture("tiff_rgba").encode(), 30000, 30000), "Image: TIFF memory data of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log("image");
        Image img;
        EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                           static_cast<ssize_t>(c.bytes.size())));
        EXPECT_EQ(img.getData(), nullptr);
        const std::string text = log.text();
        EXPECT_NE(text.find(c.log), std::string::npos) << text;
        EXPECT_NE(text.find("outside the limit of 16384 x 16384 and 67108864 pixels"), std::string::npos) << text;
    }
    testsupport::LogCapture log("image");
    Image raw;
    const unsigned char pixel[4] = {1, 2, 3, 4};
    // Raw pixels have no header, so the size comes from the caller and is held to a limit as well.
    // The log text shows that the call is refused for its dimensions.
    EXPECT_FALSE(raw.initWithRawData(pixel, 4, 30000, 30000, 8));
    EXPECT_NE(log.text().find("Image: raw data refused: 30000 x 30000"), std::string::npos) << log.text();
}

TEST(ImageRaw, RawPixelsAreCopiedAsGiven) {
    Image img;
    // kRgba holds straight alpha but is passed as premultiplied. The flag is just taken over, and
    // the bytes must come back unchanged.
    EXPECT_TRUE(img.initWithRawData(kRgba.data(), static_cast<ssize_t>(kRgba.size()), kW, kH, 8, true));
    EXPECT_EQ(img.getFileType(), Image::Format::RAW_DATA);
    EXPECT_EQ(img.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(img.hasPremultipliedAlpha());
    ASSERT_EQ(img.getDataLen(), static_cast<ssize_t>(kRgba.size()));
    EXPECT_EQ(Pixels(img.getData(), img.getData() + img.getDataLen()), kRgba);
    // A different address shows that the image has its own copy and does not depend on the
    // caller's buffer.
    EXPECT_NE(img.getData(), kRgba.data());

    testsupport::LogCapture log("image");
    Image other;
    // The three refusals are 16 bits a component, a buffer of 23 bytes where 3 * 2 * 4 = 24 are
    // needed, and a null pointer with a fitting length.
    EXPECT_FALSE(other.initWithRawData(kRgba.data(), static_cast<ssize_t>(kRgba.size()), kW, kH, 16));
    EXPECT_FALSE(other.initWithRawData(kRgba.data(), static_cast<ssize_t>(kRgba.size()) - 1, kW, kH, 8));
    EXPECT_FALSE(other.initWithRawData(nullptr, 24, kW, kH, 8));
    EXPECT_EQ(other.getData(), nullptr);
}

TEST_F(ImageTest, SavedPicturesDecodeBackToTheSamePixels) {
    const Fixture& rgba = fixture("png_rgba");
    const Bytes bytes = rgba.encode();
    Image img;
    ASSERT_TRUE(img.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<ssize_t>(bytes.size())));

    // With alpha: the file holds straight alpha, decoded back to the same premultiplied pixels.
    ASSERT_TRUE(img.saveToFile(root_ + "alpha.png", false));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(root_ + "alpha.png"));
    // The match is exact although the straight colours in the file may differ from the first ones.
    // A 10 at alpha 64 is held as 3, which divides back to about 12, and 12 * 64 / 255 rounds to 3
    // again.
    expectDecoded(back, rgba);

    // To RGB: the premultiplied colours, that is the picture over black.
    ASSERT_TRUE(img.saveToFile(root_ + "opaque.png"));
    Image rgb;
    ASSERT_TRUE(rgb.initWithImageFile(root_ + "opaque.png"));
    // Half-transparent green comes back as 0, 128, 0 and the transparent blue as black. The
    // fixture is made on the spot just for comparing, so it has no encoder.
    expectDecoded(rgb, {"opaque", nullptr, Image::Format::PNG, kW, kH, false, dropAlpha(premultiplied(kRgba)), 0});

    const Fixture& jpegFixture = fixture("jpeg_rgb");
    const Bytes jpegBytes = jpegFixture.encode();
    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageData(reinterpret_cast<const unsigned char*>(jpegBytes.data()),
                                       static_cast<ssize_t>(jpegBytes.size())));
    // The upper-case extension must be accepted like .jpg.
    ASSERT_TRUE(jpeg.saveToFile(root_ + "again.JPG"));
    Image jpegBack;
    ASSERT_TRUE(jpegBack.initWithImageFile(root_ + "again.JPG"));
    Fixture resaved = jpegFixture;
    // The pixels have now been through two lossy encodings, the fixture's and the save, so the
    // tolerance is twice the 4 allowed for one.
    resaved.tolerance = 8;
    expectDecoded(jpegBack, resaved);

    testsupport::LogCapture log("image");
    EXPECT_FALSE(img.saveToFile(root_ + "picture.bmp"));
    EXPECT_FALSE(img.saveToFile(root_ + "no/such/dir/picture.png"));
    // An image that was never loaded has nothing to write, so even a valid name in an existing
    // directory must fail.
    EXPECT_FALSE(Image().saveToFile(root_ + "empty.png"));
    const std::string text = log.text();
    EXPECT_NE(text.find("Image: saving " + root_ + "picture.bmp failed: only .png, .jpg and .jpeg names are written"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Image: saving " + root_ + "no/such/dir/picture.png failed: can not open the file"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("failed: the image holds no pixels"), std::string::npos) << text;
}

// The texture cache's three loaders decode at once; each must see exactly
// what the main thread sees, good files and bad alike.
TEST_F(ImageTest, ThreeLoaderThreadsDecodeAtOnce) {
    struct Job {
        std::string path;
        bool ok;
        Bytes pixels;
    };
    // All files are written and decoded once on this thread before a loader starts. From then on
    // the list is only read, so the threads can share it without a lock.
    std::vector<Job> jobs;
    for (const Fixture& f : fixtures()) jobs.push_back({put(f.name, f.encode()), true, {}});
    for (const BadInput& bad : badInputs()) jobs.push_back({put("bad_" + bad.name, bad.bytes()), false, {}});
    for (Job& job : jobs) {
        Image img;
        ASSERT_EQ(img.initWithImageFileThreadSafe(job.path), job.ok) << job.path;
        // Failed jobs keep no pixels, since their image has no data to copy.
        if (job.ok) job.pixels.assign(reinterpret_cast<const char*>(img.getData()), img.getDataLen());
    }

    testsupport::LogCapture log("image");
    // The threads just count their mismatches, and the one check is made after the join, on the
    // main thread.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                for (size_t i = 0; i < jobs.size(); ++i) {
                    // Each thread starts 7 jobs after the one before, at 0, 7 and 14, so different
                    // files and formats are decoded side by side. The modulo wraps round, so each
                    // round still covers the whole list.
                    const Job& job = jobs[(i + t * 7) % jobs.size()];
                    Image img;
                    const bool ok = img.initWithImageFileThreadSafe(job.path);
                    // The pixels are compared only after a successful load, because a failed one
                    // leaves a null pointer.
                    if (ok != job.ok ||
                        (ok && Bytes(reinterpret_cast<const char*>(img.getData()), img.getDataLen()) != job.pixels))
                        ++mismatches;
                }
        });
    // The threads hold references to jobs and mismatches, so they must end before the count is
    // read and before these locals go away.
    for (auto& loader : loaders) loader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Writes the fixtures as the image decoder's fuzz corpus:
//   DORV_IMAGE_CORPUS=tests/fuzz/corpus/image build/bin/test_engine
//       --gtest_also_run_disabled_tests --gtest_filter=ImageCorpus.*
TEST(ImageCorpus, DISABLED_Write) {
    const char* dir = getenv("DORV_IMAGE_CORPUS");
    ASSERT_NE(dir, nullptr);
    // The result is ignored because the directory may already exist. Only the last level is
    // created, so the parent must be there.
    mkdir(dir, 0755);
    for (const Fixture& f : fixtures()) writeFile(std::string(dir) + "/" + f.name, f.encode());
    for (const BadInput& bad : badInputs())
        if (bad.name != "empty") writeFile(std::string(dir) + "/bad_" + bad.name, bad.bytes());
    // The oversized header is added by hand, as it is not in the table of bad inputs.
    writeFile(std::string(dir) + "/png_30000_square", pngHeaderOnly(30000, 30000));
}

}  // namespace
