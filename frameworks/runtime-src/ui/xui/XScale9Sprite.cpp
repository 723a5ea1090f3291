/*
 * Builds nine child sprites from one texture region and stretches them to the node's content size.
 * The file, frame and name initialisers all end in initWithTexture, which hands a non-null texture
 * to updateWithTexture; setters that change the region or the insets go straight there. That
 * method drops the old slices, cuts new ones and adds them as children, so a rebuild replaces the
 * sprites instead of adjusting them. Layout is separate: changes only set _positionsDirty, and
 * visit runs updatePositions once before drawing. Opacity, colour and grey belong to the node and
 * are pushed to the slices again after a rebuild.
 */
#include "ui/xui/XScale9Sprite.h"

#include "base/CCCreate.h"

#include <algorithm>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"
#include "ui/xui/XCommon.h"

namespace cocos2d {
namespace xui {

namespace {

// An exact test of all four numbers, because an all-zero rect is the signal for "use the default".
// A rect with zero size but an origin of (10, 0) counts as given and is taken literally.
bool isZero(const Rect& r) {
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

}  // namespace

XScale9Sprite* XScale9Sprite::create() {
    return createAutoreleased<XScale9Sprite>([](XScale9Sprite* s) { return s->init(); });
}
XScale9Sprite* XScale9Sprite::create(const std::string& file) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithFile(file); });
}
XScale9Sprite* XScale9Sprite::create(const std::string& file, const Rect& rect) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithFile(file, rect); });
}
// The swapped argument order is what tells this overload from the one taking a texture rect: both
// pass one Rect and one file name.
XScale9Sprite* XScale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}
XScale9Sprite* XScale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}
XScale9Sprite* XScale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}
XScale9Sprite* XScale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}
XScale9Sprite* XScale9Sprite::createWithSpriteFrameName(const std::string& name) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithSpriteFrameName(name); });
}
XScale9Sprite* XScale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}
XScale9Sprite* XScale9Sprite::createWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets,
                                                bool rotated) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithTexture(texture, rect, capInsets, rotated); });
}

XScale9Sprite::XScale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

XScale9Sprite::~XScale9Sprite() {
    // Balances the retain taken in updateWithTexture; the slices hold their own references.
    if (_texture) _texture->release();
}

std::string XScale9Sprite::getDescription() const { return "XScale9Sprite"; }

// Gives an empty node: with no texture no slices are cut, and visit skips the layout until a later
// update supplies them.
bool XScale9Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, Rect::ZERO, false); }

bool XScale9Sprite::initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets, bool rotated) {
    // A null texture is accepted and leaves the node without slices.
    if (texture) updateWithTexture(texture, rect, capInsets, rotated);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _positionsDirty = true;
    return true;
}

bool XScale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // The texture cache loads the image or returns the one already loaded, and gives null when it
    // cannot.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) {
        log("ERROR XScale9Sprite::initWithFile file not exist[%s]", file.c_str());
        return false;
    }
    return initWithTexture(texture, rect, capInsets, false);
}
bool XScale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    // A zero rect stands for the whole texture; updateWithTexture replaces it with the texture's
    // content size.
    return initWithFile(file, Rect::ZERO, capInsets);
}
bool XScale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}
bool XScale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool XScale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) {
        log("ERROR XScale9Sprite::initWithSpriteFrame spriteFrame == null");
        return false;
    }
    if (!frame->getTexture()) {
        log("ERROR XScale9Sprite::initWithSpriteFrame texture == null");
        return false;
    }
    // The rotation flag must travel with the rect: a frame packed turned in its atlas needs its
    // slice origins worked out differently.
    return initWithTexture(frame->getTexture(), frame->getRect(), capInsets, frame->isRotated());
}
bool XScale9Sprite::initWithSpriteFrame(SpriteFrame* frame) { return initWithSpriteFrame(frame, Rect::ZERO); }

bool XScale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    // Looks only in the frame cache, so the sheet that holds the frame has to be loaded before
    // this call.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("ERROR XScale9Sprite::initWithSpriteFrameName spriteFrame == null");
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}
bool XScale9Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrameName(name, Rect::ZERO);
}

void XScale9Sprite::clearSlices() {
    // Removes all children, not just slices, so a node that other code added here is lost at the
    // next rebuild.
    removeAllChildrenWithCleanup(true);
    // The list holds pointers to the members so that the assignment clears the members themselves,
    // not copies.
    for (Retained<Sprite>* slice : {&_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottom,
                                    &_bottomRight})
        *slice = nullptr;
}

// Rebuilds the slices and leaves either all nine or none. A null texture empties the sprite and
// returns false, with the stored rect and insets unchanged.
bool XScale9Sprite::updateWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets, bool rotated) {
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();
    // The texture may be our own, whose other holders are the slices we drop.
    if (texture) texture->retain();
    clearSlices();
    if (_texture) _texture->release();
    _texture = texture;
    if (!texture) return false;

    Rect r = rect;
    if (isZero(r)) r = Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    _textureRectRotated = rotated;
    _textureRect = r;
    // Stored as passed, before defaults and clamping, so getCapInsets can return zeros while the
    // slices are cut in thirds.
    _capInsets = capInsets;

    const float w = r.size.width, h = r.size.height;
    Rect c = capInsets;
    // For a 90 by 60 region the default is (30, 20, 30, 20), which gives three columns of 30 and
    // three rows of 20.
    if (isZero(c)) c = Rect(w / 3, h / 3, w / 3, h / 3);
    // Insets beyond the region would give negative slices: keep them inside.
    c.origin.x = std::min(std::max(c.origin.x, 0.0f), w);
    // Origins are clamped before sizes, since the room left for a size depends on the origin. With
    // w = 90, an x of 100 becomes 90 and the width then becomes 0.
    c.origin.y = std::min(std::max(c.origin.y, 0.0f), h);
    c.size.width = std::min(std::max(c.size.width, 0.0f), w - c.origin.x);
    c.size.height = std::min(std::max(c.size.height, 0.0f), h - c.origin.y);

    const float left = c.origin.x, centre = c.size.width, right = w - (c.origin.x + c.size.width);
    const float top = c.origin.y, middle = c.size.height, bottom = h - (c.origin.y + c.size.height);

    // Takes a slice in the upright region's coordinates, y running down from the top, and returns
    // its sprite. For a rotated region the origin is turned into atlas axes while width and height
    // stay upright. In a 30 by 12 region, the slice at (10, 0) sized 10 by 4 gets the origin (12 -
    // 0 - 4, 10) = (8, 10), before the region's own origin is added.
    auto slice = [&](float x, float y, float sw, float sh) {
        Rect s(x, y, sw, sh);
        if (rotated) {
            const float nx = r.size.height - y - sh;
            s.origin.x = nx;
            s.origin.y = x;
        }
        s.origin.x += r.origin.x;
        s.origin.y += r.origin.y;
        return Sprite::createWithTexture(texture, s, rotated);
    };
    _topLeft = slice(0, 0, left, top);
    _top = slice(left, 0, centre, top);
    _topRight = slice(left + centre, 0, right, top);
    _left = slice(0, top, left, middle);
    _centre = slice(left, top, centre, middle);
    _right = slice(left + centre, top, right, middle);
    _bottomLeft = slice(0, top + middle, left, bottom);
    _bottom = slice(left, top + middle, centre, bottom);
    _bottomRight = slice(left + centre, top + middle, right, bottom);
    // If one sprite could not be made, the others are dropped too, because the layout reads sizes
    // from several of them without further checks.
    if (!hasAllSlices()) {
        clearSlices();
        return false;
    }
    // Edges draw over the centre and corners over the edges wherever neighbours touch.
    addChild(_centre, 0);
    addChild(_top, 1);
    addChild(_bottom, 1);
    addChild(_left, 1);
    addChild(_right, 1);
    addChild(_topLeft, 2);
    addChild(_topRight, 2);
    addChild(_bottomLeft, 2);
    addChild(_bottomRight, 2);

    // Only a node without a size takes the region's size; a size set earlier survives a change of
    // texture or insets.
    if (_contentSize.width == 0 && _contentSize.height == 0) setContentSize(r.size);
    // These setters walk the children, so they must run after the slices are added; new sprites
    // would otherwise show at full opacity and in plain white.
    setOpacity(opacity);
    setColor(color);
    if (_grey)
        for (Node* n : _children.raw()) XCommon::makeGrey(n, true);
    _positionsDirty = true;
    return true;
}

bool XScale9Sprite::hasAllSlices() const {
    return _topLeft && _top && _topRight && _left && _centre && _right && _bottomLeft && _bottom && _bottomRight;
}

// Works in node coordinates with y running up, so the top row hangs from s.height. With borders of
// 20 and 20, a centre of 30 and a width of 100, the centre is scaled by (100 - 40) / 30 = 2.
void XScale9Sprite::updatePositions() {
    if (!hasAllSlices()) return;
    const Size s = _contentSize;
    const float leftWidth = _bottomLeft->getContentSize().width;
    const float rightWidth = _topRight->getContentSize().width;
    const float topHeight = _topRight->getContentSize().height;
    const float bottomHeight = _bottomLeft->getContentSize().height;
    const Size centre = _centre->getContentSize();
    // An empty centre column or row stretches to nothing.
    float horizontalScale = centre.width > 0 ? (s.width - leftWidth - rightWidth) / centre.width : 0.0f;
    float verticalScale = centre.height > 0 ? (s.height - topHeight - bottomHeight) / centre.height : 0.0f;
    float rescaleX = 1, rescaleY = 1;
    // The node is narrower than its two borders: the centre column vanishes and the borders shrink
    // to share the width. At width 30 with borders of 20 and 20, rescaleX is 0.75 and each border
    // takes 15.
    if (horizontalScale < 0) {
        rescaleX = leftWidth + rightWidth > 0 ? s.width / (leftWidth + rightWidth) : 0.0f;
        horizontalScale = 0;
    }
    if (verticalScale < 0) {
        rescaleY = topHeight + bottomHeight > 0 ? s.height / (topHeight + bottomHeight) : 0.0f;
        verticalScale = 0;
    }
    // Each slice is anchored at the corner or edge it must stick to, so scaling makes it grow or
    // shrink away from that point.
    auto place = [](Sprite* sp, float ax, float ay, float x, float y, float sx, float sy) {
        sp->setAnchorPoint(Vec2(ax, ay));
        sp->setPosition(Vec2(x, y));
        sp->setScaleX(sx);
        sp->setScaleY(sy);
    };
    place(_topLeft, 0, 1, 0, s.height, rescaleX, rescaleY);
    place(_top, 0, 1, leftWidth, s.height, horizontalScale, rescaleY);
    place(_topRight, 1, 1, s.width, s.height, rescaleX, rescaleY);
    place(_left, 0, 0, 0, bottomHeight, rescaleX, verticalScale);
    place(_centre, 0, 0, leftWidth, bottomHeight, horizontalScale, verticalScale);
    place(_right, 1, 0, s.width, bottomHeight, rescaleX, verticalScale);
    place(_bottomLeft, 0, 0, 0, 0, rescaleX, rescaleY);
    place(_bottom, 0, 0, leftWidth, 0, horizontalScale, rescaleY);
    place(_bottomRight, 1, 0, s.width, 0, rescaleX, rescaleY);
}

void XScale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // However many changes came since the last draw, they cost one layout. The flag stays set
    // while there are no slices.
    if (_positionsDirty && hasAllSlices()) {
        updatePositions();
        _positionsDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

void XScale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsDirty = true;
}

void XScale9Sprite::setCapInsets(const Rect& capInsets) {
    // Passes the sprite's own texture back in, which is why updateWithTexture retains before it
    // releases.
    updateWithTexture(_texture, _textureRect, capInsets, _textureRectRotated);
}

// Moves the origin and keeps the size, so the right border changes too. Set left and top before
// right and bottom, which work out the size from the current origin.
void XScale9Sprite::setInsetLeft(float value) {
    Rect c = _capInsets;
    c.origin.x = value;
    setCapInsets(c);
}
void XScale9Sprite::setInsetTop(float value) {
    Rect c = _capInsets;
    c.origin.y = value;
    setCapInsets(c);
}
void XScale9Sprite::setInsetRight(float value) {
    Rect c = _capInsets;
    // The value is measured from the right edge: a region 90 wide with x = 20 and a value of 30
    // gets a centre width of 40.
    c.size.width = _textureRect.size.width - c.origin.x - value;
    setCapInsets(c);
}
void XScale9Sprite::setInsetBottom(float value) {
    Rect c = _capInsets;
    c.size.height = _textureRect.size.height - c.origin.y - value;
    setCapInsets(c);
}

void XScale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("ERROR XScale9Sprite::setSpriteFrame spriteFrame == null");
        return;
    }
    // Insets do not carry over to the new frame; they fall back to thirds until setCapInsets is
    // called again.
    updateWithTexture(frame->getTexture(), frame->getRect(), Rect::ZERO, frame->isRotated());
}

XScale9Sprite* XScale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) {
    return createAutoreleased<XScale9Sprite>([&](XScale9Sprite* s) { return s->initWithTexture(_texture, _textureRect, capInsets, false); });
}

void XScale9Sprite::setGrey(bool grey) {
    if (grey == _grey) return;
    // Remembered even without slices, so that updateWithTexture can grey the ones it builds later.
    _grey = grey;
    if (!hasAllSlices()) return;
    for (Sprite* s : {_topLeft.get(), _top.get(), _topRight.get(), _left.get(), _centre.get(), _right.get(),
                      _bottomLeft.get(), _bottom.get(), _bottomRight.get()})
        XCommon::makeGrey(s, grey);
}

void XScale9Sprite::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    for (Node* n : _children.raw()) n->setOpacity(opacity);
}
void XScale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* n : _children.raw()) n->updateDisplayedOpacity(parentOpacity);
}
void XScale9Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    for (Node* n : _children.raw()) n->setColor(color);
}
void XScale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (Node* n : _children.raw()) n->updateDisplayedColor(parentColor);
}
void XScale9Sprite::setOpacityModifyRGB(bool modify) {
    _opacityModifyRGB = modify;
    for (Node* n : _children.raw()) n->setOpacityModifyRGB(modify);
}

}  // namespace xui
}  // namespace cocos2d
