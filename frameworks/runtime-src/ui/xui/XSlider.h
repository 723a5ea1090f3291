/*
 * Declares a slider widget that owns three child parts and keeps a permitted range for its value.
 * The value has no field here: getPercent asks the progress part for it. Drags come in through
 * interceptTouchEvent and scripted changes through setPercent, and both end in the same ball
 * update and listener call.
 */
#pragma once

#include <functional>
#include <string>

#include "base/CCRetained.h"
#include "XWidget.h"

namespace cocos2d {
namespace xui {

class XImage;
class XLoadingBar;

// A percentage picked by dragging a ball along a bar. The ball is the only
// touch-enabled part; its touch events climb to the slider, which puts the
// value under the finger. The progress part holds the value, which the
// minimum and maximum keep inside a sub-range.
class XSlider : public XWidget {
public:
    using SliderListener = std::function<void(Ref*, float)>;

    static XSlider* create();
    static XSlider* create(const std::string& ball, const std::string& progress, const std::string& bar = "",
                           bool texType = true);
    static XSlider* create9Sprite(const Size& size, const std::string& ball, const std::string& progress,
                                  const std::string& bar = "", const Rect& progressCapInsets = Rect::ZERO,
                                  const Rect& barCapInsets = Rect::ZERO, bool texType = true);

    std::string getDescription() const override { return "XSlider"; }
    // Takes effect only while the progress part is in scale-9 mode; otherwise the size comes from
    // the progress texture.
    void setContentSize(const Size& size) override;
    bool init() override;
    virtual bool init9Sprite(const Size& size, const std::string& ball, const std::string& progress,
                             const std::string& bar, const Rect& progressCapInsets, const Rect& barCapInsets,
                             bool texType);
    virtual bool init(const std::string& ball, const std::string& progress, const std::string& bar, bool texType);

    // An empty name is passed on to the ball image, whereas the bar and progress loaders ignore
    // one.
    void loadTextureBall(const std::string& name, bool texType = true);
    void loadTextureBar(const std::string& name, bool texType = true);
    void loadTextureProgress(const std::string& name, bool texType = true);
    // Clamps to the current range, then notifies the listener.
    void setPercent(float percent);
    float getPercent() const;
    void setMinPercent(float percent);
    float getMinPercent() const { return _minPercent; }
    void setMaxPercent(float percent);
    float getMaxPercent() const { return _maxPercent; }
    XImage* getBallImage() const { return _ballImage; }
    XImage* getBarImage() const { return _barImage; }
    XLoadingBar* getProgress() const { return _progressBar; }
    void setBarScale9Enabled(bool enable);
    bool isBarScale9Enabled() const;
    void setBarCapInsets(const Rect& insets);
    const Rect& getBarCapInsets() const;
    void setProgressScale9Enabled(bool enable);
    bool isProgressScale9Enabled() const;
    void setProgressCapInsets(const Rect& insets);
    const Rect& getProgressCapInsets() const;
    // Holds one listener: a new one replaces the last, and an empty function turns reports off.
    void addSliderEventListener(const SliderListener& listener) { _sliderListener = listener; }

    void interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) override;

protected:
    void onSizeChanged() override;
    void updateBallPosition();
    void dispatchSliderEvent();
    float clamped(float percent) const;

    // These references keep the parts alive even if they are removed from the slider's children,
    // so the methods can go on using them.
    Retained<XImage> _ballImage;
    Retained<XLoadingBar> _progressBar;
    Retained<XImage> _barImage;
    // The setters keep 0 <= _minPercent <= _maxPercent <= 100, which clamped relies on.
    float _minPercent = 0;
    float _maxPercent = 100;
    SliderListener _sliderListener;
    // True while the listener runs, so that a value set from inside it is not reported again.
    bool _inSliderListener = false;
};

}  // namespace xui
}  // namespace cocos2d
