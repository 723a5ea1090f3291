/*
 * Draws a container with an optional colour layer behind its children and cuts what it draws to
 * its rectangle with the GL scissor test. With clipping on, visit queues one command before the
 * children's and one after, so the scissor calls run when the renderer works through its queue,
 * not while the tree is walked. The callbacks take their rectangles from worldClipRect, which
 * caches the result in a ClipState made on first use. A new size, a moved origin or a different
 * clipping ancestor makes that cache dirty.
 */
#include "XLayout.h"

#include <algorithm>

#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"

namespace cocos2d {
namespace xui {

XLayout* XLayout::create() {
    auto* layout = new XLayout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

XLayout* XLayout::create(float width, float height) {
    auto* layout = new XLayout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->setContentSize(Size(width, height));
    layout->autorelease();
    return layout;
}

// The layout owns _clip. It is null until clipState first runs, and deleting null does nothing.
XLayout::~XLayout() { delete _clip; }

std::string XLayout::getDescription() const { return "XLayout"; }

bool XLayout::init() {
    if (!XWidget::init()) return false;
    setAnchorPoint(Vec2(0, 0));
    return true;
}

// Both setters come through here, so the first colour or opacity given creates the layer. The
// getters do not: with no layer they report black and an opacity of 0.
LayerColor* XLayout::backGround() {
    if (!_backGround) {
        _backGround = LayerColor::create();
        _backGround->setContentSize(getContentSize());
        // LayerColor starts out transparent; full opacity makes setting a colour alone enough to
        // show it.
        _backGround->setOpacity(255);
        // The engine's own addChild: a scroll view sends children added through
        // the virtual form into its inner container, but keeps its background.
        Node::addChild(_backGround, -1, -1);
    }
    return _backGround;
}

void XLayout::setBackGroundColor(const Color3B& color) { backGround()->setColor(color); }

const Color3B& XLayout::getBackGroundColor() const { return _backGround ? _backGround->getColor() : Color3B::BLACK; }

void XLayout::setBackGroundColorOpacity(uint8_t opacity) { backGround()->setOpacity(opacity); }

uint8_t XLayout::getBackGroundColorOpacity() const { return _backGround ? _backGround->getOpacity() : 0; }

void XLayout::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    // The layer has just left with the other children. Clearing the pointer makes the next colour
    // or opacity call build a new one instead of changing a layer that is no longer drawn.
    _backGround = nullptr;
}

void XLayout::removeAllChildrenExInner(bool cleanup) {
    if (!_backGround) {
        Node::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    LayerColor* layer = _backGround;
    layer->retain();
    // The qualified call goes past this class's override, which would clear _backGround, so the
    // member still points at the layer put back below.
    Node::removeAllChildrenWithCleanup(cleanup);
    addChild(layer, -1, -1);
    layer->release();
}

void XLayout::onSizeChanged() {
    if (_backGround) _backGround->setContentSize(getContentSize());
    if (_clip) _clip->dirty = true;
}

XLayout::ClipState* XLayout::clipState() {
    if (!_clip) _clip = new ClipState();
    return _clip;
}

void XLayout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;
    if (!_clippingEnabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    ClipState* clip = clipState();
    // The renderer keeps the address of a queued command until it draws, long after visit has
    // returned, so both commands live in the ClipState and not on the stack. Their callbacks
    // capture only this and are therefore set once.
    clip->beginCommand.init(getGlobalZOrder());
    clip->beginCommand.setOwner(this);
    if (!clip->beginCommand.func) clip->beginCommand.func = [this]() { beginScissor(); };
    renderer->addCommand(&clip->beginCommand);
    Node::visit(renderer, parentTransform, parentFlags);
    clip->endCommand.init(getGlobalZOrder());
    clip->endCommand.setOwner(this);
    if (!clip->endCommand.func) clip->endCommand.func = [this]() { endScissor(); };
    renderer->addCommand(&clip->endCommand);
}

void XLayout::beginScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    // Inside another clipping layout the test is already on, and only the box has to be replaced.
    if (!view->isScissorEnabled()) GL::enableScissor(true);
    const Rect& r = worldClipRect();
    view->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void XLayout::endScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    XLayout* parent = _clip ? _clip->clippingParent : nullptr;
    // Siblings drawn after a nested layout still belong inside the ancestor, so its rectangle is
    // put back. The test goes off only when no ancestor clips any more.
    if (view && parent && parent->isClippingEnabled()) {
        const Rect& r = parent->worldClipRect();
        view->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
    } else {
        GL::enableScissor(false);
    }
}

XLayout* XLayout::nearestClippingParent() const {
    for (XWidget* p = getWidgetParent(); p; p = p->getWidgetParent()) {
        // Only layouts clip; a widget claiming to clip without a rectangle
        // of its own cannot cut ours.
        if (p->isClippingEnabled()) return dynamic_cast<XLayout*>(p);
    }
    return nullptr;
}

const Rect& XLayout::worldClipRect() {
    ClipState* clip = clipState();
    // onSizeChanged hears of sizes alone, so movement, including that of an ancestor, is found by
    // comparing the world origin on every call.
    const Vec2 origin = convertToWorldSpace(Vec2(0, 0));
    if (origin.x != clip->lastOrigin.x || origin.y != clip->lastOrigin.y) {
        clip->dirty = true;
        clip->lastOrigin = origin;
    }
    // A layout moved to another parent at the same place on screen keeps its
    // origin: the parent it was cut by may be gone, so it is looked up each
    // time and a new one makes the rectangle dirty.
    XLayout* parent = nearestClippingParent();
    if (parent != clip->clippingParent) {
        clip->dirty = true;
        clip->clippingParent = parent;
    }
    if (!clip->dirty) return clip->rect;

    // The a and d terms carry the horizontal and vertical scale, so the rectangle follows the
    // scale of the layout and its ancestors.
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float w = getContentSize().width * t.a;
    const float h = getContentSize().height * t.d;
    if (clip->clippingParent) {
        // The ancestor's rectangle comes back already cut to its own clipping ancestors, so one
        // level of cutting is enough here.
        const Rect p = clip->clippingParent->worldClipRect();
        // Worked example along x: origin 10 and width 100 in a parent from 30 to 80. The left cut
        // moves x to 30 and takes 20 off, leaving 80; the right edge at 110 is 30 too far, leaving
        // 50, so the result runs from 30 to 80.
        float x = origin.x, y = origin.y, fw = w, fh = h;
        if (origin.x < p.origin.x) {
            x = p.origin.x;
            fw -= p.origin.x - origin.x;
        }
        const float r = origin.x + w - (p.origin.x + p.size.width);
        if (r > 0) fw -= r;
        const float top = origin.y + h - (p.origin.y + p.size.height);
        if (top > 0) fh -= top;
        if (origin.y < p.origin.y) {
            y = p.origin.y;
            fh -= p.origin.y - origin.y;
        }
        // A layout wholly outside its ancestor is cut by more than its own size; the limit turns
        // that into an empty rectangle instead of a negative one.
        clip->rect = Rect(x, y, std::max(fw, 0.0f), std::max(fh, 0.0f));
    } else {
        clip->rect = Rect(origin.x, origin.y, w, h);
    }
    clip->dirty = false;
    return clip->rect;
}

}  // namespace xui
}  // namespace cocos2d
