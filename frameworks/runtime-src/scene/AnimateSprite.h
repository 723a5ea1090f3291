#pragma once
// A sprite that plays a frame animation out of a sprite sheet: the frames
// "<name>_01.png", "<name>_02.png", ... of a sheet loaded through the
// resource manager, shared with every other sprite of that animation through
// the animation cache, stepped by elapsed time from the sprite's own update.
// It reports start, frame changes and stop to one listener, can crop every
// frame to a view rectangle, and frees its texture and animation shortly
// after it stops. Main thread only.
#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "2d/CCSprite.h"
#include "scene/PendingLoad.h"

class AnimateInfo;

class AnimateSprite : public cocos2d::Sprite {
public:
    enum AnimateEventType { ANIMATE_START = 0, ANIMATE_UPDATE = 1, ANIMATE_STOP = 2 };
    using Listener = std::function<void(AnimateSprite* sprite, AnimateEventType event, int frame)>;

    // Frames are numbered 01 to this; the first missing number ends the list.
    static constexpr int kMaxFrames = 98;
    // After a stop the picture and the animation go after this idle time...
    static constexpr float kClearDelay = 0.1f;
    // ...and the update unschedules itself after this one.
    static constexpr float kUnscheduleDelay = 3.0f;

    static AnimateSprite* create();
    static AnimateSprite* create(const std::string& plist, const std::string& name, int loops, float interval,
                                 bool flipX);

    AnimateSprite();
    ~AnimateSprite() override;

    void onEnter() override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;
    void update(float dt) override;
    bool init() override;
    using Sprite::setTexture;
    void setTexture(cocos2d::Texture2D* texture) override;

    // False, changing nothing, for loops below 1 or an interval of 0 or less.
    bool setAnimate(const std::string& plist, const std::string& name, int loops, float interval, bool flipX);
    void setStart();
    void setStop();

    // A negative elapsed time is a delay: nothing shows until it passes 0.
    void setElapsed(float seconds);
    float getElapsed() const { return _elapsed; }
    // Relative to the frame's centre; clipped to the frame.
    void setViewRect(const cocos2d::Rect& rect);
    void cancelUseViewRect();
    const cocos2d::Rect* getViewRect() const { return _viewRect; }
    void addEventListener(const Listener& listener) { _listener = listener; }

    bool isClick(float x, float y) const;
    int getHeight() const;

    int getCurrLoop() const { return _currLoop; }
    // The frame shown now, or kNoFrame before the first one shows.
    static constexpr int kNoFrame = -1;
    int getCurrFrame() const { return _currFrame; }
    int getTotalCount() const { return _totalCount; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    float getFrameInterval() const { return _frameInterval; }
    void setFrameInterval(float seconds) { _frameInterval = seconds; }
    bool isPauseLastFrame() const { return _pauseLastFrame; }
    void setIsPauseLastFrame(bool pause) { _pauseLastFrame = pause; }
    bool isUpdateCallback() const { return _updateCallback; }
    void setIsUpdateCallback(bool on) { _updateCallback = on; }
    bool isStart() const { return _started; }
    // The flip flag itself; it shows when the next frame is applied.
    bool isFlipX() const { return _flippedX; }
    void setIsFlipX(bool flipX) { _flippedX = flipX; }

    // For the tests and the shell's checks.
    AnimateInfo* getAnimateInfo() const { return _info; }
    unsigned int getPendingLoad() const { return _load.handle(); }
    bool isUpdateScheduled() const { return _updateScheduled; }
    const std::string& getPlistPath() const { return _plistPath; }
    const std::string& getAnimateName() const { return _animateName; }

private:
    void fire(AnimateEventType event);
    void applyInfo(AnimateInfo* info);
    void setInfo(AnimateInfo* info);
    void onSheetLoaded(bool ok);
    void createInfo();
    void showFrame(int frame);
    void showCropped(cocos2d::SpriteFrame* frame);

    std::string _plistPath;
    std::string _animateName;
    AnimateInfo* _info = nullptr;
    cocos2d::PendingLoad _load;  // the sheet load under way
    int _currLoop = 0;
    int _currFrame = kNoFrame;
    int _totalCount = 0;
    // Unsigned, as the scripts set it: counts above INT_MAX are more loops,
    // not negative ones.
    unsigned int _loops = INT_MAX;
    float _frameInterval = 0.2f;
    bool _pauseLastFrame = false;
    bool _updateCallback = false;
    bool _started = false;
    bool _updateScheduled = false;
    bool _clearPending = false;
    bool _restartGuard = true;
    float _elapsed = 0;
    cocos2d::Rect* _viewRect = nullptr;
    Listener _listener;
    // Shared with the load callback, so a completion that outlives the
    // sprite finds it gone instead of touching freed memory.
    std::shared_ptr<AnimateSprite*> _self;
};
