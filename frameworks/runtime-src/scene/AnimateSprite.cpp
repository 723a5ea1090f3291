#include "AnimateSprite.h"

#include <algorithm>
#include <cmath>

#include "AnimateInfo.h"
#include "ResourceMgr.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "renderer/CCTexture2D.h"

using namespace cocos2d;

namespace {

// "<name>_NN.png" for 1 <= number <= 99: always two digits.
std::string frameName(const std::string& name, int number) {
    std::string out;
    out.reserve(name.size() + 7);
    out += name;
    out += '_';
    out += static_cast<char>('0' + number / 10);
    out += static_cast<char>('0' + number % 10);
    out += ".png";
    return out;
}

// The frame step for elapsed / interval, held inside int however small the
// interval or long the run.
int frameStep(float elapsed, float interval) {
    float q = elapsed / interval;
    if (!(q < 2147483648.0f)) return INT_MAX;
    return static_cast<int>(q);
}

}  // namespace

AnimateSprite* AnimateSprite::create() {
    auto* sprite = new AnimateSprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

AnimateSprite* AnimateSprite::create(const std::string& plist, const std::string& name, int loops, float interval,
                                     bool flipX) {
    auto* sprite = new AnimateSprite();
    if (!sprite->init() || !sprite->setAnimate(plist, name, loops, interval, flipX)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

AnimateSprite::AnimateSprite() : _self(std::make_shared<AnimateSprite*>(this)) {}

AnimateSprite::~AnimateSprite() {
    *_self = nullptr;  // a load completing later finds no sprite
    _load.abort(_plistPath);
    setInfo(nullptr);
    delete _viewRect;
    _viewRect = nullptr;
    // The node's own destructor unschedules the update.
}

bool AnimateSprite::init() {
    bool ok = Sprite::init();
    if (ok) {
        setCascadeColorEnabled(true);
        setCascadeOpacityEnabled(true);
    }
    return ok;
}

void AnimateSprite::onEnter() {
    Sprite::onEnter();
    // A removal's cleanup unscheduled the update; playing goes on where it was.
    if (_updateScheduled) scheduleUpdate();
}

void AnimateSprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_texture) Sprite::draw(renderer, transform, flags);
}

void AnimateSprite::setTexture(Texture2D* texture) {
    // Retains the new one, releases the old one as a texture (stamping its
    // last use); null stays null, nothing is drawn then.
    Sprite::setTexture(texture);
}

void AnimateSprite::fire(AnimateEventType event) {
    if (!_listener) return;
    retain();
    // Copied: the listener may replace itself.
    Listener listener = _listener;
    listener(this, event, _currFrame);
    // The caller still runs in this sprite after the event; a listener that
    // removed the sprite leaves it alive until the frame ends.
    autorelease();
}

void AnimateSprite::setInfo(AnimateInfo* info) {
    if (info == _info) return;
    if (info) info->retain();
    AnimateInfo* old = _info;
    _info = info;
    if (old) old->releaseStamped();
}

bool AnimateSprite::setAnimate(const std::string& plist, const std::string& name, int loops, float interval,
                               bool flipX) {
    if (loops < 1 || !(interval > 0)) return false;
    _restartGuard = true;
    setStop();
    // A listener of that stop started another animation: it stands.
    if (!_restartGuard) return true;
    _restartGuard = false;

    _plistPath = plist;
    _animateName = name;
    _loops = static_cast<unsigned int>(loops);
    _frameInterval = interval;
    _flippedX = flipX;

    if (AnimateInfo* info = AnimateInfoCache::getInstance()->get(name)) {
        applyInfo(info);
        return true;
    }
    std::shared_ptr<AnimateSprite*> self = _self;
    _load.start([&](ResourceMgr* mgr) {
        return mgr->asyncLoadPlist(plist, [self](const std::string& path, bool ok, Texture2D*) {
            if (AnimateSprite* sprite = *self) {
                sprite->onSheetLoaded(ok);
                return;
            }
            // Freed after its load was already being completed: the sheet's
            // use counted for it goes back.
            if (ok)
                if (ResourceMgr* m = ResourceMgr::getInstanceIfCreated()) m->releasePlist(path, 1, false);
        });
    });
    return true;
}

void AnimateSprite::applyInfo(AnimateInfo* info) {
    setInfo(info);
    if (info) {
        _totalCount = info->frameCount();
        if (_totalCount > 0 && _elapsed >= 0) setSpriteFrame(info->getFrame(0));
    }
    setStart();
}

void AnimateSprite::onSheetLoaded(bool ok) {
    _load.clear();
    if (!ok) {
        log("AnimateSprite::asyncLoadPlist fail %s", _animateName.c_str());
        return;
    }
    if (AnimateInfo* info = AnimateInfoCache::getInstance()->get(_animateName)) {
        info->addLoadCount();  // this completion holds one more use of the sheet
        applyInfo(info);
        return;
    }
    createInfo();
}

void AnimateSprite::createInfo() {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    AnimateInfo* info = nullptr;
    for (int i = 1; i <= kMaxFrames; ++i) {
        SpriteFrame* frame = frames->getSpriteFrameByName(frameName(_animateName, i));
        if (!frame) break;
        if (!info) info = new AnimateInfo(_plistPath);
        info->addFrame(frame);
    }
    if (!info) {
        log("createAnimateInfo fail! name:%s", _animateName.c_str());
        return;
    }
    // Cached first, holding the creation reference, so that a listener of the
    // start event already finds it.
    AnimateInfoCache::getInstance()->add(_animateName, info);
    applyInfo(info);
}

void AnimateSprite::setStart() {
    if (_started) return;
    _started = true;
    _currLoop = 0;
    _currFrame = kNoFrame;
    _clearPending = false;
    if (!_updateScheduled) {
        _updateScheduled = true;
        scheduleUpdate();
    }
    fire(ANIMATE_START);
}

void AnimateSprite::setStop() {
    _load.abort(_plistPath);
    _elapsed = 0;
    if (!_started) return;
    _started = false;
    _totalCount = 0;
    _frameInterval = 0;
    _clearPending = true;
    fire(ANIMATE_STOP);
}

void AnimateSprite::setElapsed(float seconds) {
    _elapsed = seconds;
    if (seconds < 0) {
        setTexture(nullptr);
        // Nothing shows now, so the first frame after the delay is a change
        // even when it is the one shown before.
        _currFrame = kNoFrame;
    }
}

void AnimateSprite::setViewRect(const Rect& rect) {
    if (!_viewRect) _viewRect = new Rect();
    *_viewRect = rect;
}

void AnimateSprite::cancelUseViewRect() {
    delete _viewRect;
    _viewRect = nullptr;
}

void AnimateSprite::update(float dt) {
    _elapsed += dt;
    if (!_info || !(_frameInterval > 0) || _totalCount < 1) {
        if (_clearPending && _elapsed >= kClearDelay) {
            _clearPending = false;
            setTexture(nullptr);
            setInfo(nullptr);
        }
        if (_elapsed >= kUnscheduleDelay) {
            _updateScheduled = false;
            unscheduleUpdate();
        }
        return;
    }
    if (!(_elapsed > 0)) return;  // still in the delay
    int n = frameStep(_elapsed, _frameInterval);
    _currLoop = n / _totalCount;
    int frame = n % _totalCount;
    // The loop count is unsigned: _currLoop is never negative here.
    if (static_cast<unsigned int>(_currLoop) >= _loops) {
        frame = _totalCount - 1;
        if (!_pauseLastFrame) {
            setStop();
            return;
        }
    }
    if (frame == _currFrame) return;
    _currFrame = frame;
    SpriteFrame* spriteFrame = _info->getFrame(frame);
    if (!spriteFrame) return;
    if (_viewRect)
        showCropped(spriteFrame);
    else
        setSpriteFrame(spriteFrame);
    if (_updateCallback) fire(ANIMATE_UPDATE);
}

void AnimateSprite::showCropped(SpriteFrame* frame) {
    const Rect& r = frame->getRect();
    const Rect& view = *_viewRect;
    // The window, relative to the frame's centre, in the frame's picture
    // (x right, y down from the top edge), clipped to the picture.
    float left = r.size.width / 2 + view.origin.x;
    float top = r.size.height / 2 + view.origin.y;
    float right = std::min(left + view.size.width, r.size.width);
    float bottom = std::min(top + view.size.height, r.size.height);
    left = std::max(left, 0.0f);
    top = std::max(top, 0.0f);
    const float w = std::max(right - left, 0.0f);
    const float h = std::max(bottom - top, 0.0f);

    // The cut's centre moves the picture's centre; y points up on screen.
    Vec2 v(left + w / 2 - r.size.width / 2, -(top + h / 2 - r.size.height / 2));
    const float scale = Director::getInstance()->getContentScaleFactor();
    Vec2 offset = frame->getOffsetInPixels() + v;
    _unflippedOffsetPositionFromCenter = Vec2(offset.x / scale, offset.y / scale);

    Rect cut(r.origin.x + left, r.origin.y + top, w, h);
    if (frame->isRotated()) {
        // Stored a quarter turn clockwise: the picture's x runs down the
        // texture and its upward y runs right, so the cut's texture origin is
        // its bottom-left corner seen that way.
        cut.origin.x = r.origin.x + (r.size.height - bottom);
        cut.origin.y = r.origin.y + left;
        if (h <= 0 || w <= 0) cut.origin = r.origin;
    }
    setTexture(frame->getTexture());
    setTextureRect(cut, frame->isRotated(), cut.size);
}

bool AnimateSprite::isClick(float x, float y) const {
    if (!_texture) return false;
    const float sx = std::fabs(_scaleX), sy = std::fabs(_scaleY);
    const float w = _rect.size.width, h = _rect.size.height;
    const float ox = _unflippedOffsetPositionFromCenter.x, oy = _unflippedOffsetPositionFromCenter.y;
    const float x0 = (ox - w / 2) * sx, y0 = (oy - h / 2) * sy;
    return x0 <= x && x <= x0 + w * sx && y0 <= y && y <= y0 + h * sy;
}

int AnimateSprite::getHeight() const {
    if (!_texture) return 0;
    return static_cast<int>((_rect.size.height / 2 + _unflippedOffsetPositionFromCenter.y) * std::fabs(_scaleY));
}
