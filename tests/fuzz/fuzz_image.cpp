// Feeds arbitrary bytes to the image decoder from memory, as the resource
// loaders do with the picture part of a sheet file. Checks the decoder's
// promises: a decoded picture is RGBA8888 (premultiplied) or RGB888 within
// the size limit and its data length matches; a refused one leaves the image
// empty. A failed second decode keeps the first picture.
//
// Run: fuzz_image tests/fuzz/corpus/image/
// The corpus is written by the engine tests' fixtures:
//   DORV_IMAGE_CORPUS=tests/fuzz/corpus/image build/bin/test_engine
//       --gtest_also_run_disabled_tests --gtest_filter=ImageCorpus.*
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/CCImage.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

using cocos2d::Image;
using cocos2d::PixelFormat;

void checkDecoded(const Image& img) {
    CHECK(img.getData() != nullptr);
    CHECK(img.getWidth() > 0 && img.getWidth() <= 16384);
    CHECK(img.getHeight() > 0 && img.getHeight() <= 16384);
    CHECK(int64_t(img.getWidth()) * img.getHeight() <= (int64_t(1) << 26));
    const bool alpha = img.getRenderFormat() == PixelFormat::RGBA8888;
    CHECK(alpha || img.getRenderFormat() == PixelFormat::RGB888);
    CHECK(img.hasPremultipliedAlpha() == alpha);
    CHECK(img.getDataLen() == int64_t(img.getWidth()) * img.getHeight() * (alpha ? 4 : 3));
    if (alpha) {
        // Premultiplied: no colour sample exceeds its alpha.
        const unsigned char* p = img.getData();
        for (ssize_t i = 0; i < img.getDataLen(); i += 4) CHECK(p[i] <= p[i + 3] && p[i + 1] <= p[i + 3] && p[i + 2] <= p[i + 3]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image img;
    if (img.initWithImageData(data, static_cast<ssize_t>(size))) {
        checkDecoded(img);
        const ssize_t length = img.getDataLen();
        const unsigned char first = img.getData()[0];
        // Decoding the same bytes again, cut short, either succeeds anew or
        // leaves the first picture as it was.
        if (!img.initWithImageData(data, static_cast<ssize_t>(size / 2))) {
            CHECK(img.getDataLen() == length && img.getData()[0] == first);
        }
        checkDecoded(img);
    } else {
        CHECK(img.getData() == nullptr && img.getDataLen() == 0 && img.getWidth() == 0);
    }
    return 0;
}
