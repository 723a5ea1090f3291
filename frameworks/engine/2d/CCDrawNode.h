#pragma once
#include <vector>

#include "2d/CCNode.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

// Line work in the node's space: segments with round caps, kept until clear.
class DrawNode : public Node {
public:
    static DrawNode* create();
    bool init() override;

    // A segment `radius` wide on either side, each end a half disc.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void clear();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    const std::vector<V3F_C4B_T2F>& getTriangles() const { return _triangles; }

protected:
    void onDraw();

    std::vector<V3F_C4B_T2F> _triangles;  // node space, premultiplied colour
    std::vector<V3F_C4B_T2F> _world;      // the frame's copy in world space
    CustomCommand _customCommand;
};

}  // namespace cocos2d
