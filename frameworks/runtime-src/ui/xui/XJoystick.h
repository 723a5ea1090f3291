#pragma once

#include <functional>
#include <string>

#include "base/CCRetained.h"
#include "XWidget.h"

namespace cocos2d {
class Sprite;

namespace xui {

enum class JoystickEventType { BEGAN = 0, HOLDING = 1, ENDED = 2 };

// An on-screen joystick: a thumb that follows the finger within a radius of
// the centre. While held it reports the thumb's offset once at the start, at
// a set interval while held and once at the end; then the thumb glides back.
// It claims a touch anywhere on its rectangle.
class XJoystick : public XWidget {
public:
    using JoystickListener = std::function<void(Ref*, JoystickEventType, float, float)>;

    static XJoystick* create();
    static XJoystick* create(const std::string& background, const std::string& thumb, bool texType = true);

    std::string getDescription() const override { return "XJoystick"; }
    bool init() override;
    virtual bool init(const std::string& background, const std::string& thumb, bool texType);
    virtual bool isInRadius(const Vec2& worldPoint) const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void loadTextureBg(const std::string& name, bool texType = true);
    void loadTextureJoystick(const std::string& name, bool texType = true);
    void loadTextures(const std::string& background, const std::string& thumb, bool texType = true);
    void setRadius(float radius) { _radius = radius > 0 ? radius : 0; }
    float getRadius() const { return _radius; }
    void setEventInterval(float seconds) { _eventInterval = seconds; }
    float getEventInterval() const { return _eventInterval; }
    void addJoystickEventListener(const JoystickListener& listener) { _joystickListener = listener; }

    Sprite* getThumbSprite() const { return _thumbSprite; }
    Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    const Vec2& getCentre() const { return _centre; }
    float getElapsed() const { return _elapsed; }
    bool isHolding() const { return _holding; }

protected:
    void onSizeChanged() override;
    void moveJoystick(const Vec2& point, bool animated);
    void startExecuteUpdate();
    void stopExecuteUpdate();
    void onExecuteEventUpdate(float dt);
    void dispatchJoystickEvent(JoystickEventType type);

    float _radius = 0;
    Vec2 _centre;
    Retained<Sprite> _thumbSprite;
    Retained<Sprite> _backgroundSprite;
    bool _holding = false;
    float _eventInterval = 0;
    float _elapsed = 0;
    JoystickListener _joystickListener;
};

}  // namespace xui
}  // namespace cocos2d
