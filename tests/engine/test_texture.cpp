/*
 * Uploads small pixel blocks and images as textures and compares what the texture object reports
 * with what the GL layer has put in its record. GL::beginFrame() starts an empty record, the calls
 * under test add entries, and entriesOf() picks out those of one type, so a test that counts
 * entries begins a frame first. A new texture starts with one reference, and a test gives back
 * each one it takes. The game clock, the default alpha format and the script engine are
 * process-wide, so the tests that change them put them back at their end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/ccGameClock.h"
#include "renderer/CCGL.h"
#include "platform/CCImage.h"
#include "renderer/CCTexture2D.h"
#include "base/CCScriptSupport.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"
#include "support/LogCapture.h"

using cocos2d::Color4F;
using cocos2d::GL;
using cocos2d::GLBox;
using cocos2d::GLRecord;
using cocos2d::PixelFormat;
using cocos2d::Size;
using cocos2d::Texture2D;
using testsupport::LogCapture;

namespace {

// The pointers lead into the record that GL keeps. A later entry or a new frame may invalidate
// them, so the tests read a result before the next recorded call and ask again after it, as with
// created and deleted below.
std::vector<const GLRecord*> entriesOf(GLRecord::Type type) {
    std::vector<const GLRecord*> out;
    for (const GLRecord& e : GL::getRecord())
        if (e.type == type) out.push_back(&e);
    return out;
}

TEST(Texture2D, DataUploadsReportSizesFormatsAndBytesAndAreRecorded) {
    struct Case {
        PixelFormat format;
        int w, h;
        unsigned int bpp;
        uint32_t bytes;
    };
    const Case cases[] = {
        {PixelFormat::RGBA8888, 2, 2, 32, 16},
        {PixelFormat::RGB888, 3, 5, 24, 45},  // rows of 9 bytes: not padded to 4
        {PixelFormat::A8, 7, 1, 8, 7},
        {PixelFormat::RGBA4444, 4, 4, 16, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        GL::beginFrame();
        // The byte count is width times height times bytes per pixel: 7 x 1 in A8 gives 7, 4 x 4
        // at 16 bits gives 32. One number sizes the input and is expected back from the texture
        // and from both entries.
        std::vector<unsigned char> pixels(c.bytes, 0xFF);
        auto* t = new Texture2D();
        ASSERT_TRUE(t->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), c.format, c.w, c.h,
                                    Size(static_cast<float>(c.w), static_cast<float>(c.h))));
        EXPECT_NE(t->getName(), 0u);
        EXPECT_EQ(t->getPixelFormat(), c.format);
        EXPECT_EQ(t->getPixelsWide(), c.w);
        EXPECT_EQ(t->getPixelsHigh(), c.h);
        EXPECT_EQ(t->getContentSize(), Size(static_cast<float>(c.w), static_cast<float>(c.h)));
        EXPECT_EQ(t->getBitsPerPixelForFormat(), c.bpp);
        EXPECT_EQ(t->getByteSize(), c.bytes);
        EXPECT_FALSE(t->hasPremultipliedAlpha());
        auto created = entriesOf(GLRecord::Type::TextureCreate);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0]->id, t->getName());
        EXPECT_EQ(created[0]->width, c.w);
        EXPECT_EQ(created[0]->height, c.h);
        EXPECT_EQ(created[0]->format, c.format);
        EXPECT_EQ(created[0]->bytes, static_cast<size_t>(c.bytes));
        // The release below drops the only reference and frees the texture, so the id is copied
        // first.
        const uint32_t id = t->getName();
        t->release();
        auto deleted = entriesOf(GLRecord::Type::TextureDelete);
        ASSERT_EQ(deleted.size(), 1u);
        EXPECT_EQ(deleted[0]->id, id);
        // The delete tells what went, as the create told what came.
        EXPECT_EQ(deleted[0]->width, c.w);
        EXPECT_EQ(deleted[0]->height, c.h);
        EXPECT_EQ(deleted[0]->format, c.format);
        EXPECT_EQ(deleted[0]->bytes, static_cast<size_t>(c.bytes));
        const std::string json = deleted[0]->toJson();
        EXPECT_NE(json.find(",\"bytes\":" + std::to_string(c.bytes)), std::string::npos) << json;
    }
}

TEST(Texture2D, ReinitialisingKeepsTheObjectAndItsIdAndBadDataKeepsTheOldPixels) {
    LogCapture capture;
    const unsigned char white[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<unsigned char> big(64 * 32 * 4, 0x80);
    auto* t = new Texture2D();
    ASSERT_TRUE(t->initWithData(big.data(), static_cast<ssize_t>(big.size()), PixelFormat::RGBA8888, 64, 32,
                                Size(64, 32)));
    const uint32_t id = t->getName();
    // The second reference stands for another holder. Count and id must outlive the new upload, so
    // that a holder keeps a valid pointer while the pixels behind it shrink from 8192 bytes to 16.
    t->retain();
    ASSERT_TRUE(t->initWithData(white, sizeof(white), PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(t->getName(), id);
    EXPECT_EQ(t->getReferenceCount(), 2u);
    EXPECT_EQ(t->getByteSize(), 16u);

    // Too few bytes for the size, no bytes, a format GL cannot take: refused, the 2x2 stays.
    EXPECT_FALSE(t->initWithData(white, sizeof(white), PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    EXPECT_FALSE(t->initWithData(nullptr, 0, PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_FALSE(t->initWithData(white, sizeof(white), PixelFormat::PVRTC4, 2, 2, Size(2, 2)));
    // A 4 x 4 picture in RGBA8888 needs 64 bytes and white has 16. The width is still 2 after
    // three refusals, so a refused upload leaves the texture as it was.
    EXPECT_EQ(t->getPixelsWide(), 2);
    EXPECT_EQ(t->getName(), id);
    EXPECT_NE(capture.text().find("GL: texture 4x4 refused"), std::string::npos);
    t->release();
    t->release();
}

// Texture2D::release() writes gameClock into the last use time, while a release made through the
// Ref base leaves the stamp alone. The pointer type at the call decides which one runs, so code
// that wants a use noted has to release through a Texture2D pointer.
TEST(Texture2D, ReleaseThroughTheTextureStampsTheGameClockThePoolDoesNot) {
    LogCapture capture;
    const double savedClock = cocos2d::gameClock;
    auto* t = new Texture2D();
    EXPECT_EQ(t->getLastUseTime(), 0.0);
    t->retain();
    t->retain();
    cocos2d::gameClock = 12.5;
    t->release();
    EXPECT_EQ(t->getLastUseTime(), 12.5);

    cocos2d::gameClock = 20.0;
    // The count goes from 1 to 3 with the two retains, to 2 with the stamped release and to 1 when
    // the pool drops its share. The clock reads 20 by then, yet the stamp stays 12.5.
    t->autorelease();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();  // a plain Ref release
    EXPECT_EQ(t->getLastUseTime(), 12.5);
    EXPECT_EQ(t->getReferenceCount(), 1u);

    static_cast<cocos2d::Ref*>(t)->retain();
    cocos2d::gameClock = 30.0;
    t->release();
    EXPECT_EQ(t->getLastUseTime(), 30.0);
    t->release();  // the final release stamps too, then frees
    cocos2d::gameClock = savedClock;
}

TEST(Texture2D, DefaultAlphaPixelFormatIsRGBA8888AndSettable) {
    // Holds only if the tests that ran before gave the default back, since it is one static value
    // for the process.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    EXPECT_EQ(static_cast<int>(PixelFormat::RGB888), 3);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::RGB888), 24u);
}

TEST(Texture2D, LuaReleaseStampsAndAWrongCountLogsAndReturnsNothing) {
    LogCapture capture;
    const double savedClock = cocos2d::gameClock;
    auto* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    auto* t = new Texture2D();
    // Handing the object to Lua adds no lasting reference: after the script's own retain and
    // release the count is 1 again, and that one belongs to the C++ side.
    object_to_luaval<Texture2D>(L, "cc.Texture2D", t);
    lua_setglobal(L, "tex");
    engine->executeString("tex:retain()");  // a script releases only what it retained
    cocos2d::gameClock = 7.25;
    // The colon call already passes tex itself, so the 1 is an argument too many. select('#', ...)
    // counts the values that come back, which tells no value (0) from a single nil (1).
    engine->executeString("tex:release() used = tex:getLastUseTime() n = select('#', tex:getLastUseTime(1))");
    lua_getglobal(L, "used");
    EXPECT_EQ(lua_tonumber(L, -1), 7.25);
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_settop(L, 0);
    EXPECT_EQ(t->getReferenceCount(), 1u);
    EXPECT_NE(capture.text().find("getLastUseTime has wrong number of arguments: 1, was expecting 0 \n"),
              std::string::npos)
        << capture.text();
    t->release();
    cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    cocos2d::gameClock = savedClock;
}

// Needs the image decoders' Image (built beside this layer).
TEST(Texture2D, ImagesUploadInTheDefaultOrAGivenFormatAndKeepTheirPremultiplication) {
    // Two pixels in one row. The expected bytes are twice the bytes per pixel: 8 for RGBA8888, 6
    // for RGB888, 2 for A8 and 4 for RGBA4444.
    const unsigned char rgba[8] = {200, 100, 50, 255, 64, 32, 16, 128};
    auto* image = new cocos2d::Image();
    ASSERT_TRUE(image->initWithRawData(rgba, sizeof(rgba), 2, 1, 8, true));
    struct Case {
        PixelFormat asked, got;
        uint32_t bytes;
    };
    const Case cases[] = {
        {PixelFormat::AUTO, PixelFormat::RGBA8888, 8},
        {PixelFormat::RGB888, PixelFormat::RGB888, 6},
        {PixelFormat::A8, PixelFormat::A8, 2},
        {PixelFormat::RGBA4444, PixelFormat::RGBA4444, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.asked));
        GL::beginFrame();
        auto* t = new Texture2D();
        ASSERT_TRUE(c.asked == PixelFormat::AUTO ? t->initWithImage(image) : t->initWithImage(image, c.asked));
        EXPECT_EQ(t->getPixelFormat(), c.got);
        EXPECT_EQ(t->getByteSize(), c.bytes);
        EXPECT_EQ(t->getContentSize(), Size(2, 1));
        EXPECT_TRUE(t->hasPremultipliedAlpha());
        auto created = entriesOf(GLRecord::Type::TextureCreate);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0]->bytes, static_cast<size_t>(c.bytes));
        t->release();
    }
    image->release();
}

TEST(GLLayer, StateChangesAreRecordedOncePerFrameInOrder) {
    GL::beginFrame();
    GL::useProgram(7);
    GL::useProgram(7);  // unchanged: nothing reaches GL
    GL::bindTexture(3);
    GL::bindTexture(3);
    GL::setBlend(cocos2d::BlendFunc::ALPHA_PREMULTIPLIED);
    GL::setBlend(cocos2d::BlendFunc::ALPHA_PREMULTIPLIED);
    GL::enableScissor(true);
    GL::setScissorBox(GLBox{1, 2, 30, 40});
    GL::clear(Color4F(0, 0, 0, 1));
    GL::enableScissor(false);
    const auto& r = GL::getRecord();
    // Ten calls leave seven entries, since the second useProgram, bindTexture and setBlend change
    // nothing. The last entry, the scissor being switched off, is checked through
    // isScissorEnabled(); the box keeps its value after the switch.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].type, GLRecord::Type::UseProgram);
    EXPECT_EQ(r[0].id, 7u);
    EXPECT_EQ(r[1].type, GLRecord::Type::BindTexture);
    EXPECT_EQ(r[2].type, GLRecord::Type::Blend);
    EXPECT_EQ(r[2].blend, cocos2d::BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(r[3].type, GLRecord::Type::Scissor);
    EXPECT_TRUE(r[3].enabled);
    EXPECT_EQ(r[4].box, (GLBox{1, 2, 30, 40}));
    EXPECT_EQ(r[5].type, GLRecord::Type::Clear);
    EXPECT_FALSE(GL::isScissorEnabled());
    EXPECT_EQ(GL::getScissorBox(), (GLBox{1, 2, 30, 40}));

    // A new frame forgets the cache: its record shows the state it uses.
    GL::beginFrame();
    // Program 7 was in use in the frame before. If the cache lived on, this call would be dropped
    // and the record would stay empty.
    GL::useProgram(7);
    ASSERT_EQ(GL::getRecord().size(), 1u);
    EXPECT_EQ(GL::getRecord()[0].frame, GL::getFrame());
}

TEST(GLLayer, RecordedProgramsLinkAndAnswerUniformLocations) {
    // The sources "vs" and "fs" are not shader code. The test needs the layer to record programs
    // only, without a real context to compile them.
    if (GL::hasContext()) GTEST_SKIP() << "a window context is current";
    std::string error;
    const uint32_t p = GL::createProgram("probe", "vs", "fs", &error);
    ASSERT_NE(p, 0u);
    EXPECT_TRUE(GL::linkProgram(p, &error));
    EXPECT_EQ(GL::getProgramName(p), "probe");
    const int a = GL::getUniformLocation(p, "CC_PMatrix");
    EXPECT_GE(a, 0);
    EXPECT_EQ(GL::getUniformLocation(p, "CC_PMatrix"), a);
    EXPECT_NE(GL::getUniformLocation(p, "CC_Texture0"), a);
    GL::deleteProgram(p);
    EXPECT_EQ(GL::getProgramName(p), "");
}

TEST(GLLayer, EntriesBecomeJsonLines) {
    GLRecord e;
    e.type = GLRecord::Type::Command;
    e.frame = 4;
    e.kind = "quad";
    // The quotes and the line feed have to come out escaped. A raw line feed would split the entry
    // in two and break a reader that takes one JSON object per line.
    e.nodeName = "a \"b\"\n";
    e.textureKey = "ui/x.png";
    e.blend = cocos2d::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    cocos2d::V3F_C4B_T2F_Quad q;
    q.tl.vertices = cocos2d::Vec3(1, 2, 0);
    q.tl.colors = cocos2d::Color4B(255, 128, 0, 255);
    e.quads.push_back(q);
    const std::string line = e.toJson();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Each part is looked for by itself, so the order of the fields is left free. The quad begins
    // with its tl corner: position 1, 2 first, colour 255, 128, 0, 255 last.
    for (const char* part : {"\"frame\":4", "\"type\":\"command\"", "\"kind\":\"quad\"", "\"name\":\"a \\\"b\\\"\\u000a\"",
                             "\"textureKey\":\"ui/x.png\"", "\"blend\":[770,771]", "[[1,2,0,0,255,128,0,255],"}) {
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
    GLRecord box;
    box.type = GLRecord::Type::ScissorBox;
    box.box = GLBox{5, 6, 7, 8};
    EXPECT_NE(box.toJson().find("\"box\":[5,6,7,8]"), std::string::npos);
}

}  // namespace
