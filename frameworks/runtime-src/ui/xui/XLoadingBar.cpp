/*
 * Shows a percentage as an image filled from the left, with an optional background image behind
 * it. _percent is the target and _rendererPercent the value on screen; setPercent makes them equal
 * at once or lets updatePercent bring the second to the first frame by frame. updateBar turns the
 * shown value into a width and then tells the listener. Size changes arrive in onSizeChanged,
 * which places the images and runs updateBar again.
 */
#include "XLoadingBar.h"

#include <algorithm>

#include "XImage.h"

namespace cocos2d {
namespace xui {

XLoadingBar* XLoadingBar::create() {
    auto* bar = new XLoadingBar();
    if (bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

XLoadingBar* XLoadingBar::create(const std::string& texture, bool texType) {
    auto* bar = new XLoadingBar();
    if (bar->init(texture, texType)) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool XLoadingBar::init() {
    if (!XWidget::init()) return false;
    _barImage = XImage::create("", true);
    if (!_barImage) return false;
    // Anchored at its left edge, the image keeps that edge in place when its width changes and so
    // grows to the right.
    _barImage->setAnchorPoint(Vec2(0, 0.5f));
    addChild(_barImage);
    return true;
}

bool XLoadingBar::init(const std::string& texture, bool texType) {
    if (!init()) return false;
    loadTexture(texture, texType);
    return true;
}

void XLoadingBar::loadTexture(const std::string& name, bool texType) {
    _barImage->loadTexture(name, texType);
    if (_barImage->isScale9Enabled()) {
        updateBar();
    } else {
        // The base class is named because this class's setContentSize ignores calls on a plain
        // bar.
        XWidget::setContentSize(_barImage->getContentSize());
    }
}

void XLoadingBar::loadBgTexture(const std::string& name, bool texType) {
    if (!_bgImage) {
        // The background is made on first use and in the bar's present mode, so that both are
        // stretched or both are plain.
        _bgImage = _barImage->isScale9Enabled() ? XImage::create9Sprite("", Rect::ZERO, true) : XImage::create("", true);
        if (!_bgImage) return;
        addChild(_bgImage, -1, -1);
        _bgImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    }
    _bgImage->loadTexture(name, texType);
}

void XLoadingBar::setContentSize(const Size& size) {
    // A plain bar always has its picture's size: only a stretched bar resizes.
    if (_barImage && _barImage->isScale9Enabled()) XWidget::setContentSize(size);
}

void XLoadingBar::onSizeChanged() {
    // The size may be set before init has made the image.
    if (!_barImage) return;
    const Size& size = _contentSize;
    _barImage->setPosition(0, size.height / 2);
    if (_bgImage) {
        _bgImage->setContentSize(size);
        _bgImage->setPosition(size.width / 2, size.height / 2);
    }
    updateBar();
}

void XLoadingBar::updateBar() {
    // At 25 percent of a bar 200 wide, the width is 50.
    const float width = _rendererPercent / 100.f * _contentSize.width;
    if (_barImage->isScale9Enabled()) {
        _barImage->setContentSize(Size(width, _contentSize.height));
    } else {
        Rect rect = _barImage->getTextureRect();
        rect.size.width = width;
        _barImage->setTextureRect(rect);
    }
    dispatchLoadingEvent();
}

// Through a copy: the listener may replace itself.
void XLoadingBar::dispatchLoadingEvent() {
    if (!_loadingListener) return;
    Hold hold(this);
    const LoadingListener listener = _loadingListener;
    listener(this, _rendererPercent);
}

void XLoadingBar::setPercent(float percent, float speed) {
    percent = std::max(0.f, std::min(100.f, percent));
    // The comparison is with the target, not the shown value: repeating the target of a running
    // animation changes nothing, not even its speed.
    if (percent == _percent) return;
    if (speed <= 0) {
        _percent = _rendererPercent = percent;
        stopAnimation();
        updateBar();
        return;
    }
    // The step heads from the shown value to the new target: a target
    // lowered but still above the shown value keeps the bar rising instead
    // of snapping to it.
    _speed = percent < _rendererPercent ? -speed : speed;
    _percent = percent;
    startAnimation();
}

void XLoadingBar::startAnimation() {
    // A running animation picks up a new target and speed from the members at its next step, so it
    // is not scheduled twice.
    if (_animating) return;
    _animating = true;
    schedule(CC_SCHEDULE_SELECTOR(XLoadingBar::updatePercent));
}

void XLoadingBar::stopAnimation() {
    if (!_animating) return;
    _animating = false;
    unschedule(CC_SCHEDULE_SELECTOR(XLoadingBar::updatePercent));
}

void XLoadingBar::updatePercent(float dt) {
    _rendererPercent += _speed * dt;
    // The sign of the speed tells from which side the target is approached, and a step past it is
    // pulled back: from 48 at speed 60, a step of 0.05 gives 51, which becomes 50 for a target of
    // 50.
    if ((_speed >= 0 && _rendererPercent >= _percent) || (_speed <= 0 && _rendererPercent <= _percent)) {
        _rendererPercent = _percent;
        // Stopping comes before updateBar, because the listener called there may start a new
        // animation, which a later stop would cancel.
        stopAnimation();
    }
    updateBar();
}

void XLoadingBar::setScale9Enabled(bool enable) {
    if (enable == _barImage->isScale9Enabled()) return;
    if (enable) {
        // Give the plain bar its whole picture back before it is stretched.
        Rect rect = _barImage->getTextureRect();
        rect.size = _contentSize;
        _barImage->setTextureRect(rect);
    }
    _barImage->setScale9Enabled(enable);
    if (_bgImage) _bgImage->setScale9Enabled(enable);
    // With the size already right, the bar is updated directly; otherwise the new size leads there
    // through onSizeChanged.
    if (_barImage->getContentSize().equals(_contentSize)) {
        updateBar();
    } else {
        XWidget::setContentSize(_barImage->getContentSize());
    }
}

bool XLoadingBar::isScale9Enabled() const { return _barImage->isScale9Enabled(); }

void XLoadingBar::setCapInsets(const Rect& insets) {
    _barImage->setCapInsets(insets);
    if (_bgImage) _bgImage->setCapInsets(insets);
}

const Rect& XLoadingBar::getCapInsets() const { return _barImage->getCapInsets(); }

}  // namespace xui
}  // namespace cocos2d
