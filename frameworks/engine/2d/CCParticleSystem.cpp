/*
 * Builds a particle emitter from a property list and moves its particles each frame. Loading
 * checks the list, sizes the particle array, copies the settings, and resolves the texture last,
 * because the blend drawn with depends on both. While the node is entered, update ages and moves
 * the live particles, then lets addParticle fill free slots, and finally may remove the node from
 * its parent. Live particles sit packed in the first _particleCount slots of _particles, so births
 * append at the end and deaths move the last one into the gap. drawnPlacement gives drawing code
 * the transform that undoes the emitter's later moves.
 */
#include "2d/CCParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"

namespace cocos2d {

namespace {

// More particles than any effect needs; a list asking beyond it is refused
// rather than allowed to take gigabytes.
constexpr int kMaxParticles = 100000;
// The inflated embedded picture (an encoded image file, not its pixels).
constexpr size_t kMaxEmbeddedBytes = 64u << 20;

constexpr float kRadiansPerDegree = static_cast<float>(M_PI) / 180.0f;

// A number of the list; `fallback` when absent or not finite.
float number(const ValueMap& d, const char* key, float fallback = 0.0f) {
    auto it = d.find(key);
    if (it == d.end()) return fallback;
    const double v = it->second.asDouble();
    // The test is on the double, so a NaN or infinity in the list becomes the fallback before it
    // can reach the particle arithmetic.
    return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// An absent key and an empty string look the same to the caller; textureOfList treats both as not
// given.
std::string text(const ValueMap& d, const char* key) {
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second.asString();
}

// Builds four keys from the prefix, so "startColor" reads startColorRed, startColorGreen,
// startColorBlue and startColorAlpha. An absent channel is 0, alpha included.
Color4F colour(const ValueMap& d, const std::string& prefix) {
    return Color4F(number(d, (prefix + "Red").c_str()), number(d, (prefix + "Green").c_str()),
                   number(d, (prefix + "Blue").c_str()), number(d, (prefix + "Alpha").c_str()));
}

// The GL factors from SRC_COLOR to ONE_MINUS_DST_COLOR have consecutive values, so a range test
// covers them; ZERO and ONE lie outside it. The -1 that stands for an absent key is refused.
bool knownBlendFactor(int f) {
    return f == static_cast<int>(glconst::ZERO) || f == static_cast<int>(glconst::ONE) ||
           (f >= static_cast<int>(glconst::SRC_COLOR) && f <= static_cast<int>(glconst::ONE_MINUS_DST_COLOR));
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64; blanks and line breaks between the characters are
// skipped, '=' ends the data. False on any other character.
bool decodeBase64(const std::string& in, std::vector<unsigned char>* out) {
    out->clear();
    out->reserve(in.size() / 4 * 3);
    // acc collects six bits a character and bits counts those not yet written out. "TWFu" has the
    // values 19, 22, 5 and 46: after the second there are 12 bits, the top eight give 77 ('M') and
    // four stay for the next byte. Older bits fall off the top of acc harmlessly, as only the low
    // ones are read.
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : in) {
        if (ch == '=') break;
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        // strchr also matches the terminating zero of kBase64, so a zero character in the input is
        // kept away from it and refused.
        const char* at = ch ? strchr(kBase64, ch) : nullptr;
        if (!at) return false;
        const int v = static_cast<int>(at - kBase64);
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    // Input of nothing but blanks or padding counts as a failure too.
    return !out->empty();
}

// Inflates gzip or zlib data (zlib tells them apart by their header), up to
// kMaxEmbeddedBytes.
bool inflateAll(const std::vector<unsigned char>& in, std::vector<unsigned char>* out) {
    z_stream zs{};
    // 15 is the largest window; adding 32 makes zlib detect a gzip or zlib header by itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    out->clear();
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out->size() >= kMaxEmbeddedBytes) break;
        const size_t at = out->size();
        // The buffer starts at 4096 bytes and doubles from what is filled so far, cut at the
        // limit. Resizing may move the storage, so next_out is set again from data() on each pass.
        out->resize(std::min(kMaxEmbeddedBytes, std::max<size_t>(at * 2, 4096)));
        zs.next_out = out->data() + at;
        zs.avail_out = static_cast<uInt>(out->size() - at);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Trims the part inflate left unused, so size() is the count of real bytes and the next
        // pass appends right after them.
        out->resize(out->size() - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated input
    }
    inflateEnd(&zs);
    // Only a stream that reached its own end counts. Stopping at the size limit leaves rc at Z_OK,
    // and truncated or corrupt data leaves an error code, so these return false.
    return rc == Z_STREAM_END;
}

}  // namespace

// The low bit is forced on because the xorshift generator never leaves zero: every draw would then
// be -1.
ParticleSystem::ParticleSystem() : _random(std::random_device{}() | 1u) {}

ParticleSystem::~ParticleSystem() {
    // Gives back the reference taken in setTexture.
    if (_texture) _texture->release();
}

std::string ParticleSystem::getDescription() const {
    return "<ParticleSystem | Tag = " + std::to_string(_tag) + ", Particles = " + std::to_string(_totalParticles) + ">";
}

bool ParticleSystem::init() { return initWithTotalParticles(0); }

// Resets the run state and the storage but not the settings such as life, speed or emission rate.
// A refused count leaves the system as it was.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    if (numberOfParticles < 0 || numberOfParticles > kMaxParticles) {
        log("ParticleSystem: %d particles asked for, the limit is 0 to %d", numberOfParticles, kMaxParticles);
        return false;
    }
    _totalParticles = numberOfParticles;
    // The array gets its full size here and does not grow later, so update can hold a plain
    // pointer into it while particles die.
    _particles.assign(static_cast<size_t>(numberOfParticles), Particle());
    _particleCount = 0;
    _isActive = true;
    _elapsed = 0;
    _emitCounter = 0;
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    if (plistFile.empty()) {
        log("ParticleSystem: no particle list named");
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    bool found = false;
    // Absolute names count as found by the lookup: ask the disk too.
    const std::string full = files->fullPathForFilename(plistFile, &found);
    if (!found || !files->isFileExist(full)) {
        log("ParticleSystem: particle list %s not found", plistFile.c_str());
        return false;
    }
    // An unreadable file is named, with its cause, by the reader's own line.
    const ValueMap dict = files->getValueMapFromFile(full);
    if (dict.empty()) {
        log("ParticleSystem: %s is not a particle list", plistFile.c_str());
        return false;
    }
    // Keeps the slash, since the texture's name is appended directly: "fx/fire.plist" gives "fx/".
    // A name without a slash gives an empty folder.
    const size_t slash = full.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    return initWithDictionary(dict, dirname, full);
}

// The count and the emitter type are checked before anything is changed. The texture comes last,
// so a failure there returns false with the new settings already in place.
bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& dirname, const std::string& listName) {
    const char* name = listName.c_str();
    if (d.find("maxParticles") == d.end()) {
        log("ParticleSystem: %s has no maxParticles", name);
        return false;
    }
    const float total = number(d, "maxParticles");
    // The range is tested while the value is still a float, so the later cast to int always fits.
    // A fraction is cut: 12.7 makes room for 12.
    if (!(total >= 1 && total <= kMaxParticles)) {
        log("ParticleSystem: %s asks for %g particles, the limit is 1 to %d", name, total, kMaxParticles);
        return false;
    }
    // An absent emitterType reads as 0, which is gravity mode.
    const int emitterType = static_cast<int>(number(d, "emitterType"));
    if (emitterType != static_cast<int>(Mode::GRAVITY) && emitterType != static_cast<int>(Mode::RADIUS)) {
        log("ParticleSystem: %s has the unknown emitterType %d", name, emitterType);
        return false;
    }
    if (!initWithTotalParticles(static_cast<int>(total))) return false;

    _duration = number(d, "duration", DURATION_INFINITY);
    // All negative durations become the one value that update compares against exactly.
    if (_duration < 0) _duration = DURATION_INFINITY;
    _angle = number(d, "angle");
    _angleVar = number(d, "angleVariance");
    _life = std::max(0.0f, number(d, "particleLifespan"));
    _lifeVar = number(d, "particleLifespanVariance");
    // This rate keeps the system about full: 300 particles living 1.5 seconds need 200 births a
    // second. A life of zero gives rate 0, which update takes as no emission.
    _emissionRate = _life > 0 ? static_cast<float>(_totalParticles) / _life : 0.0f;

    _startColor = colour(d, "startColor");
    _startColorVar = colour(d, "startColorVariance");
    _endColor = colour(d, "finishColor");
    _endColorVar = colour(d, "finishColorVariance");
    _startSize = number(d, "startParticleSize");
    _startSizeVar = number(d, "startParticleSizeVariance");
    // Without a finish size the marker value makes addParticle keep each particle at its start
    // size.
    _endSize = number(d, "finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    _endSizeVar = number(d, "finishParticleSizeVariance");
    _startSpin = number(d, "rotationStart");
    _startSpinVar = number(d, "rotationStartVariance");
    _endSpin = number(d, "rotationEnd");
    _endSpinVar = number(d, "rotationEndVariance");

    // The list's emitter position is where the system stands until the game
    // places it.
    setPosition(number(d, "sourcePositionx"), number(d, "sourcePositiony"));
    _posVar = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));

    _emitterMode = static_cast<Mode>(emitterType);
    _modeA.gravity = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    _modeA.speed = number(d, "speed");
    _modeA.speedVar = number(d, "speedVariance");
    _modeA.radialAccel = number(d, "radialAcceleration");
    _modeA.radialAccelVar = number(d, "radialAccelVariance");
    _modeA.tangentialAccel = number(d, "tangentialAcceleration");
    _modeA.tangentialAccelVar = number(d, "tangentialAccelVariance");
    // Particles in radius mode start at maxRadius and move to minRadius over their life.
    _modeB.startRadius = number(d, "maxRadius");
    _modeB.startRadiusVar = number(d, "maxRadiusVariance");
    _modeB.endRadius = number(d, "minRadius");
    _modeB.endRadiusVar = number(d, "minRadiusVariance");
    _modeB.rotatePerSecond = number(d, "rotatePerSecond");
    _modeB.rotatePerSecondVar = number(d, "rotatePerSecondVariance");

    const int positionType = static_cast<int>(number(d, "positionType"));
    // An unknown position type is free.
    const bool knownPosition = positionType == static_cast<int>(PositionType::RELATIVE) ||
                               positionType == static_cast<int>(PositionType::GROUPED);
    _positionType = knownPosition ? static_cast<PositionType>(positionType) : PositionType::FREE;
    _yCoordFlipped = number(d, "yCoordFlipped", 1) != 0;

    // One key is enough to ask for a blend, but the other then reads as -1, fails the check, and
    // the blend follows the texture.
    if (d.find("blendFuncSource") != d.end() || d.find("blendFuncDestination") != d.end()) {
        const int src = static_cast<int>(number(d, "blendFuncSource", -1));
        const int dst = static_cast<int>(number(d, "blendFuncDestination", -1));
        if (knownBlendFactor(src) && knownBlendFactor(dst)) {
            _requestedBlend = BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)};
            _blendRequested = true;
        } else {
            log("ParticleSystem: %s has the unknown blend %d, %d; blending by the texture instead", name, src, dst);
        }
    }

    Texture2D* texture = textureOfList(d, dirname, listName);
    if (!texture) return false;
    // Must come after the blend settings above, because setTexture works out the final blend from
    // them.
    setTexture(texture);
    return true;
}

// Tries the picture file first, then a texture already cached under the key, and only then decodes
// the embedded data. The caller does not release the result; setTexture takes its own reference.
Texture2D* ParticleSystem::textureOfList(const ValueMap& d, const std::string& dirname, const std::string& listName) {
    const char* name = listName.c_str();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) {
        log("ParticleSystem: %s: no texture cache any more", name);
        return nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string file = text(d, "textureFileName");
    const std::string data = text(d, "textureImageData");
    std::string path;
    if (!file.empty()) path = files->isAbsolutePath(file) ? file : dirname + file;
    if (!path.empty()) {
        bool found = false;
        const std::string full = files->fullPathForFilename(path, &found);
        if (found && files->isFileExist(full)) {
            // A picture that does not decode is named by the decoder's own line.
            if (Texture2D* t = cache->addImage(full)) return t;
            // With embedded data at hand, a file that fails to load is not an error yet: control
            // falls through to the data below.
            if (data.empty()) {
                log("ParticleSystem: %s: the texture %s cannot be loaded", name, full.c_str());
                return nullptr;
            }
        } else if (data.empty()) {
            log("ParticleSystem: %s: the texture %s is not found and none is embedded", name, path.c_str());
            return nullptr;
        }
    }
    if (data.empty()) {
        log("ParticleSystem: %s names no texture", name);
        return nullptr;
    }
    // Embedded pictures are cached under the file name they stand for, or the list's own.
    const std::string key = path.empty() ? listName : path;
    // Asking the cache first spares a second system using the same picture the base64 and inflate
    // work.
    if (Texture2D* t = cache->getTextureForKey(key)) return t;
    std::vector<unsigned char> packed, bytes;
    if (!decodeBase64(data, &packed)) {
        log("ParticleSystem: %s: the embedded texture is not base64", name);
        return nullptr;
    }
    if (!inflateAll(packed, &bytes)) {
        log("ParticleSystem: %s: the embedded texture does not inflate (not gzip or zlib data, or over %zu bytes)",
            name, kMaxEmbeddedBytes);
        return nullptr;
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())))
        texture = cache->addImage(image, key);
    // Drops the reference from new, whether or not a texture was made.
    image->release();
    if (!texture) log("ParticleSystem: %s: the embedded texture is no picture", name);
    return texture;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Lower priorities run first, so nodes updated at the default 0 have already moved the emitter
    // when its particles are born this frame.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (texture != _texture) {
        // The new texture is retained before the old one is released, and setting the same texture
        // again leaves the count alone. The blend is refreshed in both cases.
        if (texture) texture->retain();
        if (_texture) _texture->release();
        _texture = texture;
    }
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    _requestedBlend = blendFunc;
    _blendRequested = true;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    const bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = premultiplied;
    // With no blend asked for, the choice is made afresh for each texture. A requested blend is
    // kept apart in _requestedBlend, so swapping between premultiplied and plain textures does not
    // lose it.
    if (!_blendRequested) {
        _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        return;
    }
    _blendFunc = _requestedBlend;
    // Colour already multiplied by alpha must not be multiplied again.
    if (premultiplied && _blendFunc.src == glconst::SRC_ALPHA) _blendFunc.src = glconst::ONE;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    _emitCounter = 0;
    // Dropping the count is enough to remove the particles; their slots stay allocated and are
    // overwritten at the next births.
    _particleCount = 0;
}

// Clears only the emission state. update goes on moving the live particles, as that part does not
// look at _isActive.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

// Needs a free slot: the caller must make sure that _particleCount is below _totalParticles. The
// slot may hold an old particle's values, so each field the current mode reads has to be written
// here; those of the other mode keep what they had.
void ParticleSystem::addParticle(const Vec2& birthPlace) {
    Particle& p = _particles[static_cast<size_t>(_particleCount++)];
    // A life of 2 with variance 0.5 gives 1.5 to 2.5 seconds. A result below zero becomes zero,
    // and such a particle goes at the next update.
    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    p.pos.x = _posVar.x * randomMinus1To1();
    p.pos.y = _posVar.y * randomMinus1To1();

    auto vary = [this](const Color4F& base, const Color4F& var) {
        auto clamp01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        // Each draw is its own statement because the order in which call arguments are evaluated
        // is not fixed. This way the same start value gives red, green, blue and alpha the same
        // draws everywhere.
        const float r = clamp01(base.r + var.r * randomMinus1To1());
        const float g = clamp01(base.g + var.g * randomMinus1To1());
        const float b = clamp01(base.b + var.b * randomMinus1To1());
        const float a = clamp01(base.a + var.a * randomMinus1To1());
        return Color4F(r, g, b, a);
    };
    const Color4F start = vary(_startColor, _startColorVar);
    const Color4F end = vary(_endColor, _endColorVar);
    const float life = p.timeToLive;
    // The steady change that takes a value from start to end over the life: 1 to 0 in 2 seconds is
    // -0.5. A life of zero gives no change instead of a division by zero.
    auto perSecond = [life](float from, float to) { return life > 0 ? (to - from) / life : 0.0f; };
    p.color = start;
    p.deltaColor = Color4F(perSecond(start.r, end.r), perSecond(start.g, end.g), perSecond(start.b, end.b),
                           perSecond(start.a, end.a));

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p.size = startSize;
    // An exact comparison is right here, as the marker is assigned and never computed. This branch
    // also draws one random number fewer.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.deltaSize = perSecond(startSize, endSize);
    }
    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = perSecond(startSpin, endSpin);
    // Births only switch this flag on. It goes off again in update when no particle is left.
    _spinning = _spinning || p.rotation != 0 || p.deltaRotation != 0;

    // Grouped particles are drawn at pos alone, so their birth place is never read.
    if (_positionType != PositionType::GROUPED) p.startPos = birthPlace;

    const float a = (_angle + _angleVar * randomMinus1To1()) * kRadiansPerDegree;
    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _modeA.speed + _modeA.speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = _modeA.radialAccel + _modeA.radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _modeA.tangentialAccel + _modeA.tangentialAccelVar * randomMinus1To1();
        _accelerating = _accelerating || p.radialAccel != 0 || p.tangentialAccel != 0;
    } else {
        const float startRadius = _modeB.startRadius + _modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = perSecond(startRadius, endRadius);
        p.angle = a;
        // Holds radians a second despite the field's name, because update adds it to p.angle,
        // which is in radians: 180 in the settings is stored as about 3.14.
        p.degreesPerSecond =
            (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * randomMinus1To1()) * kRadiansPerDegree;
        // Replaces the position drawn from _posVar above, so the position variance has no effect
        // in radius mode. An angle of 90 degrees and a radius of 50 start at about (0, 50).
        p.pos = Vec2(std::cos(a), std::sin(a)) * startRadius;
    }
}

// Gives the transform that Placement::at applies to birth places. For an unrotated FREE emitter
// that was at (100, 0) at a birth and is now at (130, 0), back shifts by -130, the birth place
// becomes (-30, 0), and the particle is drawn 30 to the left of its own pos, which is where it was
// in the world.
ParticleSystem::Placement ParticleSystem::drawnPlacement() const {
    Placement place;
    if (_positionType == PositionType::GROUPED) return place;
    const bool free = _positionType == PositionType::FREE;
    place.grouped = false;
    place.back = (free ? getWorldToNodeTransform() : getNodeToParentTransform().getInversed()).toAffine();
    // In FREE mode the emitter's origin now maps to zero in its own space by definition; in
    // RELATIVE mode it is found by mapping the node's position back from the parent's space.
    place.now = free ? Vec2::ZERO : place.back.apply(_position);
    const AffineTransform& b = place.back;
    // Exact equality is enough: a matrix that is off by rounding merely takes the full product in
    // at().
    place.shifts = b.a == 1 && b.b == 0 && b.c == 0 && b.d == 1;
    return place;
}

void ParticleSystem::update(float dt) {
    // The negated test catches NaN as well as negative steps; either would spoil every live
    // particle at once.
    if (!(dt >= 0) || !std::isfinite(dt)) return;

    // The particles alive age first; the ones born below start at their full
    // life. The settings are read once (a particle's floats could be the
    // settings' for all the compiler knows).
    const bool gravity = _emitterMode == Mode::GRAVITY;
    const bool accelerating = _accelerating;
    const Vec2 g = _modeA.gravity;
    Particle* particles = _particles.data();
    int count = _particleCount;
    for (int i = 0; i < count;) {
        Particle& p = particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last live particle fills the gap and i stays put, so the moved one is aged in
            // this same pass. With 5 alive and slot 1 dying, slot 4 moves to 1 and the count
            // becomes 4. The order of particles is therefore not kept.
            p = particles[--count];
            continue;
        }
        if (gravity) {
            Vec2 accel = g;
            if (accelerating && (p.radialAccel != 0 || p.tangentialAccel != 0)) {
                Vec2 radial;
                const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
                // A particle exactly on the emitter has no direction outward; radial stays zero,
                // which avoids dividing by zero and leaves only gravity acting on it.
                if (len > 0) radial = p.pos * (1.0f / len);
                // The tangential direction is the radial one turned a quarter counterclockwise:
                // (1, 0) becomes (0, 1).
                accel = accel + radial * p.radialAccel + Vec2(-radial.y, radial.x) * p.tangentialAccel;
            }
            // The velocity is updated before the position, so this step already moves with the new
            // speed.
            p.dir = p.dir + accel * dt;
            p.pos = p.pos + p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        const float size = p.size + p.deltaSize * dt;
        // Rounding, or a long step, could carry a shrinking size just below zero; it is held at
        // zero.
        p.size = size > 0.0f ? size : 0.0f;
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    _particleCount = count;
    // The flags speak for all live particles, so they can be cleared only when none is left.
    if (count == 0) _accelerating = _spinning = false;

    if (_isActive && _emissionRate > 0) {
        const float interval = 1.0f / _emissionRate;
        // Time counts towards births only while there is room. At 200 births a second the interval
        // is 0.005, so a step of 0.016 gives three births and carries about 0.001 over to the next
        // frame.
        if (_particleCount < _totalParticles) _emitCounter += dt;
        if (_particleCount < _totalParticles && _emitCounter >= interval) {
            // The emitter stands still while it gives birth: where it is
            // (in the space of the position type) is asked once.
            const Vec2 birthPlace = _positionType == PositionType::FREE ? convertToWorldSpace(Vec2::ZERO) : _position;
            while (_particleCount < _totalParticles && _emitCounter >= interval) {
                addParticle(birthPlace);
                _emitCounter -= interval;
            }
        }
        // A full system does not save up births for later.
        if (_particleCount == _totalParticles) _emitCounter = std::min(_emitCounter, interval);
        _elapsed += dt;
        // The duration is checked after the births, so the frame that reaches it still emits.
        if (_duration != DURATION_INFINITY && _elapsed >= _duration) stopSystem();
    }

    // Reached after ageing and emission, so the node goes in the very update in which its last
    // particle dies. Without a parent it simply stays.
    if (!_isActive && _particleCount == 0 && _isAutoRemoveOnFinish && _parent) {
        unscheduleUpdate();
        // May free this system: nothing of it is touched after this line.
        _parent->removeChild(this, true);
    }
}

}  // namespace cocos2d
