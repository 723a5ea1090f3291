/*
 * Steps and draws particles with straightforward loops over storage the base class already holds:
 * the particle array, its live count, the quad array and the emit counter. update ages, moves and
 * removes particles first and emits afterwards, so a newborn particle stays where it was born
 * until the next update. draw turns the live particles into quads at the same indices and queues
 * them as one command. Both need the live particles to fill slots 0 to _particleCount - 1 without
 * gaps. recordsMatch compares two recorded frames and returns text, so a failing test prints the
 * first difference itself.
 */
#pragma once
// A particle system updated and drawn the plain way, as the systems did
// before their fast paths: every particle tested for every kind of motion,
// the emitter's place asked at each birth, and each quad written in the
// node's own space and handed to the renderer with the model-view, which
// moves it into its batch as it moves a sprite's. Tests hold the records of
// the systems against this one's; recordsMatch tells whether two frames'
// records draw the same quads. (Removal on finish is left out.)
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "2d/CCParticleSystemQuad.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"

namespace testsupport {

// Base has to supply the particle system's members used below. It is a template parameter, so its
// members are found only through this->.
template <class Base>
class PlainParticles : public Base {
public:
    void update(float dt) override {
        using namespace cocos2d;
        // !(dt >= 0) is also true for NaN, which fails every comparison; isfinite stops infinity.
        // A step of 0 goes on.
        if (!(dt >= 0) || !std::isfinite(dt)) return;
        for (int i = 0; i < this->_particleCount;) {
            auto& p = this->_particles[static_cast<size_t>(i)];
            p.timeToLive -= dt;
            if (p.timeToLive <= 0) {
                // The last live particle fills the gap and i stays put, so the moved one is still
                // stepped in this pass. With three alive and slot 0 dying, slot 2 is copied to
                // slot 0, the count becomes 2 and slot 0 is looked at again.
                p = this->_particles[static_cast<size_t>(--this->_particleCount)];
                continue;
            }
            if (this->_emitterMode == ParticleSystem::Mode::GRAVITY) {
                Vec2 accel = this->_modeA.gravity;
                if (p.radialAccel != 0 || p.tangentialAccel != 0) {
                    Vec2 radial;
                    // The direction away from the emitter, at length 1. At the exact centre it
                    // stays zero, which avoids a division by zero. The tangential direction is the
                    // radial one turned a quarter counter-clockwise: (1, 0) gives (0, 1).
                    const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
                    if (len > 0) radial = p.pos * (1.0f / len);
                    accel = accel + radial * p.radialAccel + Vec2(-radial.y, radial.x) * p.tangentialAccel;
                }
                // The velocity changes first and the position uses the new one. From rest with an
                // acceleration of 10 and dt 0.5, dir becomes 5 and pos moves 2.5; in the other
                // order it would not move in this step.
                p.dir = p.dir + accel * dt;
                p.pos = p.pos + p.dir * dt;
            } else {
                p.angle += p.degreesPerSecond * dt;
                p.radius += p.deltaRadius * dt;
                // The position is worked out afresh from angle and radius. cos and sin take
                // radians, so angle and its rate are in radians here.
                p.pos = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
            }
            p.color.r += p.deltaColor.r * dt;
            p.color.g += p.deltaColor.g * dt;
            p.color.b += p.deltaColor.b * dt;
            p.color.a += p.deltaColor.a * dt;
            // Only the size is held at zero here; colours may run out of range and are clamped
            // when drawn.
            p.size = std::max(0.0f, p.size + p.deltaSize * dt);
            p.rotation += p.deltaRotation * dt;
            ++i;
        }
        if (this->_isActive && this->_emissionRate > 0) {
            const float interval = 1.0f / this->_emissionRate;
            // Time is saved up only while there is room, so a full system does not store births
            // for later.
            if (this->_particleCount < this->_totalParticles) this->_emitCounter += dt;
            // The remainder carries over: at a rate of 10 a step of 0.25 gives two births and
            // leaves about 0.05.
            while (this->_particleCount < this->_totalParticles && this->_emitCounter >= interval) {
                const bool free = this->_positionType == ParticleSystem::PositionType::FREE;
                this->addParticle(free ? this->convertToWorldSpace(Vec2::ZERO) : this->_position);
                this->_emitCounter -= interval;
            }
            // When a long step fills the system, at most one interval of the unused time is kept,
            // so a freed slot does not set off a burst.
            if (this->_particleCount == this->_totalParticles)
                this->_emitCounter = std::min(this->_emitCounter, interval);
            this->_elapsed += dt;
            if (this->_duration != ParticleSystem::DURATION_INFINITY && this->_elapsed >= this->_duration)
                this->stopSystem();
        }
    }

    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t) override {
        using namespace cocos2d;
        if (!renderer || !this->_texture || this->_particleCount == 0) return;
        const bool grouped = this->_positionType == ParticleSystem::PositionType::GROUPED;
        const bool free = this->_positionType == ParticleSystem::PositionType::FREE;
        AffineTransform back;
        Vec2 now;
        if (!grouped) {
            // back takes a birth place into the node's present space, from the world for FREE and
            // from the parent otherwise; now is the node's own place under the same mapping. If a
            // parent-relative particle was born at (10, 0) and the unrotated, unscaled node is now
            // at (30, 0), it is drawn 20 to the left of p.pos.
            back = (free ? this->getWorldToNodeTransform() : this->getNodeToParentTransform().getInversed()).toAffine();
            now = free ? Vec2::ZERO : back.apply(this->_position);
        }
        auto toByte = [](float v) {
            return static_cast<uint8_t>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
        };
        for (int i = 0; i < this->_particleCount; ++i) {
            const auto& p = this->_particles[static_cast<size_t>(i)];
            // Only colours and positions are written; the texture coordinates stay as they already
            // are in the quad.
            V3F_C4B_T2F_Quad& q = this->_quads[static_cast<size_t>(i)];
            const Vec2 at = grouped ? p.pos : p.pos + back.apply(p.startPos) - now;
            Color4B c(toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a));
            // Integer division drops the fraction: 200 at alpha 128 becomes 100.
            if (this->_opacityModifyRGB) {
                c.r = static_cast<uint8_t>(c.r * c.a / 255);
                c.g = static_cast<uint8_t>(c.g * c.a / 255);
                c.b = static_cast<uint8_t>(c.b * c.a / 255);
            }
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
            const float h = p.size / 2;
            if (p.rotation == 0) {
                q.bl.vertices = Vec3(at.x - h, at.y - h, 0);
                q.br.vertices = Vec3(at.x + h, at.y - h, 0);
                q.tl.vertices = Vec3(at.x - h, at.y + h, 0);
                q.tr.vertices = Vec3(at.x + h, at.y + h, 0);
                continue;
            }
            // A positive rotation turns clockwise, hence the minus sign: at 90 degrees the bottom
            // left corner lands at the top left.
            const float r = -p.rotation * static_cast<float>(M_PI) / 180.0f;
            const float cr = std::cos(r), sr = std::sin(r);
            auto corner = [&](float x, float y) { return Vec3(x * cr - y * sr + at.x, x * sr + y * cr + at.y, 0); };
            q.bl.vertices = corner(-h, -h);
            q.br.vertices = corner(h, -h);
            q.tl.vertices = corner(-h, h);
            q.tr.vertices = corner(h, h);
        }
        // The count limits the command to the live quads; those beyond it may still hold earlier
        // frames' particles.
        this->_quadCommand.init(this->_globalZOrder, this->_texture, this->_glProgram, this->_blendFunc,
                                this->_quads.data(), static_cast<size_t>(this->_particleCount), transform);
        this->_quadCommand.setOwner(this);
        renderer->addCommand(&this->_quadCommand);
    }
};

// Empty when the two records draw the same: the same commands and draws in
// the same order, each command with the same kind, texture, program, blend
// and quads (colours and texture coordinates exactly, positions within
// 1e-4 points); otherwise what differs first. Which node a command names
// is not compared.
inline std::string recordsMatch(const std::vector<cocos2d::GLRecord>& a, const std::vector<cocos2d::GLRecord>& b) {
    using cocos2d::GLRecord;
    // Entries of other types, such as scissor changes, are dropped, so a difference in those alone
    // goes unreported.
    auto drawing = [](const std::vector<GLRecord>& r) {
        std::vector<const GLRecord*> out;
        for (const GLRecord& e : r)
            if (e.type == GLRecord::Type::Command || e.type == GLRecord::Type::Draw) out.push_back(&e);
        return out;
    };
    const auto x = drawing(a), y = drawing(b);
    // Equal lengths are needed before the loop, which uses one index for both lists.
    if (x.size() != y.size()) return std::to_string(x.size()) + " against " + std::to_string(y.size()) + " entries";
    for (size_t i = 0; i < x.size(); ++i) {
        const GLRecord &e = *x[i], &f = *y[i];
        const std::string at = "entry " + std::to_string(i) + ": ";
        if (e.type != f.type) return at + "another type";
        if (e.type == GLRecord::Type::Draw) {
            if (e.count != f.count || e.primitive != f.primitive) return at + "another draw";
            continue;
        }
        if (e.kind != f.kind || e.texture != f.texture || e.textureKey != f.textureKey || e.program != f.program ||
            e.name != f.name || !(e.blend == f.blend) || e.globalZ != f.globalZ)
            return at + "another kind, texture, program, blend or z";
        if (e.quads.size() != f.quads.size())
            return at + std::to_string(e.quads.size()) + " against " + std::to_string(f.quads.size()) + " quads";
        for (size_t q = 0; q < e.quads.size(); ++q) {
            // Corner 0 is tl, and the corner numbers in the text follow the order of the quad's
            // members from there.
            const cocos2d::V3F_C4B_T2F *u = &e.quads[q].tl, *v = &f.quads[q].tl;
            for (int k = 0; k < 4; ++k) {
                const std::string where = at + "quad " + std::to_string(q) + " corner " + std::to_string(k) + ": ";
                if (!(u[k].colors == v[k].colors)) return where + "another colour";
                if (u[k].texCoords.u != v[k].texCoords.u || u[k].texCoords.v != v[k].texCoords.v)
                    return where + "other texture coordinates";
                // The largest of the three axis distances, so the tolerance holds for x, y and z
                // separately.
                const float d = std::max({std::fabs(u[k].vertices.x - v[k].vertices.x),
                                          std::fabs(u[k].vertices.y - v[k].vertices.y),
                                          std::fabs(u[k].vertices.z - v[k].vertices.z)});
                if (!(d <= 1e-4f)) return where + "moved by " + std::to_string(d);
            }
        }
    }
    return std::string();
}

}  // namespace testsupport
