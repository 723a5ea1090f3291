/*
 * Builds a slider from a bar, a progress part and a ball, and turns ball touches or setter calls
 * into a percentage. The progress part holds the current value, so the ball's place and the number
 * given to the listener are both read back from it. A change from outside or from a drag is
 * clamped first, then stored, then shown by moving the ball, then reported. Calls into the
 * progress part or the listener can run foreign code, so the methods that go on afterwards keep
 * the slider alive with a Hold.
 */
#include "XSlider.h"

#include <cfloat>
#include <cmath>

#include "base/CCTouch.h"
#include "XImage.h"
#include "XLoadingBar.h"

namespace cocos2d {
namespace xui {

XSlider* XSlider::create() {
    auto* s = new XSlider();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    // A failed init leaves the object outside the autorelease pool, so it has to be deleted here.
    delete s;
    return nullptr;
}

XSlider* XSlider::create(const std::string& ball, const std::string& progress, const std::string& bar, bool texType) {
    auto* s = new XSlider();
    if (s->init(ball, progress, bar, texType)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

XSlider* XSlider::create9Sprite(const Size& size, const std::string& ball, const std::string& progress,
                                const std::string& bar, const Rect& progressCapInsets, const Rect& barCapInsets,
                                bool texType) {
    auto* s = new XSlider();
    if (s->init9Sprite(size, ball, progress, bar, progressCapInsets, barCapInsets, texType)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

// Creates the three parts without textures. The other two init forms run this first, because the
// loaders and cap inset setters use the parts without a null check.
bool XSlider::init() {
    if (!XWidget::init()) return false;
    _ballImage = XImage::create("", true);
    _progressBar = XLoadingBar::create();
    _barImage = XImage::create("", true);
    if (!_ballImage || !_progressBar || !_barImage) return false;
    _ballImage->setTouchEnabled(true);
    // The z-orders stack the ball over the progress part and the progress part over the bar; each
    // tag repeats its z-order.
    addChild(_ballImage, 2, 2);
    addChild(_progressBar, 1, 1);
    addChild(_barImage, 0, 0);
    return true;
}

bool XSlider::init(const std::string& ball, const std::string& progress, const std::string& bar, bool texType) {
    if (!init()) return false;
    loadTextureBall(ball, texType);
    loadTextureProgress(progress, texType);
    loadTextureBar(bar, texType);
    return true;
}

bool XSlider::init9Sprite(const Size& size, const std::string& ball, const std::string& progress,
                          const std::string& bar, const Rect& progressCapInsets, const Rect& barCapInsets,
                          bool texType) {
    if (!init()) return false;
    // Scale-9 mode must be on before setContentSize below, which ignores the size otherwise.
    _progressBar->setScale9Enabled(true);
    _progressBar->setCapInsets(progressCapInsets);
    _barImage->setScale9Enabled(true);
    _barImage->setCapInsets(barCapInsets);
    loadTextureBall(ball, texType);
    loadTextureProgress(progress, texType);
    loadTextureBar(bar, texType);
    setContentSize(size);
    return true;
}

void XSlider::loadTextureBall(const std::string& name, bool texType) { _ballImage->loadTexture(name, texType); }

void XSlider::loadTextureBar(const std::string& name, bool texType) {
    if (name.empty()) return;
    _barImage->loadTexture(name, texType);
}

// The progress part calls its own listener, which may remove the slider:
// the methods that go on after it hold the slider.
void XSlider::loadTextureProgress(const std::string& name, bool texType) {
    if (name.empty()) return;
    Hold hold(this);
    _progressBar->loadTexture(name, texType);
    // Without scale-9 the slider takes the size of its progress part. The base method is called
    // directly because the slider's own setContentSize returns early in this mode.
    if (!_progressBar->isScale9Enabled()) XWidget::setContentSize(_progressBar->getContentSize());
}

// A size can be set only while the progress part is in scale-9 mode; otherwise the call does
// nothing. The bar and the progress part get the same size as the slider, so they keep covering
// each other.
void XSlider::setContentSize(const Size& size) {
    if (!_progressBar || !_progressBar->isScale9Enabled()) return;
    Hold hold(this);
    _progressBar->setContentSize(size);
    _barImage->setContentSize(size);
    XWidget::setContentSize(size);
}

// Does nothing until init has made the progress part, since there is nothing to place before that.
void XSlider::onSizeChanged() {
    if (!_progressBar) return;
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    _progressBar->setPosition(centre);
    _barImage->setPosition(centre);
    updateBallPosition();
}

// The ball's centre follows the value along the width: at 25 percent on a slider 200 wide it sits
// at x = 50, halfway up.
void XSlider::updateBallPosition() {
    _ballImage->setPosition(_progressBar->getPercent() * _contentSize.width / 100.f, _contentSize.height / 2);
}

// The minimum is applied last, but the order doesn't matter while both setters keep the minimum at
// or below the maximum.
float XSlider::clamped(float percent) const {
    if (percent > _maxPercent) percent = _maxPercent;
    if (percent < _minPercent) percent = _minPercent;
    return percent;
}

// Reports even when the value stays the same, unlike a drag. Called from inside the listener, it
// still moves the ball but sends no second report.
void XSlider::setPercent(float percent) {
    Hold hold(this);
    _progressBar->setPercent(clamped(percent), 0);
    updateBallPosition();
    dispatchSliderEvent();
}

float XSlider::getPercent() const { return _progressBar->getPercent(); }

// Through a copy: the listener may replace itself. A listener that sets its
// own slider's value (one that snaps it) is not called again inside itself:
// it would recurse without end.
void XSlider::dispatchSliderEvent() {
    if (!_sliderListener || _inSliderListener) return;
    // The flag is cleared after the listener returns, so the slider must outlive a listener that
    // removes it.
    Hold hold(this);
    const SliderListener listener = _sliderListener;
    _inSliderListener = true;
    listener(this, _progressBar->getPercent());
    _inSliderListener = false;
}

// The limit is kept between the minimum and 100: with a minimum of 20, asking for 10 gives 20. A
// value above the new limit is pulled down through setPercent, so the listener hears of it.
void XSlider::setMaxPercent(float percent) {
    if (percent < _minPercent) percent = _minPercent;
    _maxPercent = percent > 100 ? 100 : percent;
    if (getPercent() > _maxPercent) setPercent(_maxPercent);
}

// Mirrors setMaxPercent: the limit stays between 0 and the maximum, and a value below it is raised
// and reported.
void XSlider::setMinPercent(float percent) {
    if (percent < 0) percent = 0;
    if (percent > _maxPercent) percent = _maxPercent;
    _minPercent = percent;
    if (getPercent() < _minPercent) setPercent(_minPercent);
}

void XSlider::interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    // The touch entry holds the ball, not the slider, which a parent hearing
    // the event first, or the progress part's listener, may remove.
    Hold hold(this);
    XWidget::interceptTouchEvent(type, sender, touch);
    // Only events sent by the ball move the value. The width test also keeps the division below
    // away from zero.
    if (sender != _ballImage || !(_contentSize.width > 0) || !touch) return;
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    // On a slider 200 wide, a touch at x = 150 gives 75, or 60 if the maximum is 60. A finger
    // beyond either end gives the nearest limit.
    const float percent = clamped(local.x / _contentSize.width * 100.f);
    // Stops repeated reports while the finger rests or is dragged past a limit.
    if (std::fabs(percent - getPercent()) < FLT_EPSILON) return;
    _progressBar->setPercent(percent, 0);
    updateBallPosition();
    dispatchSliderEvent();
}

void XSlider::setBarScale9Enabled(bool enable) { _barImage->setScale9Enabled(enable); }
bool XSlider::isBarScale9Enabled() const { return _barImage->isScale9Enabled(); }
void XSlider::setBarCapInsets(const Rect& insets) { _barImage->setCapInsets(insets); }
const Rect& XSlider::getBarCapInsets() const { return _barImage->getCapInsets(); }

void XSlider::setProgressScale9Enabled(bool enable) {
    Hold hold(this);
    _progressBar->setScale9Enabled(enable);
    if (!enable) {
        // Leaving scale-9 mode gives the slider and its bar the progress part's size; entering it
        // changes no size here.
        XWidget::setContentSize(_progressBar->getContentSize());
        _barImage->setContentSize(_progressBar->getContentSize());
    }
}

bool XSlider::isProgressScale9Enabled() const { return _progressBar->isScale9Enabled(); }
void XSlider::setProgressCapInsets(const Rect& insets) { _progressBar->setCapInsets(insets); }
const Rect& XSlider::getProgressCapInsets() const { return _progressBar->getCapInsets(); }

}  // namespace xui
}  // namespace cocos2d
