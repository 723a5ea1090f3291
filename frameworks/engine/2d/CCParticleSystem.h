#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "2d/CCNode.h"
#include "base/CCValue.h"
#include "renderer/CCGLTypes.h"

namespace cocos2d {

class Texture2D;

// An emitter of short-lived particles, set up from the engine's particle
// property lists (or by hand after createWithTotalParticles) and advanced by
// its per-frame update while it is in the running scene. Drawing is left to
// ParticleSystemQuad.
//
// Emission: `emissionRate` particles a second (a list gives total / life)
// while active, never more than `totalParticles` alive; after `duration`
// seconds (DURATION_INFINITY: never) the system stops emitting, and the
// particles alive live out their time.
//
// Where particles are drawn once the emitter or its ancestors move:
//  - FREE: they stay where they were born in world space. The world is what
//    getNodeToWorldTransform says, so a subclass that ends its world at some
//    ancestor keeps its particles in that ancestor's space;
//  - RELATIVE: they stay where they were born in the parent's space, so they
//    follow the parent but not the emitter's own moves;
//  - GROUPED: they move with the emitter.
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;

    ParticleSystem();
    ~ParticleSystem() override;
    std::string getDescription() const override;

    // An empty system of no particles.
    bool init() override;
    // Reads the property list; false, with one line of ours naming the file
    // and the cause, when the list or its texture is missing or corrupt (the
    // file reader or the image decoder may say more in a line of its own).
    // The list's sourcePosition becomes the node's position.
    virtual bool initWithFile(const std::string& plistFile);
    // `dirname` is the folder (with a trailing '/', or empty) that the
    // texture's file name is relative to; `listName` names the list in log
    // lines and keys an embedded texture that has no file name.
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname,
                                    const std::string& listName);
    // Room for `numberOfParticles` particles; active, but nothing is born
    // until an emission rate and a life are set.
    virtual bool initWithTotalParticles(int numberOfParticles);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Emission on again from the start of the duration, no particle alive.
    void resetSystem();
    // Emission off; the particles alive live out their time.
    void stopSystem();
    void start() { resetSystem(); }
    void stop() { stopSystem(); }
    bool isActive() const { return _isActive; }
    bool isFull() const { return _particleCount == _totalParticles; }
    int getParticleCount() const { return _particleCount; }
    int getTotalParticles() const { return _totalParticles; }
    // Removed from its parent once stopped and empty.
    void setAutoRemoveOnFinish(bool remove) { _isAutoRemoveOnFinish = remove; }
    bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }

    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    Mode getEmitterMode() const { return _emitterMode; }

    // The texture is retained. A premultiplied one turns a source factor of
    // SRC_ALPHA into ONE and premultiplies the particles' colours, so the
    // list's intended blend comes out the same.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The blend asked for; getBlendFunc gives the one drawn with.
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // Settings a system made by hand needs; a list sets them all.
    void setDuration(float seconds) { _duration = seconds; }
    float getDuration() const { return _duration; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond; }
    float getEmissionRate() const { return _emissionRate; }
    void setLife(float seconds) { _life = seconds; }
    float getLife() const { return _life; }
    void setLifeVar(float seconds) { _lifeVar = seconds; }
    void setAngle(float degrees) { _angle = degrees; }
    void setAngleVar(float degrees) { _angleVar = degrees; }
    void setPosVar(const Vec2& var) { _posVar = var; }
    void setGravity(const Vec2& g) { _modeA.gravity = g; }
    const Vec2& getGravity() const { return _modeA.gravity; }
    void setSpeed(float speed) { _modeA.speed = speed; }
    float getSpeed() const { return _modeA.speed; }
    void setSpeedVar(float var) { _modeA.speedVar = var; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSize() const { return _startSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSize() const { return _endSize; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColor() const { return _startColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColor() const { return _endColor; }

    // The particles' random draws come from a generator of the system's own;
    // giving it a start value makes a run repeatable.
    void setRandomStart(uint32_t startValue) { _random = startValue ? startValue : 1u; }

protected:
    struct Particle {
        Vec2 pos;       // from the emitter, in the node's space
        Vec2 startPos;  // the emitter at birth: world (FREE) or parent (RELATIVE) space
        Color4F color;
        Color4F deltaColor;
        float size = 0;
        float deltaSize = 0;
        float rotation = 0;
        float deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0;
        float tangentialAccel = 0;
        // radius mode
        float angle = 0;
        float degreesPerSecond = 0;
        float radius = 0;
        float deltaRadius = 0;
    };

    // `birthPlace`: the emitter in world (FREE) or parent (RELATIVE) space.
    void addParticle(const Vec2& birthPlace);
    // A uniform value in [-1, 1]; inline, as a birth draws a dozen.
    float randomMinus1To1() {
        // xorshift32: small, fast, and the same sequence for the same start value.
        uint32_t x = _random;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        _random = x;
        return static_cast<float>(static_cast<double>(x) * (2.0 / 4294967295.0) - 1.0);
    }
    // Where live particles are drawn, in the node's space, for their position
    // type: where they are from the emitter, plus the emitter's move since
    // their birth taken back in the node's own space (by the inverse of the
    // transform their birth place was measured in; the emitter's origin now
    // is the origin of that space's inverse).
    struct Placement {
        bool grouped = true;
        bool shifts = false;  // `back` only translates (the usual case): its products are x and y
        AffineTransform back;
        Vec2 now;
        Vec2 at(const Particle& p) const {
            if (grouped) return p.pos;
            if (shifts) return p.pos + Vec2(p.startPos.x + back.tx, p.startPos.y + back.ty) - now;
            return p.pos + back.apply(p.startPos) - now;
        }
    };
    Placement drawnPlacement() const;
    // Recomputes the blend and colour premultiplication for the texture.
    void updateBlendFunc();
    // The texture of a list: its file, else its embedded data; null with one line.
    Texture2D* textureOfList(const ValueMap& dictionary, const std::string& dirname, const std::string& listName);

    std::vector<Particle> _particles;
    int _particleCount = 0;
    // Some live particle may have a radial or tangential acceleration, or
    // may turn (rotation or its change not zero). While none may, the update
    // and the drawing skip the test of each particle for it.
    bool _accelerating = false;
    bool _spinning = false;
    int _totalParticles = 0;
    bool _isActive = false;
    bool _isAutoRemoveOnFinish = false;
    float _elapsed = 0;
    float _emitCounter = 0;
    float _emissionRate = 0;
    float _duration = DURATION_INFINITY;

    Mode _emitterMode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    struct {
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
    } _modeA;
    struct {
        float startRadius = 0, startRadiusVar = 0;
        float endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    } _modeB;

    float _life = 0, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    Vec2 _posVar;
    float _startSize = 0, _startSizeVar = 0;
    float _endSize = START_SIZE_EQUAL_TO_END_SIZE, _endSizeVar = 0;
    Color4F _startColor{1, 1, 1, 1}, _startColorVar;
    Color4F _endColor{1, 1, 1, 1}, _endColorVar;
    float _startSpin = 0, _startSpinVar = 0;
    float _endSpin = 0, _endSpinVar = 0;

    Texture2D* _texture = nullptr;
    BlendFunc _requestedBlend = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendRequested = false;  // by the list or setBlendFunc; otherwise it follows the texture
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    // The list's yCoordFlipped: non-zero (the usual case) shows the picture
    // upright, zero takes its rows bottom first.
    bool _yCoordFlipped = true;
    uint32_t _random;
};

}  // namespace cocos2d
