#pragma once
// Answers picture questions from the GL layer's record of a frame, without
// pixels: which draw is top-most at a point, which quads the active scissor
// holds.
#include <vector>

#include "renderer/CCGL.h"

namespace testsupport {

inline bool insideTriangle(float px, float py, const cocos2d::Vec3& a, const cocos2d::Vec3& b,
                           const cocos2d::Vec3& c) {
    auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const float d1 = side(a.x, a.y, b.x, b.y, px, py);
    const float d2 = side(b.x, b.y, c.x, c.y, px, py);
    const float d3 = side(c.x, c.y, a.x, a.y, px, py);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

inline bool insideQuad(float x, float y, const cocos2d::V3F_C4B_T2F_Quad& q) {
    return insideTriangle(x, y, q.tl.vertices, q.bl.vertices, q.tr.vertices) ||
           insideTriangle(x, y, q.tr.vertices, q.bl.vertices, q.br.vertices);
}

inline bool insideBox(float x, float y, const cocos2d::GLBox& b) {
    return x >= b.x && y >= b.y && x <= b.x + b.width && y <= b.y + b.height;
}

// The last command entry that covers (x, y) in world points and is not cut
// away by the scissor active when it ran; null when nothing covers it. The
// scissor box is compared in the record's units, so tests that use it keep
// points equal to pixels.
inline const cocos2d::GLRecord* topMostAt(const std::vector<cocos2d::GLRecord>& record, float x, float y) {
    using T = cocos2d::GLRecord::Type;
    const cocos2d::GLRecord* top = nullptr;
    bool scissor = false;
    cocos2d::GLBox box;
    for (const cocos2d::GLRecord& e : record) {
        if (e.type == T::Scissor) scissor = e.enabled;
        if (e.type == T::ScissorBox) box = e.box;
        if (e.type != T::Command) continue;
        if (scissor && !insideBox(x, y, box)) continue;
        bool covers = false;
        for (const auto& q : e.quads) covers = covers || insideQuad(x, y, q);
        for (size_t i = 0; i + 2 < e.triangles.size(); i += 3)
            covers = covers ||
                     insideTriangle(x, y, e.triangles[i].vertices, e.triangles[i + 1].vertices,
                                    e.triangles[i + 2].vertices);
        if (covers) top = &e;
    }
    return top;
}

// The command entries drawn while the scissor was on whose every corner lies
// inside the active box.
inline std::vector<const cocos2d::GLRecord*> quadsInsideScissor(const std::vector<cocos2d::GLRecord>& record) {
    using T = cocos2d::GLRecord::Type;
    std::vector<const cocos2d::GLRecord*> out;
    bool scissor = false;
    cocos2d::GLBox box;
    for (const cocos2d::GLRecord& e : record) {
        if (e.type == T::Scissor) scissor = e.enabled;
        if (e.type == T::ScissorBox) box = e.box;
        if (e.type != T::Command || !scissor || e.quads.empty()) continue;
        bool inside = true;
        for (const auto& q : e.quads)
            for (const cocos2d::V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br})
                inside = inside && insideBox(v->vertices.x, v->vertices.y, box);
        if (inside) out.push_back(&e);
    }
    return out;
}

}  // namespace testsupport
