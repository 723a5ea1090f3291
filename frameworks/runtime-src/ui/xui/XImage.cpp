/*
 * Draws one picture through a renderer child, which is a plain sprite or a nine-slice sprite
 * according to _scale9Enabled. The methods cast the renderer by that flag, so flag and renderer
 * type must change together, as setScale9Enabled does. Loading a picture creates the renderer the
 * first time and updates it afterwards, then gives the widget the renderer's size.
 */
#include "ui/xui/XImage.h"

#include "2d/CCSprite.h"
#include "base/ccLog.h"
#include "ui/xui/XCommon.h"
#include "ui/xui/XScale9Sprite.h"

namespace cocos2d {
namespace xui {

XImage* XImage::create(const std::string& fileName, bool texType) {
    auto* image = new XImage();
    if (image->init(fileName, texType)) {
        image->autorelease();
        return image;
    }
    delete image;
    return nullptr;
}

XImage* XImage::create9Sprite(const std::string& fileName, const Rect& capInsets, bool texType) {
    auto* image = new XImage();
    if (image->init9Sprite(fileName, capInsets, texType)) {
        image->autorelease();
        return image;
    }
    delete image;
    return nullptr;
}

XImage::XImage() { _hittedScaleEnabled = true; }

std::string XImage::getDescription() const { return "XImage"; }

// Succeeds even if the picture can't be loaded: the image then has no renderer, and a later
// loadTexture can still create one.
bool XImage::init(const std::string& fileName, bool texType) {
    if (!init()) return false;
    loadTexture(fileName, texType);
    return true;
}

bool XImage::init9Sprite(const std::string& fileName, const Rect& capInsets, bool texType) {
    if (!init()) return false;
    // The flag and the insets are set before loading because loadTexture uses them to choose and
    // build the renderer.
    _scale9Enabled = true;
    _capInsets = capInsets;
    loadTexture(fileName, texType);
    return true;
}

void XImage::loadTexture(const std::string& fileName, bool texType) {
    // An empty name keeps the current picture, or leaves a new image without a renderer.
    if (fileName.empty()) return;
    _texType = texType ? 1 : 0;
    if (_renderer) {
        if (_scale9Enabled)
            XCommon::updateSprite9S(static_cast<XScale9Sprite*>(_renderer.get()), fileName, _capInsets, texType);
        else
            XCommon::updateSprite(static_cast<Sprite*>(_renderer.get()), fileName, texType);
    } else {
        _renderer = _scale9Enabled ? static_cast<Node*>(XCommon::createSprite9S(fileName, _capInsets, texType))
                                   : static_cast<Node*>(XCommon::createSprite(fileName, texType));
        if (!_renderer) {
            log("ERROR: XImage::loadTexture path:[%s] is9Sprite:[%s]", fileName.c_str(),
                _scale9Enabled ? "yes" : "no");
            return;
        }
        // With its anchor at the bottom left, the renderer starts at the widget's own origin and
        // covers its area.
        _renderer->setAnchorPoint(Vec2(0, 0));
        addChild(_renderer);
    }
    // Calls the base directly because this class's override ignores the call for a plain image. A
    // size wanted for a scale-9 image must therefore be set after loading, as XEditBox does.
    XWidget::setContentSize(_renderer->getContentSize());
}

void XImage::setContentSize(const Size& size) {
    if (!_scale9Enabled) return;
    XWidget::setContentSize(size);
    if (_renderer) _renderer->setContentSize(size);
}

// Swaps the renderer for one of the other kind that shows the same texture area, including its
// rotation in the atlas. The widget then takes the new renderer's size, so a scale-9 size has to
// be set after switching on.
void XImage::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) return;
    _scale9Enabled = enabled;
    if (!_renderer) return;
    Node* next = nullptr;
    if (enabled) {
        auto* sprite = static_cast<Sprite*>(_renderer.get());
        next = XScale9Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect(), _capInsets,
                                                sprite->isTextureRectRotated());
    } else {
        auto* nine = static_cast<XScale9Sprite*>(_renderer.get());
        // A nine-slice sprite without a texture has nothing to hand over. The image is then left
        // without a renderer, and the next loadTexture creates a plain sprite.
        next = nine->getTexture()
                   ? Sprite::createWithTexture(nine->getTexture(), nine->getTextureRect(), nine->isTextureRectRotated())
                   : nullptr;
    }
    // The old renderer goes only after the new one is built, because the texture and its area are
    // read from it.
    removeChild(_renderer, true);
    _renderer = next;
    if (!_renderer) return;
    XWidget::setContentSize(_renderer->getContentSize());
    _renderer->setAnchorPoint(Vec2(0, 0));
    addChild(_renderer);
}

// The insets are kept even while scale-9 is off and are used when it is switched on.
void XImage::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled && _renderer) static_cast<XScale9Sprite*>(_renderer.get())->setCapInsets(capInsets);
}

void XImage::setGrey(bool grey) {
    if (grey == _grey) return;
    _grey = grey;
    if (!_renderer) return;
    if (_scale9Enabled)
        static_cast<XScale9Sprite*>(_renderer.get())->setGrey(grey);
    else
        XCommon::makeGrey(_renderer, grey);
}

void XImage::setTextureRect(const Rect& rect) {
    if (!_renderer) return;
    if (_scale9Enabled) {
        auto* nine = static_cast<XScale9Sprite*>(_renderer.get());
        // Slices the sprite anew from the same texture, with the insets and rotation it already
        // had.
        nine->initWithTexture(nine->getTexture(), rect, _capInsets, nine->isTextureRectRotated());
    } else {
        auto* sprite = static_cast<Sprite*>(_renderer.get());
        // The third argument is the untrimmed size. Passing the area's own size makes the sprite
        // exactly as large as that area.
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

// A scale-9 image reports Rect::ZERO, as does one without a renderer. The result is a reference,
// so it has to name an object that outlives the call.
const Rect& XImage::getTextureRect() const {
    if (_scale9Enabled || !_renderer) return Rect::ZERO;
    return static_cast<Sprite*>(_renderer.get())->getTextureRect();
}

// In scale-9 mode the flip is the renderer's horizontal scale itself, so another scale set on the
// renderer would be overwritten here.
void XImage::updateFlippedX() {
    if (!_renderer) return;
    if (_scale9Enabled)
        _renderer->setScaleX(_flippedX ? -1.0f : 1.0f);
    else
        static_cast<Sprite*>(_renderer.get())->setFlippedX(_flippedX);
}

void XImage::updateFlippedY() {
    if (!_renderer) return;
    if (_scale9Enabled)
        _renderer->setScaleY(_flippedY ? -1.0f : 1.0f);
    else
        static_cast<Sprite*>(_renderer.get())->setFlippedY(_flippedY);
}

}  // namespace xui
}  // namespace cocos2d
