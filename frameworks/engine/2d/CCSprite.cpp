/*
 * Keeps one quad in step with a texture, the rectangle shown of it, the flips, the colour and the
 * opacity, and queues it for drawing. The init paths meet in initWithTexture with a rectangle and
 * a rotation flag; a sprite frame then goes on to setSpriteFrame for its trim. Setters rewrite the
 * affected part of _quad at once, so draw only fills a command from it. setTextureRect places the
 * corners and calls setTextureCoords to map them; both read the flips, so a flip is stored before
 * they run.
 */
#include "2d/CCSprite.h"

#include "base/CCCreate.h"

#include <utility>

#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"

namespace cocos2d {

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithFile(filename); });
}
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithFile(filename, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
}

// Takes no reference for the caller; setTexture takes the sprite's own. A missing director is not
// created for this: the result is then null.
Texture2D* Sprite::textureForFile(const std::string& filename) {
    // Through the director's cache: sprites of one file share one texture
    // (one draw call, one upload) and it counts in the cache's totals and ageing.
    Director* director = Director::getInstanceIfCreated();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    if (!cache) {
        log("Sprite: no texture cache for the image %s", filename.c_str());
        return nullptr;
    }
    return cache->addImage(filename);
}

Sprite::Sprite() {
    for (V3F_C4B_T2F* v : {&_quad.tl, &_quad.bl, &_quad.tr, &_quad.br}) v->colors = Color4B(255, 255, 255, 255);
}

Sprite::~Sprite() {
    if (_texture) _texture->release();  // through the texture: stamps its last use
}

std::string Sprite::getDescription() const {
    return "<Sprite | Tag = " + std::to_string(_tag) + ", TextureID = " +
           std::to_string(_texture ? _texture->getName() : 0) + ">";
}

// Null is accepted by the overload with a rectangle; the one with only a texture refuses it, as it
// needs the texture's size.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) {
        log("Sprite::initWithTexture(Texture2D *texture) texture == null");
        return false;
    }
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    _flippedX = _flippedY = false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2::ZERO;
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Needed even after setTexture, which returns early when the texture is unchanged. A fresh
    // sprite given null is such a case: _blendFunc starts as ALPHA_PREMULTIPLIED and becomes
    // ALPHA_NON_PREMULTIPLIED here.
    updateBlendFunc();
    // updateBlendFunc reaches updateColor only when _opacityModifyRGB changes, so the colours are
    // written here in any case.
    updateColor();
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("[ERROR] Sprite::initWithSpriteFrame() spriteFrame NULL.");
        return false;
    }
    if (!initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated())) return false;
    // Has to follow initWithTexture, which zeroes the offset and takes the rectangle's size as the
    // content size. This call puts in the frame's trim offset and untrimmed size.
    setSpriteFrame(spriteFrame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) {
        log("Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) spriteFrameName empty");
        return false;
    }
    // An unknown name is refused by initWithSpriteFrame, with its own line.
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) {
        log("Sprite::initWithFile(const std::string& filename) filename empty");
        return false;
    }
    Texture2D* texture = textureForFile(filename);
    if (!texture) return false;
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) {
        log("Sprite::initWithFile(const std::string &filename, const Rect& rect) filename empty");
        return false;
    }
    Texture2D* texture = textureForFile(filename);
    if (!texture) return false;
    return initWithTexture(texture, rect, false);
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        log("Sprite::addChild(Node *child, int zOrder, int tag) child == null");
        return;
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (!child) {
        log("Sprite::addChild(Node *child, int zOrder, const std::string &name) child == null");
        return;
    }
    Node::addChild(child, zOrder, name);
}

// A change of texture resets the blend function, so a custom one must be set afterwards; the same
// texture again changes nothing. The rectangle stays, and only its coordinates are redone: a right
// edge at 50 is u = 0.5 in a texture 100 wide and 0.25 in one 200 wide.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();  // stamps the texture it lets go of
    _texture = texture;
    updateBlendFunc();
    // Texture coordinates are relative to the texture's size.
    setTextureCoords(_rect);
}

// On failure the sprite keeps its texture and rectangle. On success the rectangle is reset to the
// whole picture even when setTexture returns early because the texture is already set.
void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = filename.empty() ? nullptr : textureForFile(filename);
    if (!texture) {
        log("[ERROR] Sprite::setTexture() %s not find.", filename.c_str());
        return;
    }
    setTexture(texture);
    const Size size = texture->getContentSize();
    setTextureRect(Rect(0, 0, size.width, size.height));
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // With content 100 x 80, rectangle 60 x 40 and offset (5, -10), the lower left corner is at 5
    // + 20 = 25 and -10 + 20 = 10, so the quad spans x 25 to 85 and y 10 to 50. Flipped in x, the
    // offset is -5 and the span 15 to 75, the mirror image within the 100.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rect) {
    // Without a texture the old coordinates stay; setTexture comes back here once there is one.
    if (!_texture) return;
    const float atlasWidth = static_cast<float>(_texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(_texture->getPixelsHigh());
    if (atlasWidth <= 0 || atlasHeight <= 0) return;
    // Image rows are stored top first, so v = 0 is the picture's top edge.
    if (_rectRotated) {
        // Stored a quarter turn clockwise: the rectangle's width runs down the texture.
        float left = rect.origin.x / atlasWidth;
        // Width and height trade places. A rectangle at (10, 20) of 30 x 40 in a 100 x 200 texture
        // gives left 0.1, right (10 + 40) / 100 = 0.5, top 0.1 and bottom (20 + 30) / 200 = 0.25.
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The picture's x axis runs down the texture here, so a flip in x swaps top and bottom,
        // and a flip in y left and right.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        // The turn brings the picture's left edge to the top and its bottom edge to the left, so
        // its lower left corner is read at the stored upper left.
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("[ERROR] Sprite::setSpriteFrame() spriteFrame NULL.");
        return;
    }
    // The offset and the texture are set before setTextureRect, which places the corners by the
    // one and divides by the size of the other.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    setTexture(spriteFrame->getTexture());
    _rectRotated = spriteFrame->isRotated();
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

// _contentSize goes back in as the untrimmed size, so the size stays the same while the offset and
// the coordinates are mirrored.
void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// updateBlendFunc calls this too, so a value set by hand lasts until the next change of texture.
void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateBlendFunc() {
    const bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(premultiplied);
}

void Sprite::updateColor() {
    Color4B c(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // The premultiplied blend does not scale the source by alpha, so the colour has to carry it
    // already: 200 at opacity 128 becomes 25600 / 255 = 100, rounded down, and alpha stays 128.
    if (_opacityModifyRGB) {
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!_texture || !renderer) return;
    // The quad is in the node's own space, so the transform goes along with it. The command is a
    // member refilled at each draw, and the renderer gets its address.
    _quadCommand.init(_globalZOrder, _texture, _glProgram, _blendFunc, &_quad, 1, transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace cocos2d
