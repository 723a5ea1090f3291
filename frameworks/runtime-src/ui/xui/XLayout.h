#pragma once
#include <string>

#include "2d/CCLayer.h"
#include "base/CCRetained.h"
#include "XWidget.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {
namespace xui {

// The plain container: an optional solid background and optional clipping of
// everything it draws to its own rectangle through the scissor test. It places
// nothing itself; it is positioned by its bottom-left corner.
class XLayout : public XWidget {
public:
    static XLayout* create();
    static XLayout* create(float width, float height);
    ~XLayout() override;

    std::string getDescription() const override;
    bool init() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Removes every child but the background layer.
    virtual void removeAllChildrenExInner(bool cleanup);

    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const override { return _clippingEnabled; }

    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const;
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const;

    // The clip rectangle in world points, cut to the nearest clipping
    // ancestor's; recomputed when the size changes or the origin moves.
    const Rect& worldClipRect();

protected:
    void onSizeChanged() override;

private:
    struct ClipState {
        bool dirty = true;
        Vec2 lastOrigin;
        Rect rect;
        XLayout* clippingParent = nullptr;
        CustomCommand beginCommand;
        CustomCommand endCommand;
    };
    ClipState* clipState();
    XLayout* nearestClippingParent() const;
    LayerColor* backGround();
    void beginScissor();
    void endScissor();

    bool _clippingEnabled = false;
    ClipState* _clip = nullptr;
    Retained<LayerColor> _backGround;
};

}  // namespace xui
}  // namespace cocos2d
