/*
 * Keeps an ordered set of item widgets and places them in a column or a row inside the scroll
 * view's inner container. Changes to items, spacing, gravity, direction or size set
 * _refreshPending, and visit hands the layout and culling work to visitLaidOut, so several changes
 * can share one layout. Touches come either to the list itself or through interceptTouchEvent from
 * a widget inside it. _curIndex and _itemTouch carry the touched item from the start of the touch
 * to its end, where finishItemTouch decides between a selection and a cancellation.
 */
#include "XListView.h"

#include <algorithm>

#include "base/CCTouch.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace xui {

XListView* XListView::create(int direction) {
    auto* list = new XListView();
    if (!list->initWithDirection(direction)) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

XListView::~XListView() = default;

std::string XListView::getDescription() const { return "XListView"; }

bool XListView::initWithDirection(int direction) {
    // A direction that isOneAxis refuses becomes vertical here, whereas setScorllDirection ignores
    // it and keeps the present one.
    return XScrollView::initWithDirection(isOneAxis(direction) ? direction : DIRECTION_VERTICAL);
}

// A child added through these forms does not enter _items, so refreshView does not place it and
// getItem cannot find it. Items go in through pushBackItem, pushFrontItem or insertItem.
void XListView::addChild(Node* child) { XScrollView::addChild(child, 0, 0); }
void XListView::addChild(Node* child, int localZOrder) { XScrollView::addChild(child, localZOrder, 0); }

void XListView::setScorllDirection(int direction) {
    if (!isOneAxis(direction) || direction == _direction) return;
    _direction = direction;
    _refreshPending = true;
}

void XListView::setGravity(int gravity) {
    // The value is cut to eight bits before the comparison, so it is compared in the form in which
    // it is stored: 257, for example, becomes 1, the right edge.
    const auto g = static_cast<unsigned char>(gravity);
    if (g == _gravity) return;
    _gravity = g;
    _refreshPending = true;
}

void XListView::setMargin(float margin) {
    if (margin == _margin) return;
    _margin = margin;
    _refreshPending = true;
}

void XListView::setItemsInterval(float interval) {
    if (interval == _itemsInterval) return;
    _itemsInterval = interval;
    _refreshPending = true;
}

// --- items

void XListView::pushBackItem(XWidget* item) {
    if (adoptAt(_items, item, static_cast<ssize_t>(_items.size()), "XListView::pushBackItem")) _refreshPending = true;
}

void XListView::pushFrontItem(XWidget* item) {
    if (adoptAt(_items, item, 0, "XListView::pushFrontItem")) _refreshPending = true;
}

void XListView::insertItem(XWidget* item, ssize_t index) {
    if (adoptAt(_items, item, index, "XListView::insertItem")) _refreshPending = true;
}

void XListView::removeItem(XWidget* item) {
    if (!item) return;
    // Only a widget held in _items is removed; a plain child gives a negative index and stays
    // where it is.
    const ssize_t index = _items.getIndex(item);
    if (index < 0) return;
    // Keep the item alive until it has left the scene graph as well.
    item->retain();
    _items.erase(index);
    removeChild(item, true);
    item->release();
    _refreshPending = true;
}

void XListView::removeItemByIndex(ssize_t index) {
    // The size is cast to a signed type so that a negative index compares properly. This check
    // also lets removeFirstItem pass 0 on an empty list.
    if (index < 0 || index >= static_cast<ssize_t>(_items.size())) return;
    removeItem(_items.at(index));
}

void XListView::removeFirstItem() { removeItemByIndex(0); }

void XListView::removeLastItem() {
    if (!_items.empty()) removeItemByIndex(static_cast<ssize_t>(_items.size()) - 1);
}

void XListView::removeAllItems() {
    _items.clear();
    removeAllChildren();
    _refreshPending = true;
}

void XListView::moveFrontToLast() {
    if (_items.empty()) return;
    XWidget* front = _items.at(0);
    // Erasing drops the vector's reference, so one is held until the item is back in. The widget
    // stays in the scene graph throughout; only its place in the order changes, and the next
    // refresh moves it.
    front->retain();
    _items.erase(0);
    _items.pushBack(front);
    front->release();
    _refreshPending = true;
}

XWidget* XListView::getItem(ssize_t index) const {
    if (index < 0 || index >= static_cast<ssize_t>(_items.size())) return nullptr;
    return _items.at(index);
}

ssize_t XListView::getIndex(XWidget* item) const { return item ? _items.getIndex(item) : -1; }

// --- layout and culling

void XListView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    visitLaidOut(_refreshPending, [this] { refreshView(); }, _cullPending, [this] { cullItems(); }, renderer,
                 parentTransform, parentFlags);
}

void XListView::refreshView() {
    Hold hold(this);
    const Size view = getContentSize();
    if (_items.empty()) {
        // This class overrides setInnerContainerSize with an empty body, so outside callers cannot
        // disturb the layout; the list itself has to name the base class. An empty list gets an
        // inner container as large as the window and sends no REFRESHED event.
        XScrollView::setInnerContainerSize(view);
        return;
    }
    _cullPending = true;
    Size inner;
    if (isHorizontal()) {
        float y = view.height / 2;
        Vec2 anchor(0.5f, 0.5f);
        if (_gravity == GRAVITY_TOP) {
            y = view.height;
            anchor = Vec2(0.5f, 1);
        } else if (_gravity == GRAVITY_BOTTOM) {
            y = 0;
            anchor = Vec2(0.5f, 0);
        }
        // x is the left edge of the next item. With margin 10, interval 5 and widths 100 and 60,
        // the centres fall at 60 and 145 and x ends at 180; taking off the last interval and
        // adding the end margin gives an inner width of 185.
        float x = _margin;
        for (XWidget* item : _items) {
            const float w = item->getContentSize().width;
            item->setAnchorPoint(anchor);
            item->setPosition(Vec2(x + w / 2, y));
            x += w + _itemsInterval;
        }
        inner = Size(x - _itemsInterval + _margin, view.height);
    } else {
        // The height must be known before anything is placed, because y grows upwards and the
        // first item stands at the top. It is never less than the window's, so a short column
        // stays at the top edge.
        float total = _margin;
        for (XWidget* item : _items) total += item->getContentSize().height + _itemsInterval;
        total = std::max(total - _itemsInterval + _margin, view.height);
        float x = view.width / 2;
        Vec2 anchor(0.5f, 0.5f);
        if (_gravity == GRAVITY_LEFT) {
            x = 0;
            anchor = Vec2(0, 0.5f);
        } else if (_gravity == GRAVITY_RIGHT) {
            x = view.width;
            anchor = Vec2(1, 0.5f);
        }
        // y is measured down from the top. With margin 10, interval 5, heights 40 and 60 and a
        // total of 200, the centres land at 170 and 115.
        float y = _margin;
        for (XWidget* item : _items) {
            const float h = item->getContentSize().height;
            item->setAnchorPoint(anchor);
            item->setPosition(Vec2(x, total - (y + h / 2)));
            y += h + _itemsInterval;
        }
        inner = Size(view.width, total);
    }
    XScrollView::setInnerContainerSize(inner);
    resetCrossAxis();
    // Asks for the position the container already has, so a refresh does not send the list back to
    // its start.
    jumpToPosition(getInnerPosition());
    dispatchListEvent(XuiListEventType::REFRESHED);
}

void XListView::setInnerPosition(const Vec2& position) {
    // Which items fall outside the window depends on where the container stands, so a move makes a
    // new cull due; the work itself waits for visit.
    _cullPending = true;
    XScrollView::setInnerPosition(position);
}

void XListView::cullItems() { cullAlongTheAxis(_items); }

void XListView::onSizeChanged() {
    _refreshPending = true;
    XScrollView::onSizeChanged();
}

// --- item touches

// Called through a copy: the listener may install another in its place.
void XListView::dispatchListEvent(XuiListEventType type) {
    if (!_listListener) return;
    // The listener may drop the last reference to the list; this one keeps it alive until the call
    // returns.
    retain();
    ListListener listener = _listListener;
    listener(this, type, _curIndex);
    release();
}

bool XListView::onTouchBegan(Touch* touch, Event* event) {
    const bool claimed = XScrollView::onTouchBegan(touch, event);
    if (isHitted()) {
        _itemTouch = false;
        const Vec2 location = touch->getLocation();
        // The lowest index wins where items overlap. A touch on a gap or a margin leaves
        // _itemTouch false, so no item event follows it.
        for (ssize_t i = 0; i < static_cast<ssize_t>(_items.size()); ++i) {
            if (_items.at(i)->isContainsPoint(location)) {
                _curIndex = static_cast<int>(i);
                _itemTouch = true;
                break;
            }
        }
        if (_itemTouch) dispatchListEvent(XuiListEventType::SELECTED_ITEM_START);
    }
    return claimed;
}

void XListView::onTouchEnded(Touch* touch, Event* event) {
    // Read before the base class handles the end of the touch, since that may reset the hit state.
    const bool wasHit = isHitted();
    XScrollView::onTouchEnded(touch, event);
    if (wasHit && _itemTouch) {
        // Cleared before the listener is called, so one start is answered by no more than one end
        // or cancellation.
        _itemTouch = false;
        finishItemTouch(touch);
    }
}

void XListView::onTouchCancelled(Touch* touch, Event* event) {
    XScrollView::onTouchCancelled(touch, event);
    if (_itemTouch) {
        _itemTouch = false;
        dispatchListEvent(XuiListEventType::SELECTED_ITEM_CANCELED);
    }
}

void XListView::interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    Hold hold(this);
    XScrollView::interceptTouchEvent(type, sender, touch);
    switch (type) {
    case XuiTouchEventType::BEGAN: {
        _itemTouch = false;
        // The sender may lie deep inside an item. The walk climbs until it meets a direct child of
        // the inner container: a button in a panel in the fourth item gives index 3.
        for (XWidget* w = sender; w; w = w->getWidgetParent()) {
            if (w->getParent() == _inner) {
                _curIndex = static_cast<int>(_items.getIndex(w));
                break;
            }
        }
        _itemTouch = true;
        dispatchListEvent(XuiListEventType::SELECTED_ITEM_START);
        break;
    }
    case XuiTouchEventType::ENDED:
        if (_itemTouch) {
            _itemTouch = false;
            finishItemTouch(touch);
        }
        break;
    case XuiTouchEventType::CANCELED:
        if (_itemTouch) {
            _itemTouch = false;
            dispatchListEvent(XuiListEventType::SELECTED_ITEM_CANCELED);
        }
        break;
    default: break;
    }
}

void XListView::finishItemTouch(Touch* touch) {
    // A selection needs an item still present at the index, a touch that did not turn into a
    // scroll, and a finger lifted over that item. If items were removed during the touch and the
    // index is now out of range, getItem returns null and the touch counts as cancelled.
    XWidget* item = getItem(_curIndex);
    if (!isMoved() && item && item->isContainsPoint(touch->getLocation()))
        dispatchListEvent(XuiListEventType::SELECTED_ITEM_END);
    else
        dispatchListEvent(XuiListEventType::SELECTED_ITEM_CANCELED);
}

}  // namespace xui
}  // namespace cocos2d
