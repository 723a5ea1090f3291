#pragma once
// The on-screen joystick: a circular background and a thumb. A touch that
// begins inside the circle moves the thumb there (clamped to the circle);
// while it is held the listener hears the thumb's offset from the centre at
// the event interval; at the end the thumb glides back to the centre.
#include <functional>

#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

class Joystick : public Widget {
public:
    enum class JoystickEventType { BEGAN = 0, HOLDING = 1, ENDED = 2 };
    typedef std::function<void(Ref*, JoystickEventType, float, float)> ccJoystickCallback;

    static Joystick* create();
    static Joystick* create(const std::string& background, const std::string& thumb,
                            TextureResType texType = TextureResType::LOCAL);
    Joystick();
    ~Joystick() override;

    void loadTextures(const std::string& background, const std::string& thumb,
                      TextureResType texType = TextureResType::LOCAL);
    // An empty name does nothing; the background sets the radius and the size.
    void loadBgTextures(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadJoystickTextures(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void setRadius(float r) { radius = r; }
    void setEventInterval(float seconds) { eventInterval = seconds; }
    void addEventListener(const ccJoystickCallback& listener) { eventListener = listener; }
    void moveJoystick(const Vec2& point, bool animated);
    void startExecuteUpdate();
    void stopExecuteUpdate();
    void onExecuteEventUpdate(float dt);

    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    float getRadius() const { return radius; }
    const Vec2& getCenter() const { return center; }
    Sprite* getThumbSprite() const { return thumbSprite; }
    Sprite* getBgSprite() const { return bgSprite; }
    bool isExecuting() const { return executing; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void sendEvent(JoystickEventType type);
    void callListener(JoystickEventType type, float dx, float dy);

    float radius = 0;
    Vec2 center;
    // Held while kept: a script that removes them leaves the joystick working.
    Retained<Sprite> thumbSprite;
    Retained<Sprite> bgSprite;
    bool executing = false;
    float eventInterval = 0;
    float elapsed = 0;
    ccJoystickCallback eventListener;
};

}  // namespace ui
}  // namespace cocos2d
