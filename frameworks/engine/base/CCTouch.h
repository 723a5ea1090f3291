#pragma once
#include "base/CCRef.h"
#include "base/ccTypes.h"

namespace cocos2d {

// One finger (on the desktop: the mouse, id 0). Locations are design points:
// "in view" has y growing downwards from the top of the view, the plain ones
// are GL coordinates with y growing upwards, as nodes use them.
class Touch : public Ref {
public:
    Touch() = default;

    // View point of this event; the first call after construction is also
    // the start and previous point.
    void setTouchInfo(int id, float x, float y);

    int getId() const { return _id; }
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Location minus previous location, in GL coordinates.
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _point;
    Vec2 _prevPoint;
    Vec2 _startPoint;
};

}  // namespace cocos2d
