/*
 * Scrolls between pages as large as the view, laid in a row or a column, and keeps the current one
 * in _curIndex. Adding or removing pages and resizing set _refreshPending; visit leads to the
 * layout and the culling. During a drag the index follows the distance travelled since the touch
 * began, and on release handleTouchUp chooses a page by distance and speed and glides to it. These
 * paths meet in setCurrentIndex, which calls the listener only when the index changes.
 */
#include "XPageView.h"

#include <cmath>

#include "base/ccLog.h"

namespace cocos2d {
namespace xui {

namespace {
const float kScrollToPageTime = 0.2f;
// A release after at least this much travel at more than kFlickSpeed turns a page.
const float kFlickDistance = 80.0f;
const float kFlickSpeed = 1000.0f;
}  // namespace

XPageView* XPageView::create(int direction) {
    auto* view = new XPageView();
    if (!view->initWithDirection(direction)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

XPageView::~XPageView() = default;

std::string XPageView::getDescription() const { return "XPageView"; }

bool XPageView::initWithDirection(int direction) {
    // Unlike the list, anything but vertical becomes horizontal.
    return XScrollView::initWithDirection(direction == DIRECTION_VERTICAL ? DIRECTION_VERTICAL : DIRECTION_HORIZONTAL);
}

// A child added through these forms is not a page: it does not enter _pages, is not counted and is
// not placed by refreshView.
void XPageView::addChild(Node* child) { XScrollView::addChild(child, 0, 0); }
void XPageView::addChild(Node* child, int localZOrder) { XScrollView::addChild(child, localZOrder, 0); }

void XPageView::setScorllDirection(int direction) {
    if (isOneAxis(direction)) _direction = direction;
}

// --- pages

void XPageView::pushBackPage(XLayout* page) {
    if (adoptAt(_pages, page, static_cast<ssize_t>(_pages.size()), "XPageView::pushBackPage")) _refreshPending = true;
}

void XPageView::pushFrontPage(XLayout* page) {
    if (adoptAt(_pages, page, 0, "XPageView::pushFrontPage")) _refreshPending = true;
}

void XPageView::insertPage(XLayout* page, ssize_t index) {
    if (adoptAt(_pages, page, index, "XPageView::insertPage")) _refreshPending = true;
}

void XPageView::addWidgetToPage(XWidget* widget, ssize_t index) {
    if (!widget) {
        log("ERROR XPageView::addWidgetToPage widget == nil");
        return;
    }
    // An index without a page is ignored silently; only a missing widget is logged.
    if (XLayout* page = getPage(index)) page->addChild(widget);
}

void XPageView::removePage(XLayout* page) {
    if (!page) return;
    const ssize_t index = _pages.getIndex(page);
    if (index < 0) return;
    // The vector and the parent both let go of the page below; this reference keeps the pointer
    // valid for removeChild.
    page->retain();
    _pages.erase(index);
    removeChild(page, true);
    page->release();
    _refreshPending = true;
}

void XPageView::removePageByIndex(ssize_t index) {
    if (XLayout* page = getPage(index)) removePage(page);
}

void XPageView::removeFirstPage() {
    if (!_pages.empty()) removePageByIndex(0);
}

void XPageView::removeLastPage() {
    if (!_pages.empty()) removePageByIndex(static_cast<ssize_t>(_pages.size()) - 1);
}

void XPageView::removeAllPages() {
    _pages.clear();
    removeAllChildren();
    _refreshPending = true;
}

XLayout* XPageView::getPage(ssize_t index) const {
    if (index < 0 || index >= static_cast<ssize_t>(_pages.size())) return nullptr;
    return _pages.at(index);
}

ssize_t XPageView::getIndex(XLayout* page) const { return page ? _pages.getIndex(page) : -1; }

// --- layout

void XPageView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitLaidOut(_refreshPending, [this] { refreshView(); }, _cullPending, [this] { cullItems(); }, renderer,
                 parentTransform, parentFlags);
}

void XPageView::refreshView() {
    const Size view = getContentSize();
    if (_pages.empty()) {
        XScrollView::setInnerContainerSize(view);
        return;
    }
    _cullPending = true;
    const auto n = static_cast<float>(_pages.size());
    for (ssize_t i = 0; i < static_cast<ssize_t>(_pages.size()); ++i) {
        XLayout* page = _pages.at(i);
        const auto fi = static_cast<float>(i);
        // Pages are forced to the view's size, since pagePosition counts in whole views.
        page->setContentSize(view);
        page->setAnchorPoint(Vec2(0.5f, 0.5f));
        // A column is filled from the top: with three pages 100 high, the centres are at 250, 150
        // and 50.
        if (isHorizontal())
            page->setPosition(Vec2(fi * view.width + view.width / 2, view.height / 2));
        else
            page->setPosition(Vec2(view.width / 2, n * view.height - (fi * view.height + view.height / 2)));
    }
    XScrollView::setInnerContainerSize(isHorizontal() ? Size(n * view.width, view.height)
                                                       : Size(view.width, n * view.height));
    resetCrossAxis();
    // Returns to the current page after the layout. If that page has gone, the index is clamped:
    // at index 2 of three pages, removing one leads to index 1, and the listener is told.
    jumpToPage(_curIndex);
}

Vec2 XPageView::pagePosition(ssize_t index) const {
    const Size& view = getContentSize();
    const auto i = static_cast<float>(index);
    // Moving the container left brings later pages into view: page 2 of width 320 is at -640. In a
    // column the first page is at the top, so three pages 100 high give -200 for page 0 and 0 for
    // page 2. The vertical form reads the inner size, which refreshView therefore sets before it
    // jumps.
    if (isHorizontal()) return Vec2(-view.width * i, 0);
    return Vec2(0, (i + 1) * view.height - getInnerContainerSize().height);
}

ssize_t XPageView::clampIndex(ssize_t index) const {
    // The order of the two tests matters: without pages the first one gives -1, which the second
    // brings back to 0.
    if (index >= static_cast<ssize_t>(_pages.size())) index = static_cast<ssize_t>(_pages.size()) - 1;
    if (index < 0) index = 0;
    return index;
}

void XPageView::setCurrentIndex(int index) {
    if (index == _curIndex) return;
    _curIndex = index;
    dispatchPageEvent();
}

void XPageView::jumpToPage(ssize_t index) {
    Hold hold(this);
    index = clampIndex(index);
    jumpToPosition(pagePosition(index));
    setCurrentIndex(static_cast<int>(index));
}

void XPageView::scrollToPage(ssize_t index) {
    Hold hold(this);
    index = clampIndex(index);
    scrollToPosition(pagePosition(index), kScrollToPageTime, true);
    // The index is reported as soon as the glide has been requested, not when the page arrives.
    setCurrentIndex(static_cast<int>(index));
}

void XPageView::setInnerPosition(const Vec2& position) {
    _cullPending = true;
    XScrollView::setInnerPosition(position);
}

void XPageView::cullItems() { cullAlongTheAxis(_pages); }

void XPageView::onSizeChanged() {
    _refreshPending = true;
    XScrollView::onSizeChanged();
}

// Called through a copy: the listener may install another in its place.
void XPageView::dispatchPageEvent() {
    if (!_pageListener) return;
    retain();
    PageListener listener = _pageListener;
    listener(this, _curIndex);
    release();
}

// --- touches

void XPageView::handleTouchDown(Touch* touch) {
    // Dragging changes _curIndex, so the page at which the touch began is kept apart as the fixed
    // base for counting.
    _startIndex = _curIndex;
    XScrollView::handleTouchDown(touch);
}

void XPageView::handleTouchDrag(Touch* touch) {
    XScrollView::handleTouchDrag(touch);
    const Size& view = getContentSize();
    const Vec2 d = getInnerPosition() - getTouchDownPosition();
    int k = _startIndex;
    if (isVertical()) {
        if (view.height > 0) k += static_cast<int>(std::trunc(d.y / view.height));
    } else if (view.width > 0) {
        // Only whole pages count during a drag. From page 1 with a width of 320, a shift of -400
        // gives page 2, while -300 stays on page 1. The sign is turned because later pages lie to
        // the right.
        k += static_cast<int>(std::trunc(-d.x / view.width));
    }
    setCurrentIndex(k);
}

void XPageView::handleTouchUp(Touch*) {
    // The base class's handler is not called: this one sends the event, ends the touch and settles
    // on a page by itself.
    dispatchScrollEvent(ScrollEventType::TOUCH_ENDED, 0, 0);
    const Size& view = getContentSize();
    const Vec2 d = getInnerPosition() - getTouchDownPosition();
    const float time = getTouchTime();
    int target = _startIndex;
    if (isVertical()) {
        const float h = view.height;
        // A touch with no measured time has speed 0, so distance alone decides.
        const float speed = time != 0 ? d.y / time : 0;
        const int m = h > 0 ? static_cast<int>(std::trunc(d.y / h)) : 0;
        target += m;
        // What is left after the whole pages decides on one more: half a page is enough at any
        // speed, a shorter distance only with a flick in the same direction.
        const float r = d.y - static_cast<float>(m) * h;
        if (r >= h / 2 || (r >= kFlickDistance && speed > kFlickSpeed))
            ++target;
        else if (r <= -h / 2 || (r <= -kFlickDistance && speed < -kFlickSpeed))
            --target;
    } else {
        const float w = view.width;
        const float speed = time != 0 ? d.x / time : 0;
        const int m = w > 0 ? static_cast<int>(std::trunc(-d.x / w)) : 0;
        target += m;
        // With a width of 320 and a shift of -500, m is 1 and the rest is -180, past half a page,
        // so the target lies two pages on. A shift of -100 in a time of 0.05 has speed -2000 and
        // turns one page; in 0.5 it turns none.
        const float r = static_cast<float>(m) * w + d.x;
        if (r >= w / 2 || (r >= kFlickDistance && speed > kFlickSpeed))
            --target;
        else if (r <= -w / 2 || (r <= -kFlickDistance && speed < -kFlickSpeed))
            ++target;
    }
    endTouch();
    // The target may be -1 or past the last page; scrollToPage clamps it, so a pull beyond either
    // end glides back to the page there.
    scrollToPage(target);
}

}  // namespace xui
}  // namespace cocos2d
