/*
 * Turns a touch into a stream of joystick events that carry the thumb's offset from the centre. A
 * touch moves the thumb and starts a scheduled update, the update sends HOLDING at intervals, and
 * the end or cancelling of the touch sends the thumb back and sends ENDED. The background picture
 * sets the widget's size and the radius, and onSizeChanged derives the centre from that size.
 * Listeners get offsets read from the thumb sprite, not from the touch.
 */
#include "XJoystick.h"

#include "2d/CCSprite.h"
#include "base/CCTouch.h"
#include "XCommon.h"
#include "ui/JoystickThumb.h"

namespace cocos2d {
namespace xui {

XJoystick* XJoystick::create() {
    auto* j = new XJoystick();
    if (j->init()) {
        j->autorelease();
        return j;
    }
    delete j;
    return nullptr;
}

XJoystick* XJoystick::create(const std::string& background, const std::string& thumb, bool texType) {
    auto* j = new XJoystick();
    if (j->init(background, thumb, texType)) {
        j->autorelease();
        return j;
    }
    delete j;
    return nullptr;
}

bool XJoystick::init() {
    if (!XWidget::init()) return false;
    // Both sprites start without a picture, so the textures can be loaded later and the loading
    // methods always have a sprite to update.
    _thumbSprite = Sprite::create();
    _backgroundSprite = Sprite::create();
    if (!_thumbSprite || !_backgroundSprite) return false;
    // The thumb's z order of 0 keeps it above the background at -1. The last argument is the
    // child's tag.
    addChild(_thumbSprite, 0, 0);
    addChild(_backgroundSprite, -1, -1);
    setTouchEnabled(true);
    return true;
}

bool XJoystick::init(const std::string& background, const std::string& thumb, bool texType) {
    if (!init()) return false;
    loadTextures(background, thumb, texType);
    return true;
}

// Works in the joystick's own coordinates and compares squares, which needs no root. The edge
// counts as inside: with radius 50, an offset of (30, 40) gives 2500 against 2500.
bool XJoystick::isInRadius(const Vec2& worldPoint) const {
    const Vec2 d = convertToNodeSpace(worldPoint) - _centre;
    return d.x * d.x + d.y * d.y <= _radius * _radius;
}

void XJoystick::loadTextureBg(const std::string& name, bool texType) {
    if (name.empty()) return;
    XCommon::updateSprite(_backgroundSprite, name, texType);
    const Size size = _backgroundSprite->getContentSize();
    // Half the width alone is used, which suits a round background: a picture 200 wide gives a
    // radius of 100.
    _radius = size.width / 2;
    setContentSize(size);
}

void XJoystick::loadTextureJoystick(const std::string& name, bool texType) {
    if (name.empty()) return;
    XCommon::updateSprite(_thumbSprite, name, texType);
}

void XJoystick::loadTextures(const std::string& background, const std::string& thumb, bool texType) {
    loadTextureBg(background, texType);
    loadTextureJoystick(thumb, texType);
}

// The null checks let this run before init has made the sprites.
void XJoystick::onSizeChanged() {
    _centre = Vec2(_contentSize.width / 2, _contentSize.height / 2);
    if (_thumbSprite) _thumbSprite->setPosition(_centre);
    if (_backgroundSprite) _backgroundSprite->setPosition(_centre);
}

void XJoystick::moveJoystick(const Vec2& point, bool animated) {
    moveJoystickThumb(_thumbSprite, point, _centre, _radius, animated);
}

// A touch the base refuses starts nothing. The thumb moves before BEGAN is sent, so that event
// already carries the offset of the first touch.
bool XJoystick::onTouchBegan(Touch* touch, Event* event) {
    if (!XWidget::onTouchBegan(touch, event)) return false;
    startExecuteUpdate();
    moveJoystick(convertToNodeSpace(touch->getLocation()), false);
    dispatchJoystickEvent(JoystickEventType::BEGAN);
    return true;
}

// Sends no joystick event itself: the listener sees the new offset at the next HOLDING.
void XJoystick::onTouchMoved(Touch* touch, Event* event) {
    XWidget::onTouchMoved(touch, event);
    moveJoystick(convertToNodeSpace(touch->getLocation()), false);
}

// The thumb is sent back first, and ENDED goes out before the base handles the end of the touch.
void XJoystick::onTouchEnded(Touch* touch, Event* event) {
    moveJoystick(_centre, true);
    stopExecuteUpdate();
    XWidget::onTouchEnded(touch, event);
}

void XJoystick::onTouchCancelled(Touch* touch, Event* event) {
    moveJoystick(_centre, true);
    stopExecuteUpdate();
    XWidget::onTouchCancelled(touch, event);
}

// The guard keeps a second start from resetting the time of a hold that is already running.
void XJoystick::startExecuteUpdate() {
    if (_holding) return;
    _elapsed = 0;
    _holding = true;
    schedule(CC_SCHEDULE_SELECTOR(XJoystick::onExecuteEventUpdate));
}

void XJoystick::stopExecuteUpdate() {
    if (!_holding) return;
    // Cleared before ENDED is sent, so a listener that leads back here can't cause a second ENDED.
    _holding = false;
    unschedule(CC_SCHEDULE_SELECTOR(XJoystick::onExecuteEventUpdate));
    dispatchJoystickEvent(JoystickEventType::ENDED);
}

// Sends at most one event a frame and drops the time left over. With an interval of 0.1 and frames
// of 0.04, the sum reaches 0.12 on the third frame, HOLDING goes out and counting restarts at 0.
// Time without a listener is not counted.
void XJoystick::onExecuteEventUpdate(float dt) {
    if (!_joystickListener) return;
    _elapsed += dt;
    if (_elapsed >= _eventInterval) {
        _elapsed = 0;
        dispatchJoystickEvent(JoystickEventType::HOLDING);
    }
}

void XJoystick::dispatchJoystickEvent(JoystickEventType type) {
    if (!_joystickListener) return;
    Hold hold(this);
    // Measured in the joystick's own coordinates, so a thumb resting at the centre gives (0, 0).
    const Vec2 offset = _thumbSprite->getPosition() - _centre;
    // Through a copy: the listener may replace itself.
    const JoystickListener listener = _joystickListener;
    listener(this, type, offset.x, offset.y);
}

}  // namespace xui
}  // namespace cocos2d
