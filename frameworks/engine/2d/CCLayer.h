#pragma once
#include "2d/CCNode.h"
#include "renderer/CCGLTypes.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

// A plain coloured rectangle the size of the window, placed by its
// bottom-left corner and drawn as one blended quad.
class LayerColor : public Node {
public:
    // Black, opacity 255.
    static LayerColor* create();
    bool init() override;
    std::string getDescription() const override;

    void setContentSize(const Size& size) override;
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;
    void updateVertices();

    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
};

}  // namespace cocos2d
