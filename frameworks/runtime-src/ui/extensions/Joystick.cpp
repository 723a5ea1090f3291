/*
 * Turns widget touches into thumb movement and listener events. The touch handlers place the thumb
 * through moveJoystick, and sendEvent reads the offset back from the thumb's position, so the
 * listener gets the offset after clamping to the radius. The executing flag pairs
 * startExecuteUpdate with stopExecuteUpdate: a scheduled update sends HOLDING between the two, and
 * the stop sends ENDED.
 */
#include "ui/extensions/Joystick.h"

#include "2d/CCSprite.h"
#include "base/CCTouch.h"
#include "ui/JoystickThumb.h"

namespace cocos2d {
namespace ui {

Joystick* Joystick::create() {
    auto* j = new Joystick();
    if (j->init()) {
        j->autorelease();
        return j;
    }
    delete j;
    return nullptr;
}

Joystick* Joystick::create(const std::string& background, const std::string& thumb, TextureResType texType) {
    Joystick* j = create();
    if (j) j->loadTextures(background, thumb, texType);
    return j;
}

Joystick::Joystick() { setTouchEnabled(true); }

// A node freed while scheduled leaves the scheduler by itself.
Joystick::~Joystick() = default;

void Joystick::initRenderer() {
    thumbSprite = Sprite::create();
    addChild(thumbSprite, 0, 0);
    bgSprite = Sprite::create();
    // The lower z-order keeps the background drawn behind the thumb, which sits at 0.
    addChild(bgSprite, -1, -1);
}

void Joystick::onSizeChanged() {
    center = Vec2(_contentSize.width / 2, _contentSize.height / 2);
    if (thumbSprite) thumbSprite->setPosition(center);
    if (bgSprite) bgSprite->setPosition(center);
}

void Joystick::loadTextures(const std::string& background, const std::string& thumb, TextureResType texType) {
    loadBgTextures(background, texType);
    loadJoystickTextures(thumb, texType);
}

void Joystick::loadBgTextures(const std::string& name, TextureResType texType) {
    if (name.empty() || !bgSprite) return;
    loadSpriteImage(bgSprite, name, texType);
    const Size size = bgSprite->getContentSize();
    // Replaces any radius set earlier. Only the width counts: a 200 x 160 picture gives a radius
    // of 100, and onSizeChanged then puts the centre at (100, 80).
    radius = size.width / 2;
    setContentSize(size);
}

void Joystick::loadJoystickTextures(const std::string& name, TextureResType texType) {
    if (name.empty() || !thumbSprite) return;
    loadSpriteImage(thumbSprite, name, texType);
}

// A joystick made by the script interface's new() has no sprites.
void Joystick::moveJoystick(const Vec2& point, bool animated) {
    if (thumbSprite) moveJoystickThumb(thumbSprite, point, center, radius, animated);
}

void Joystick::sendEvent(JoystickEventType type) {
    if (!eventListener || !thumbSprite) return;
    const Vec2 p = thumbSprite->getPosition();
    callListener(type, p.x - center.x, p.y - center.y);
}

// The listener may drop the last reference to the joystick, or set another
// listener in its place: it runs from a copy, with the joystick held.
void Joystick::callListener(JoystickEventType type, float dx, float dy) {
    const Hold hold(this);
    if (ccJoystickCallback listener = eventListener) listener(this, type, dx, dy);
}

bool Joystick::hitTest(const Vec2& worldPoint) {
    const Vec2 d = convertToNodeSpace(worldPoint) - center;
    // Squared lengths spare the root, and the rim counts as inside: with radius 50, an offset of
    // (30, 40) gives 2500 <= 2500, a hit.
    return d.x * d.x + d.y * d.y <= radius * radius;
}

// Each entry holds the joystick: its listener may remove or release it, and
// the entry goes on into the widget's own handling afterwards.
bool Joystick::onTouchBegan(Touch* touch, Event* event) {
    const Hold hold(this);
    if (!Widget::onTouchBegan(touch, event)) return false;
    startExecuteUpdate();
    // Must precede sendEvent, which takes the BEGAN offset from the thumb's new position.
    moveJoystick(convertToNodeSpace(touch->getLocation()), false);
    sendEvent(JoystickEventType::BEGAN);
    return true;
}

void Joystick::onTouchMoved(Touch* touch, Event* event) {
    const Hold hold(this);
    if (!touch) return;
    Widget::onTouchMoved(touch, event);
    // Sends no event itself; the next HOLDING picks up the new position.
    moveJoystick(convertToNodeSpace(touch->getLocation()), false);
}

void Joystick::onTouchEnded(Touch* touch, Event* event) {
    const Hold hold(this);
    moveJoystick(center, true);
    stopExecuteUpdate();
    Widget::onTouchEnded(touch, event);
}

void Joystick::onTouchCancelled(Touch* touch, Event* event) {
    const Hold hold(this);
    moveJoystick(center, true);
    stopExecuteUpdate();
    Widget::onTouchCancelled(touch, event);
}

void Joystick::startExecuteUpdate() {
    if (executing) return;
    elapsed = 0;
    executing = true;
    schedule(CC_SCHEDULE_SELECTOR(Joystick::onExecuteEventUpdate));
}

void Joystick::onExecuteEventUpdate(float dt) {
    if (!eventListener) return;
    elapsed += dt;
    // Time past the interval is dropped, not carried over: at 0.1 with updates of 0.04, HOLDING
    // comes on every third one. An interval of 0 sends it on each update.
    if (elapsed >= eventInterval) {
        elapsed = 0;
        sendEvent(JoystickEventType::HOLDING);
    }
}

void Joystick::stopExecuteUpdate() {
    if (!executing) return;
    // Cleared before the listener runs, so a stop called from inside it returns at once and ENDED
    // is not sent twice.
    executing = false;
    unschedule(CC_SCHEDULE_SELECTOR(Joystick::onExecuteEventUpdate));
    // The zeros are passed directly because the thumb may still be gliding back, and sendEvent
    // would report its position on the way.
    callListener(JoystickEventType::ENDED, 0, 0);
}

}  // namespace ui
}  // namespace cocos2d
