// Particle systems from property lists written by the tests: loading with an
// embedded or a file texture, emission over fixed ticks, the three position
// types in the record, blending, bad lists and textures, the Lua type, and
// pixels in a real window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "2d/CCParticleSystemQuad.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "image_fixtures.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/PlainParticles.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// --- fixtures -----------------------------------------------------------------

using Props = std::map<std::string, std::string>;  // key -> the value's XML

// std::to_string writes six decimals, so 0.125 becomes "0.125000" and a value finer than a
// millionth would be rounded before the loader sees it.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
std::string integer(long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
std::string str(const std::string& s) { return "<string>" + s + "</string>"; }

// Values must arrive already wrapped in their type tag by real, integer or str. Since Props is a
// map, a test that sets a key again replaces the value, so the dict cannot hold a key twice, and
// the keys come out in sorted order whatever order they were set in.
std::string plistText(const Props& props) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& kv : props) out += "<key>" + kv.first + "</key>" + kv.second + "\n";
    return out + "</dict></plist>\n";
}

// An opaque square of one colour, with or without an alpha channel.
std::string pngOf(Color4B c, int side, bool alpha) {
    imagefixtures::PngLayout l;
    l.width = l.height = side;
    // The colour type decides more than the row length: a picture with an alpha channel is decoded
    // as premultiplied and one without stays straight, even when both are fully opaque. The
    // blending tests pick their texture kind through this flag alone.
    l.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < side; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < side; ++x) {
            row.insert(row.end(), {c.r, c.g, c.b});
            if (alpha) row.push_back(c.a);
        }
        l.rows.push_back(row);
    }
    return imagefixtures::encodePng(l);
}

// Compresses in a single deflate call. That works because the output buffer is sized up front for
// the worst case, so Z_FINISH can end the stream without a loop that grows the buffer.
std::string gzipOf(const std::string& in) {
    z_stream zs{};
    // A window of 15 bits is the largest zlib has, and adding 16 asks for a gzip header and
    // trailer instead of the zlib ones.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // gzip wrapper
    // deflateBound reads the settings of the stream, so it has to come after deflateInit2.
    std::string out(deflateBound(&zs, in.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // Drops the spare room at the end, as total_out is the number of bytes really written. Left
    // in, the zero padding would be encoded as part of the data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Turns three bytes into four characters and pads the rest with '='. "Man" gives "TWFu", "M" alone
// gives "TQ==", and empty input gives an empty string.
std::string base64Of(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around to a huge number for inputs
    // shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts matter where char is signed: a byte of 0x80 or more would otherwise widen to a
        // negative number and set the bits of its neighbours.
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
        // A line is 76 characters plus its break, 77 in all, so the remainder is 76 at lengths 76,
        // 153, 230 and so on. Groups of four characters land on it exactly because 76 is a
        // multiple of four. The embedded pictures thus also check that the loader accepts line
        // breaks inside the data.
        if (out.size() % 77 == 76) out += '\n';  // editors break their lines
    }
    // One or two bytes are left over. One byte fills two characters and takes two '=', two bytes
    // fill three characters and take one.
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Eight motionless particles of size 10 living one second each, white,
// emitted one every 1/8 s: ticks of 0.125 s are exact in binary.
Props stillList() {
    // The rate is not a key of its own: it follows from maxParticles over particleLifespan, 8 / 1
    // = 8 a second. A duration of -1 means endless, and a finish size of -1 keeps the start size,
    // which the gravity case below relies on when it expects 10 after two ticks.
    return {{"maxParticles", integer(8)},
            {"particleLifespan", real(1)},
            {"duration", real(-1)},
            {"emitterType", integer(0)},
            {"speed", real(0)},
            {"angle", real(0)},
            {"startParticleSize", real(10)},
            {"finishParticleSize", real(-1)},
            {"startColorRed", real(1)},
            {"startColorGreen", real(1)},
            {"startColorBlue", real(1)},
            {"startColorAlpha", real(1)},
            {"finishColorRed", real(1)},
            {"finishColorGreen", real(1)},
            {"finishColorBlue", real(1)},
            {"finishColorAlpha", real(1)},
            {"sourcePositionx", real(0)},
            {"sourcePositiony", real(0)}};
}

// The list is taken by value, so the caller's copy stays as it was and can serve for several
// variants. The picture is gzipped first and base64-encoded second; the loader has to undo the
// steps in the opposite order.
Props withEmbedded(Props p, const std::string& png) {
    p["textureImageData"] = str(base64Of(gzipOf(png)));
    return p;
}

// At the eight births a second of stillList, one tick is one birth and eight ticks are one whole
// life, so the tests can read particle counts straight from tick counts.
constexpr float kTick = 0.125f;

// The pointers lead into the vector passed in, so that vector must outlive the result and must not
// be changed while it is in use.
std::vector<const GLRecord*> commands(const std::vector<GLRecord>& r) {
    std::vector<const GLRecord*> out;
    for (const GLRecord& e : r)
        if (e.type == GLRecord::Type::Command) out.push_back(&e);
    return out;
}

// The middle of two opposite corners is the centre of the quad even when it is turned or scaled.
// For corners at x 295 and 305 it is 300.
Vec2 centre(const V3F_C4B_T2F_Quad& q) {
    return Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2);
}

// Counts occurrences of the needle, not lines: two on one line count twice. The callers search for
// a prefix or phrase expected once in a message, which makes the two counts agree.
int linesWith(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class Particles : public ::testing::Test, public testsupport::FrameView {
protected:
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files. The fx folder lets a test put a list and a picture of the same name in
    // different places.
    void SetUp() override {
        dir_ = ::testing::TempDir() + "particles_" + std::to_string(getpid()) + "_" + testsupport::testFileName() + "/";
        mkdir(dir_.c_str(), 0755);
        mkdir((dir_ + "fx").c_str(), 0755);
        openFrame("particles", Rect(0, 0, 960, 640));
        root_->onEnter();  // as the running scene: systems added to it tick
    }
    // Undoes SetUp in reverse: the root leaves the running state, drops its children, and then the
    // frame closes. Clearing the pool lets go of the references that autoreleased systems still
    // have there, so they do not live on into the next test.
    void TearDown() override {
        root_->onExit();
        root_->removeAllChildren();
        closeFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // The stream is a temporary that is destroyed at the end of its statement, so the file is
    // flushed and closed before the path goes back to a caller that loads it at once. A name may
    // start with "fx/", as SetUp made that folder.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
        return dir_ + name;
    }
    std::string writeList(const std::string& name, const Props& p) { return write(name, plistText(p)); }
    // Drives the scheduler by hand, so no real time is involved. It makes n separate updates of
    // one tick and not one long update, since the movement tests depend on how many steps were
    // integrated.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) Director::getInstance()->getScheduler()->update(kTick);
    }
    // The quads of the one particle command of the frame.
    std::vector<V3F_C4B_T2F_Quad> drawnQuads() {
        // Draws a fresh frame and returns copies of its quads, so the result stays valid after a
        // later frame. A fatal ASSERT cannot be used in a function that returns a value, so a
        // wrong command count is reported as a plain failure and gives an empty list, which the
        // callers' size checks then catch.
        auto cmds = commands(frame());
        if (cmds.size() != 1) {
            ADD_FAILURE() << cmds.size() << " commands";
            return {};
        }
        return cmds[0]->quads;
    }

    // As a member it is built before SetUp opens the frame and destroyed after TearDown has closed
    // it.
    testsupport::ScopedHeadless headless_;
    std::string dir_;
};

// --- loading and emitting ---------------------------------------------------------

TEST_F(Particles, ListsWithAnEmbeddedTextureOrATextureFileLoadAndEmit) {
    write("fx/spark.png", pngOf(Color4B(255, 0, 0, 255), 4, true));
    write("spark.png", pngOf(Color4B(0, 255, 0, 255), 4, true));  // the list's folder wins over this one
    Props file = stillList();
    file["textureFileName"] = str("spark.png");
    struct Case {
        const char* name;
        std::string path;
        std::string expectKey;
    };
    // The files are written while this array is built, before the first system is created. The
    // expected keys show where a texture is cached: under the picture's path when the list names
    // one, even if the file is absent and the embedded data is used, and otherwise under the path
    // of the list itself.
    const Case cases[] = {
        {"embedded", writeList("embedded.plist", withEmbedded(stillList(), pngOf(Color4B(0, 0, 255, 255), 4, true))),
         dir_ + "embedded.plist"},
        {"file", writeList("fx/file.plist", file), dir_ + "fx/spark.png"},
        // A file name the list's folder lacks falls back to the embedded picture.
        {"file missing, embedded",
         writeList("fx/both.plist", withEmbedded(
                                        [&] {
                                            Props p = stillList();
                                            p["textureFileName"] = str("absent.png");
                                            return p;
                                        }(),
                                        pngOf(Color4B(0, 0, 255, 255), 4, true))),
         dir_ + "fx/absent.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the load so that the check at the end of the loop covers
        // loading, ticking and drawing. It expects silence in the fallback case too: a missing
        // file is no error when an embedded picture can stand in.
        LogCapture log;
        ParticleSystemQuad* ps = ParticleSystemQuad::create(c.path);
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->getTexture(), nullptr);
        EXPECT_EQ(ps->getTexture()->getCacheKey(), c.expectKey);
        EXPECT_EQ(ps->getTexture()->getPixelsWide(), 4);
        EXPECT_EQ(ps->getTotalParticles(), 8);
        EXPECT_FLOAT_EQ(ps->getEmissionRate(), 8);  // total / life
        EXPECT_EQ(ps->getDuration(), ParticleSystem::DURATION_INFINITY);
        EXPECT_TRUE(ps->isActive());
        EXPECT_EQ(ps->getParticleCount(), 0);
        ps->setPosition(300, 200);
        root_->addChild(ps);
        tick(3);
        EXPECT_EQ(ps->getParticleCount(), 3);
        const auto& r = frame();
        auto cmds = commands(r);
        ASSERT_EQ(cmds.size(), 1u);  // one command for the whole system
        EXPECT_EQ(cmds[0]->nodeClass, "cocos2d::ParticleSystemQuad");
        EXPECT_EQ(cmds[0]->textureKey, c.expectKey);
        ASSERT_EQ(cmds[0]->quads.size(), 3u);
        // The emitter is at (300, 200) and the size is 10, so the quad reaches from 295 to 305 and
        // from 195 to 205. The three particles are motionless and therefore coincide. The vertex
        // colour is white whatever the picture's colour, because the texture is not mixed in at
        // this stage.
        for (const auto& q : cmds[0]->quads) {
            EXPECT_FLOAT_EQ(q.bl.vertices.x, 295);
            EXPECT_FLOAT_EQ(q.tr.vertices.y, 205);
            EXPECT_EQ(q.tl.colors, Color4B(255, 255, 255, 255));
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, 1);  // upright: the picture's bottom row at the bottom
        }
        EXPECT_EQ(linesWith(log.text(), "ParticleSystem"), 0);
        root_->removeChild(ps);
    }
}

TEST_F(Particles, TwoSystemsOfOneTextureBatchIntoOneDraw) {
    const std::string path =
        writeList("a.plist", withEmbedded(stillList(), pngOf(Color4B(255, 255, 255, 255), 4, true)));
    for (int i = 0; i < 2; ++i) {
        ParticleSystemQuad* ps = ParticleSystemQuad::create(path);
        ASSERT_NE(ps, nullptr);
        ps->setPosition(100.0f + 200 * i, 100);
        root_->addChild(ps);
    }
    // Eight ticks fill both systems to their total of 8, which makes the 16 quads. Each system
    // still records its own command; the renderer joins them into one draw because both use the
    // texture of the same list.
    tick(8);
    const auto& r = frame();
    EXPECT_EQ(commands(r).size(), 2u);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawCalls(), 1u);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnQuads(), 16u);
}

// --- emission over time -----------------------------------------------------------

TEST_F(Particles, TotalParticlesCapTheCountAndDurationEndsEmission) {
    const std::string png = pngOf(Color4B(255, 255, 255, 255), 4, true);
    // Forever: one a tick up to eight, then eight as each death makes room.
    ParticleSystemQuad* forever =
        ParticleSystemQuad::create(writeList("forever.plist", withEmbedded(stillList(), png)));
    Props shortList = stillList();
    shortList["duration"] = real(0.5);
    ParticleSystemQuad* brief = ParticleSystemQuad::create(writeList("brief.plist", withEmbedded(shortList, png)));
    ASSERT_TRUE(forever && brief);
    brief->setAutoRemoveOnFinish(true);
    // Once finished, the system is removed from its parent, which drops the parent's reference.
    // The loop goes on reading it for eight more ticks, so the test needs a reference of its own.
    brief->retain();
    root_->addChild(forever);
    root_->addChild(brief);
    const int foreverCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    // 0.5 s at 8 a second: four births, then each lives its second out.
    const int briefCounts[] = {1, 2, 3, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A particle born in tick 1 dies in tick 9, after eight ticks of life. The endless system has
    // a birth in that same tick and stays at 8, while the brief one falls to 3 and reaches 0 in
    // tick 12, when it is removed. It stops being active in tick 4, as 4 * 0.125 reaches its 0.5
    // s, yet that tick still gives birth.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        tick();
        EXPECT_EQ(forever->getParticleCount(), foreverCounts[i]);
        EXPECT_EQ(brief->getParticleCount(), briefCounts[i]);
        EXPECT_EQ(brief->isActive(), i < 3);
        // Removed once finished and empty.
        EXPECT_EQ(brief->getParent() == nullptr, i >= 11);
    }
    EXPECT_TRUE(forever->isFull());
    EXPECT_EQ(root_->getChildrenCount(), 1);  // only the endless one is left
    brief->release();

    // Stopped: no more births, the living ones die out; reset starts over empty.
    forever->stopSystem();
    EXPECT_FALSE(forever->isActive());
    // The system was full with births one tick apart, so one particle dies per tick: 8 - 4 = 4 are
    // left.
    tick(4);
    EXPECT_EQ(forever->getParticleCount(), 4);
    forever->resetSystem();
    EXPECT_TRUE(forever->isActive());
    EXPECT_EQ(forever->getParticleCount(), 0);
    tick(2);
    EXPECT_EQ(forever->getParticleCount(), 2);
    EXPECT_EQ(forever->getParent(), root_);  // not removing itself: autoremove is off
}

TEST_F(Particles, ASystemMadeByHandEmitsAtItsRateUpToItsTotal) {
    ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(3);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTexture(), nullptr);
    // A life of 10 s outlasts the six ticks (0.75 s) below, so no death makes room and the count
    // can be held at 3 only by the total.
    ps->setLife(10);
    ps->setEmissionRate(16);  // two a tick
    ps->setStartSize(4);
    root_->addChild(ps);
    tick();
    EXPECT_EQ(ps->getParticleCount(), 2);
    tick(5);
    EXPECT_EQ(ps->getParticleCount(), 3);
    EXPECT_TRUE(commands(frame()).empty());  // no texture: nothing drawn, like a sprite
    // Emission went on without a texture, so the three living particles show up in the next frame
    // with no further tick.
    ps->setTexture(
        Director::getInstance()->getTextureCache()->addImage(write("w.png", pngOf(Color4B(9, 9, 9, 255), 2, true))));
    EXPECT_EQ(drawnQuads().size(), 3u);

    LogCapture log;
    // A total below zero and one far too large are both refused with null and one log line apiece,
    // which gives the two lines counted below.
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(-1), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(1 << 30), nullptr);
    EXPECT_EQ(linesWith(log.text(), "ParticleSystem: "), 2);
}

TEST_F(Particles, TheSameStartValueGivesTheSameParticles) {
    Props p = stillList();
    p["speed"] = real(50);
    p["speedVariance"] = real(40);
    p["angleVariance"] = real(180);
    p["startParticleSizeVariance"] = real(5);
    p["startColorVarianceRed"] = real(0.5);
    const std::string path = writeList("random.plist", withEmbedded(p, pngOf(Color4B(255, 255, 255, 255), 4, true)));
    // Makes a new system per call and removes it afterwards, because drawnQuads expects a single
    // command in the frame. The start value is set before the first tick, since births draw on the
    // random sequence.
    auto run = [&](uint32_t startValue) {
        ParticleSystemQuad* ps = ParticleSystemQuad::create(path);
        ps->setRandomStart(startValue);
        ps->setPosition(480, 320);
        root_->addChild(ps);
        tick(6);
        std::vector<float> out;
        for (const auto& q : drawnQuads())
            out.insert(out.end(), {q.bl.vertices.x, q.tr.vertices.y, float(q.bl.colors.r)});
        root_->removeChild(ps);
        return out;
    };
    const std::vector<float> a = run(7), b = run(7), c = run(8);
    // Six ticks give six particles, and three numbers are kept from each: 6 * 3 = 18. Checking the
    // size first keeps two empty results from passing as equal.
    ASSERT_EQ(a.size(), 18u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Particles, GravityAndRadiusEmittersMoveTheirParticles) {
    const std::string png = pngOf(Color4B(255, 255, 255, 255), 4, true);
    Props g = stillList();
    g["speed"] = real(80);
    g["angle"] = real(90);  // up
    g["gravityx"] = real(-64);
    Props radius = stillList();
    radius["emitterType"] = integer(1);
    radius["maxRadius"] = real(40);
    radius["minRadius"] = real(40);
    radius["rotatePerSecond"] = real(360);  // a quarter turn in two ticks
    Props shrink = stillList();
    shrink["finishParticleSize"] = real(2);  // 10 -> 2 over a second
    shrink["finishColorAlpha"] = real(0);
    struct Case {
        const char* name;
        Props list;
        Vec2 centre;  // after birth and two ticks, from the emitter
        float size;
    };
    // The radius case turns 360 * 0.25 = 90 degrees at a constant distance of 40 and ends straight
    // above the emitter. The size case goes a quarter of the way from 10 to 2: 10 - 8 * 0.25 = 8.
    const Case cases[] = {
        // dir += accel * dt, then pos += dir * dt, twice: x = -64 * (1 + 2) / 64, y = 80 * 2 / 8
        {"gravity", g, Vec2(-3, 20), 10},
        {"radius", radius, Vec2(0, 40), 10},
        {"size", shrink, Vec2(0, 0), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* ps =
            ParticleSystemQuad::create(writeList(std::string(c.name) + ".plist", withEmbedded(c.list, png)));
        ASSERT_NE(ps, nullptr);
        ps->setPosition(100, 100);
        root_->addChild(ps);
        // A particle is not moved in the tick of its birth, so the two ticks after it are the
        // whole motion. Stopping in between keeps a second particle from being born, and the
        // single quad can be measured.
        tick();  // born
        ps->stopSystem();
        tick(2);
        auto quads = drawnQuads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(centre(quads[0]).x, 100 + c.centre.x, 1e-3);
        EXPECT_NEAR(centre(quads[0]).y, 100 + c.centre.y, 1e-3);
        EXPECT_NEAR(quads[0].tr.vertices.x - quads[0].tl.vertices.x, c.size, 1e-3);
        root_->removeChild(ps);
    }
}

// --- where particles are drawn when things move ---------------------------------------

// Ends its world at the first ancestor named "group", as a system that lives
// in a layer's coordinates does.
class GroupSpaceParticles : public ParticleSystemQuad {
public:
    // Walks upwards and multiplies each parent's transform on from the left, so the outermost is
    // applied last. The loop ends before the group's own transform is taken in; with no ancestor
    // of that name it would run up to the top of the tree.
    Mat4 getNodeToWorldTransform() const override {
        Mat4 t = getNodeToParentTransform();
        for (const Node* p = getParent(); p && p->getName() != "group"; p = p->getParent())
            t = p->getNodeToParentTransform() * t;
        return t;
    }
};

TEST_F(Particles, FreeRelativeAndGroupedParticlesMoveDifferentlyWithTheirParents) {
    const std::string path =
        writeList("still.plist", withEmbedded(stillList(), pngOf(Color4B(255, 255, 255, 255), 4, true)));
    struct Case {
        const char* name;
        ParticleSystem::PositionType type;
        bool groupSpace;
        Vec2 afterParentMoved;   // the parent went from (100, 100) to (150, 100) and scaled by 2
        Vec2 afterEmitterMoved;  // then the system moved by (20, 0) inside it
        Vec2 afterGroupMoved;    // then the outermost node moved by (0, 30)
    };
    using PT = ParticleSystem::PositionType;
    // Free particles stay at (100, 100) whatever moves inside their world. Relative ones follow
    // the parent but not the emitter. Grouped ones follow both, and the emitter's 20 counts double
    // under the parent's scale: 150 + 2 * 20 = 190. In the last case the group lies outside the
    // system's world, so its move of 30 carries even free particles along.
    const Case cases[] = {
        {"free", PT::FREE, false, Vec2(100, 100), Vec2(100, 100), Vec2(100, 100)},
        {"relative", PT::RELATIVE, false, Vec2(150, 100), Vec2(150, 100), Vec2(150, 130)},
        {"grouped", PT::GROUPED, false, Vec2(150, 100), Vec2(190, 100), Vec2(190, 130)},
        // The world ends at the group: free particles stay in the group's space.
        {"free in group space", PT::FREE, true, Vec2(100, 100), Vec2(100, 100), Vec2(100, 130)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* group = Node::create();
        group->setName("group");
        Node* parent = Node::create();
        parent->setPosition(100, 100);
        ParticleSystemQuad* ps = nullptr;
        if (c.groupSpace) {
            // create would make the base class, so the subclass is built in steps: construct,
            // initWithFile, then autorelease. After that the pool owns the first reference, just
            // as the other branch leaves it to be owned, and the common code below needs no
            // release.
            auto* own = new GroupSpaceParticles();
            ASSERT_TRUE(own->initWithFile(path));
            own->autorelease();
            ps = own;
        } else {
            ps = ParticleSystemQuad::create(path);
        }
        ps->setPositionType(c.type);
        ps->setPosition(0, 0);
        parent->addChild(ps);
        group->addChild(parent);
        root_->addChild(group);
        // One birth and then a stop, with no tick after it, so the same single particle is
        // followed through the moves. What changes between the frames is its placement at drawing
        // time, not its state.
        tick();
        ps->stopSystem();
        // Draws anew at each call and so sees the moves made just before. The fallback (-1, -1)
        // equals none of the expected points, so a wrong quad count fails the position checks as
        // well.
        auto at = [&] {
            auto q = drawnQuads();
            return q.size() == 1 ? centre(q[0]) : Vec2(-1, -1);
        };
        EXPECT_EQ(at(), Vec2(100, 100));
        parent->setPosition(150, 100);
        parent->setScale(2);
        EXPECT_NEAR(at().x, c.afterParentMoved.x, 1e-3);
        EXPECT_NEAR(at().y, c.afterParentMoved.y, 1e-3);
        ps->setPosition(20, 0);
        EXPECT_NEAR(at().x, c.afterEmitterMoved.x, 1e-3);
        EXPECT_NEAR(at().y, c.afterEmitterMoved.y, 1e-3);
        group->setPosition(0, 30);
        EXPECT_NEAR(at().x, c.afterGroupMoved.x, 1e-3);
        EXPECT_NEAR(at().y, c.afterGroupMoved.y, 1e-3);
        // The quads keep the node's scale.
        auto q = drawnQuads();
        ASSERT_EQ(q.size(), 1u);
        // The size of 10 times the parent's scale of 2. This holds for free particles too: their
        // position ignores the parent's later move, but their size does not ignore its scale.
        EXPECT_NEAR(q[0].tr.vertices.x - q[0].tl.vertices.x, 20, 1e-3);
        root_->removeChild(group);
    }
}

// --- quads written in place ------------------------------------------------------

// Forty particles in motion: thrown upwards within +-60 degrees at 40 +- 20
// points a second, pulled down, shrinking, changing colour with a spread.
Props movingList() {
    // Starts from stillList and overrides it. The spreads in life, speed, angle, size, colour and
    // start position make the particles differ from one another, so a quad written to the wrong
    // place or with another's data shows up in the comparison.
    Props p = stillList();
    p["maxParticles"] = integer(40);
    p["particleLifespan"] = real(1);
    p["particleLifespanVariance"] = real(0.5);
    p["speed"] = real(40);
    p["speedVariance"] = real(20);
    p["angle"] = real(90);
    p["angleVariance"] = real(60);
    p["gravityy"] = real(-20);
    p["startParticleSize"] = real(8);
    p["startParticleSizeVariance"] = real(4);
    p["finishParticleSize"] = real(2);
    p["startColorGreen"] = real(0.8);
    p["startColorVarianceBlue"] = real(0.3);
    p["finishColorRed"] = real(0.2);
    p["finishColorAlpha"] = real(0);
    p["finishColorVarianceGreen"] = real(0.4);
    p["sourcePositionVariancex"] = real(6);
    return p;
}

TEST_F(Particles, TheFastPathsDrawWhatThePlainUpdateAndNodeSpaceQuadsDraw) {
    const std::string straight = pngOf(Color4B(255, 255, 255, 255), 4, false);
    const std::string premultiplied = pngOf(Color4B(255, 255, 255, 255), 4, true);
    auto with = [](Props p, std::initializer_list<std::pair<const char*, std::string>> changes) {
        for (const auto& kv : changes) p[kv.first] = kv.second;
        return p;
    };
    // A model-view that is not 2-D affine: z depends on x and y.
    Mat4 tilted = Mat4::createTranslation(5, 3, 0);
    // With column-major storage, elements 2 and 6 are the x and y factors of the third row, so z
    // becomes 0.01 x - 0.02 y. A shortcut that transforms x and y alone would lose this.
    tilted.m[2] = 0.01f;
    tilted.m[6] = -0.02f;
    struct Case {
        const char* name;
        Props list;
        const std::string& png;
        Vec2 parentScale;
        float parentRotation;
        Mat4 view;  // handed to the visit
    };
    const Case cases[] = {
        {"free, moved parent", movingList(), straight, Vec2(1, 1), 0, Mat4::IDENTITY},
        {"free, scaled parent", movingList(), straight, Vec2(2, 0.5f), 0, Mat4::createTranslation(-30, 12, 0)},
        {"free, turned parent", movingList(), straight, Vec2(1.5f, 1.5f), 30, Mat4::IDENTITY},
        {"relative", with(movingList(), {{"positionType", integer(1)}}), straight, Vec2(2, 2), 0, Mat4::IDENTITY},
        {"grouped, turned parent", with(movingList(), {{"positionType", integer(2)}}), straight, Vec2(1, 1), -45,
         Mat4::IDENTITY},
        // Upright at birth, turning after.
        {"spinning", with(movingList(), {{"rotationStart", real(0)}, {"rotationEnd", real(270)},
                                         {"rotationEndVariance", real(90)}}),
         straight, Vec2(2, 2), 0, Mat4::IDENTITY},
        {"spinning, turned parent", with(movingList(), {{"rotationStart", real(30)}, {"rotationEnd", real(-90)}}),
         straight, Vec2(1, 1), 20, Mat4::IDENTITY},
        {"radial acceleration", with(movingList(), {{"radialAcceleration", real(-30)}}), straight, Vec2(1, 1), 0,
         Mat4::IDENTITY},
        {"tangential acceleration alone", with(movingList(), {{"tangentialAccelVariance", real(50)}}), straight,
         Vec2(1, 1), 0, Mat4::IDENTITY},
        {"radius mode", with(movingList(), {{"emitterType", integer(1)}, {"maxRadius", real(60)},
                                            {"minRadius", real(5)}, {"rotatePerSecond", real(120)}}),
         straight, Vec2(1, 1), 0, Mat4::IDENTITY},
        {"premultiplied", movingList(), premultiplied, Vec2(1, 1), 0, Mat4::IDENTITY},
        {"not 2-D affine", movingList(), straight, Vec2(1, 1), 0, tilted},
    };
    // Numbers the list files. An embedded texture is cached under the path of its list, so two
    // cases sharing a name would also share that key, although one of them needs a premultiplied
    // picture and the others a straight one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeList("moving" + std::to_string(n++) + ".plist", withEmbedded(c.list, c.png));
        // Two equal scenes, one of each system, ticking together.
        ParticleSystemQuad* fast = ParticleSystemQuad::create(path);
        auto* plain = new testsupport::PlainParticles<ParticleSystemQuad>();
        ASSERT_TRUE(plain->initWithFile(path));
        plain->autorelease();
        ASSERT_NE(fast, nullptr);
        Node* parents[2];
        ParticleSystemQuad* systems[2] = {fast, plain};
        for (int k = 0; k < 2; ++k) {
            // Equal start values give both systems the same random sequence, and equal placements
            // give them the same births. Any difference in the records then comes from the way the
            // quads are made.
            systems[k]->setRandomStart(77);
            systems[k]->setPosition(40, 20);
            parents[k] = Node::create();
            parents[k]->setPosition(300, 200);
            parents[k]->setScaleX(c.parentScale.x);
            parents[k]->setScaleY(c.parentScale.y);
            parents[k]->setRotation(c.parentRotation);
            parents[k]->addChild(systems[k]);
            root_->addChild(parents[k]);
        }
        // Draws one parent's subtree alone, with the case's view as the transform from above. Both
        // parents hang under root_ to be ticked, but their records must be kept apart to be
        // compared.
        auto recordOf = [&](int k) { return testsupport::drawFrame(view_, parents[k], c.view); };
        // Births, deaths, a restart, frames without births after a stop, and
        // moves of the parent and the emitter between the frames.
        for (int step = 0; step < 30; ++step) {
            // The nodes are moved before the update, so births take place at the new position and
            // older free particles are left behind. The reset at step 20 empties the system, and
            // the stop at step 26 leaves four frames in which particles only move and die.
            for (int k = 0; k < 2; ++k) {
                parents[k]->setPosition(300.0f + 7 * step, 200.0f - 3 * step);
                systems[k]->setPosition(40.0f - 2 * step, 20.0f + step);
                if (step == 20) systems[k]->resetSystem();
                if (step == 26) systems[k]->stopSystem();
            }
            // At 40 births a second a step of 1/12 s brings about 3.3 of them, so the count per
            // step varies and the remainder is carried over, unlike the even ticks of the other
            // tests.
            Director::getInstance()->getScheduler()->update(1.0f / 12);
            ASSERT_EQ(fast->getParticleCount(), plain->getParticleCount());
            const std::vector<GLRecord> drawn = recordOf(0);
            const std::vector<GLRecord> plainlyDrawn = recordOf(1);
            // Two empty records would match as well. Just before the restart, 20 updates or about
            // 1.7 s in, the system must show more than 20 quads, which proves that the comparison
            // has something to compare.
            if (step == 19) {
                ASSERT_EQ(commands(drawn).size(), 1u);
                EXPECT_GT(commands(drawn)[0]->quads.size(), 20u);
            }
            // recordsMatch returns an empty string for equal records. Comparing with "" instead of
            // testing a bool makes a failure print the returned text.
            EXPECT_EQ(testsupport::recordsMatch(drawn, plainlyDrawn), "") << "after step " << step;
        }
        for (Node* p : parents) root_->removeChild(p);
    }
}

// --- blending -------------------------------------------------------------------

TEST_F(Particles, PremultipliedTexturesTakeOneForSourceAlphaAndPremultipliedColours) {
    Props additive = stillList();
    additive["blendFuncSource"] = integer(0x0302);  // SRC_ALPHA
    additive["blendFuncDestination"] = integer(1);  // ONE
    additive["startColorRed"] = real(1);
    additive["startColorGreen"] = real(0);
    additive["startColorAlpha"] = real(0.5);
    // Copied before the blend keys are erased, so the two lists differ in nothing else. Without
    // the keys the system takes the blend that suits its texture.
    Props unset = additive;
    unset.erase("blendFuncSource");
    unset.erase("blendFuncDestination");
    const std::string withAlpha = pngOf(Color4B(255, 255, 255, 255), 4, true);  // premultiplied at decode
    const std::string opaque = pngOf(Color4B(255, 255, 255, 255), 4, false);    // RGB: straight
    struct Case {
        const char* name;
        Props list;
        const std::string& png;
        BlendFunc blend;
        Color4B colour;
    };
    // Half alpha is 0.5 * 255 = 127.5, rounded to 128. With a premultiplied texture the colour is
    // scaled by it too, so red 255 becomes 128, and the source factor turns from SRC_ALPHA into
    // ONE because alpha must not be applied twice. With a straight texture both stay as given.
    const Case cases[] = {
        {"additive, premultiplied", additive, withAlpha, BlendFunc{glconst::ONE, glconst::ONE},
         Color4B(128, 0, 128, 128)},
        {"additive, straight", additive, opaque, BlendFunc{glconst::SRC_ALPHA, glconst::ONE},
         Color4B(255, 0, 255, 128)},
        {"unset, premultiplied", unset, withAlpha, BlendFunc::ALPHA_PREMULTIPLIED, Color4B(128, 0, 128, 128)},
        {"unset, straight", unset, opaque, BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(255, 0, 255, 128)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* ps =
            ParticleSystemQuad::create(writeList("b" + std::to_string(n++) + ".plist", withEmbedded(c.list, c.png)));
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->getBlendFunc(), c.blend);
        EXPECT_EQ(ps->isOpacityModifyRGB(), ps->getTexture()->hasPremultipliedAlpha());
        root_->addChild(ps);
        // One tick gives one particle that still has its start colour. More ticks would move it
        // towards the finish colour, where green and alpha are 1, and the exact comparison below
        // would no longer hold.
        tick();
        const auto& r = frame();
        auto cmds = commands(r);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0]->blend, c.blend);
        EXPECT_EQ(cmds[0]->quads[0].tl.colors, c.colour);
        root_->removeChild(ps);
    }
    // A blend set later is adjusted the same way.
    ParticleSystemQuad* ps = ParticleSystemQuad::create(writeList("later.plist", withEmbedded(unset, withAlpha)));
    ps->setBlendFunc(BlendFunc{glconst::SRC_ALPHA, glconst::ONE_MINUS_SRC_ALPHA});
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

// --- bad lists and textures ----------------------------------------------------------

TEST_F(Particles, ABadListOrTextureGivesOneLineAndNull) {
    const std::string png = pngOf(Color4B(255, 255, 255, 255), 4, true);
    // An empty value removes the key and any other value replaces it, so one helper serves both
    // the missing and the wrong entries.
    auto with = [](Props p, const char* key, const std::string& value) {
        if (value.empty())
            p.erase(key);
        else
            p[key] = value;
        return p;
    };
    // The signature is that of a PNG file but no chunk follows it. The file is thus found and
    // opened, and the failure comes from decoding, which has a message different from that of a
    // missing file.
    write("fx/broken.png", "\x89PNG\r\n\x1a\n but nothing more");
    struct Case {
        const char* name;
        std::string file;  // as given to create
        const char* says;  // in our line
    };
    // Each entry spoils one stage of loading: finding the list, parsing it, its numbers, the
    // texture file, then base64, gzip and picture of the embedded data. Where a number is at fault
    // the picture is good, so the message can only come from that number.
    const Case cases[] = {
        {"missing list", dir_ + "nothing.plist", "not found"},
        {"not XML", write("junk.plist", "this is { not a property list"), "is not a particle list"},
        {"an array", write("array.plist", "<plist><array><integer>1</integer></array></plist>"),
         "is not a particle list"},
        {"no maxParticles", writeList("nomax.plist", with(withEmbedded(stillList(), png), "maxParticles", "")),
         "no maxParticles"},
        {"too many particles",
         writeList("huge.plist", with(withEmbedded(stillList(), png), "maxParticles", integer(2000000000))),
         "the limit"},
        {"unknown emitter", writeList("emitter.plist", with(withEmbedded(stillList(), png), "emitterType", integer(7))),
         "emitterType"},
        {"no texture at all", writeList("none.plist", stillList()), "names no texture"},
        {"texture file missing", writeList("fx/nofile.plist", with(stillList(), "textureFileName", str("gone.png"))),
         "not found"},
        {"texture file corrupt", writeList("fx/broken.plist", with(stillList(), "textureFileName", str("broken.png"))),
         "cannot be loaded"},
        {"embedded not base64", writeList("b64.plist", with(stillList(), "textureImageData", str("&&&&"))),
         "not base64"},
        {"embedded not gzip", writeList("raw.plist", with(stillList(), "textureImageData", str(base64Of(png)))),
         "does not inflate"},
        {"embedded truncated",
         writeList("cut.plist", with(stillList(), "textureImageData", str(base64Of(gzipOf(png).substr(0, 30))))),
         "does not inflate"},
        {"embedded no picture",
         writeList("garbage.plist",
                   with(stillList(), "textureImageData", str(base64Of(gzipOf("hello, not a picture"))))),
         "no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(ParticleSystemQuad::create(c.file), nullptr);
        const std::string text = log.text();
        // Exactly one line with our prefix: none would leave the failure unexplained, and two
        // would mean that two layers report the same cause.
        EXPECT_EQ(linesWith(text, "ParticleSystem: "), 1) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The line names the list (a lower layer may add its own cause).
        const std::string base = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_NE(text.find(base), std::string::npos) << text;
    }
    // The subclass path (construct, then initWithFile) fails the same way.
    LogCapture log;
    // This object was never handed to the pool, so the test still owns it after the failed init
    // and deletes it directly.
    auto* own = new ParticleSystemQuad();
    EXPECT_FALSE(own->initWithFile(""));
    delete own;
    EXPECT_EQ(linesWith(log.text(), "ParticleSystem: "), 1);
}

TEST_F(Particles, AnUnknownBlendFallsBackToTheTexturesWithALine) {
    Props p = stillList();
    // The destination factor is a valid one, yet the pair is replaced as a whole: the result is
    // the default for a premultiplied texture, not a mix of the two. Unlike the cases above, this
    // mistake costs one log line and not the system.
    p["blendFuncSource"] = integer(12345);
    p["blendFuncDestination"] = integer(1);
    LogCapture log;
    ParticleSystemQuad* ps =
        ParticleSystemQuad::create(writeList("blend.plist", withEmbedded(p, pngOf(Color4B(1, 2, 3, 255), 4, true))));
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(linesWith(log.text(), "unknown blend"), 1);
}

// --- Lua -------------------------------------------------------------------------------

TEST_F(Particles, ScriptsSeeTheQuadSystemWithItsBaseChainToNode) {
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ParticleSystemQuad* ps = ParticleSystemQuad::create(
        writeList("lua.plist", withEmbedded(stillList(), pngOf(Color4B(255, 255, 255, 255), 4, true))));
    ASSERT_NE(ps, nullptr);
    ps->setPosition(12, 34);
    // The object is pushed as a plain node on purpose. The script must still see
    // cc.ParticleSystemQuad as its type, which shows that the binding goes by the object's real
    // class, while the position getters come from the node's part of the chain.
    object_to_luaval<Node>(L, "cc.Node", ps);
    lua_setglobal(L, "ps");
    engine->executeString(R"(
        result = table.concat({tolua.type(ps), ps:getPositionX(), ps:getPositionY(),
                               tostring(cc.ParticleSystemQuad ~= nil), tostring(cc.ParticleSystem ~= nil)}, " ")
    )");
    lua_getglobal(L, "result");
    const char* result = lua_tostring(L, -1);
    EXPECT_STREQ(result ? result : "nil", "cc.ParticleSystemQuad 12 34 true true");
    lua_pop(L, 1);
    // The engine was set on a process-wide manager, so it is taken off again for the tests that
    // follow.
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

// --- a real window ---------------------------------------------------------------------

TEST(ParticlesWindow, ParticlesDrawTheirColourWhereTheRecordPutsThem) {
    SKIP_WITHOUT_DISPLAY();
    GLView* view = testsupport::openView("particles", Rect(0, 0, 200, 100), true);
    if (!view) GTEST_SKIP() << "no GL window could be made";
    GL::setRecording(true);
    // This test does not use the fixture, so it makes its own folder, root node and view and has
    // to put them away itself at the end.
    const std::string dir = ::testing::TempDir() + "particles_window_" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0755);
    Props p = stillList();
    p["startParticleSize"] = real(20);
    // Green and blue are zero at both ends of the life, and the texture is white, so the square is
    // pure red at whatever age it is drawn.
    p["startColorGreen"] = real(0);
    p["startColorBlue"] = real(0);
    p["finishColorGreen"] = real(0);
    p["finishColorBlue"] = real(0);
    const std::string path = dir + "red.plist";
    std::ofstream(path) << plistText(withEmbedded(p, pngOf(Color4B(255, 255, 255, 255), 8, true)));
    Node* root = new Node();
    // The root must be running before the system is added, or the scheduler update below would not
    // reach it and no particle would be born.
    root->onEnter();
    {
        ParticleSystemQuad* ps = ParticleSystemQuad::create(path);
        ASSERT_NE(ps, nullptr);
        ps->setPosition(100, 50);
        root->addChild(ps);
        Director::getInstance()->getScheduler()->update(kTick);
        auto cmds = commands(testsupport::drawFrame(view, root));
        ASSERT_EQ(cmds.size(), 1u);
        ASSERT_EQ(cmds[0]->quads.size(), 1u);
        EXPECT_FLOAT_EQ(cmds[0]->quads[0].bl.vertices.x, 90);
        // The square of size 20 around (100, 50) covers x 90 to 110 and y 40 to 60. The point (91,
        // 41) is just inside its lower left corner, and x = 88 is two points beyond its left side.
        // The margins of 3 allow for rounding in the frame buffer.
        const Color4B inside = GL::readPixel(100, 50), edge = GL::readPixel(91, 41), outside = GL::readPixel(88, 50);
        EXPECT_NEAR(inside.r, 255, 3);
        EXPECT_NEAR(inside.g, 0, 3);
        EXPECT_NEAR(edge.r, 255, 3);
        EXPECT_NEAR(outside.r, 0, 3);
    }
    root->onExit();
    root->release();
    GL::resetRecording();
    testsupport::closeView(view);
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
