#pragma once
#include <functional>
#include <string>

#include "XScrollView.h"
#include "base/CCVector.h"

namespace cocos2d {
namespace xui {

enum class XuiListEventType {
    SELECTED_ITEM_START = 0,
    REFRESHED = 1,
    SELECTED_ITEM_END = 2,
    SELECTED_ITEM_CANCELED = 3,
};

// A scroll view that lays its items out in one column (direction 1, first
// item at the top) or one row (direction 2, first item at the left), with a
// margin at both ends, an interval between items and a gravity across the
// flow. Layout waits for the next drawing; items wholly outside the window
// are hidden.
class XListView : public XScrollView {
public:
    using ListListener = std::function<void(Ref*, XuiListEventType, int)>;
    // Where the items stand across the flow, as scripts give it: a column's
    // at its left edge, its right edge or its middle, a row's at its top or
    // bottom edge; any other value centres them.
    enum Gravity { GRAVITY_LEFT = 0, GRAVITY_RIGHT = 1, GRAVITY_CENTRE = 2, GRAVITY_TOP = 3, GRAVITY_BOTTOM = 4 };

    static XListView* create(int direction);
    ~XListView() override;
    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    using XScrollView::addChild;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) override;
    void setScorllDirection(int direction) override;
    void setInnerContainerSize(const Size&) override {}
    bool initWithDirection(int direction) override;

    void setGravity(int gravity);
    int getGravity() const { return _gravity; }
    void setMargin(float margin);
    float getMargin() const { return _margin; }
    void setItemsInterval(float interval);
    float getItemsInterval() const { return _itemsInterval; }

    void pushBackItem(XWidget* item);
    void pushFrontItem(XWidget* item);
    void insertItem(XWidget* item, ssize_t index);
    void removeItem(XWidget* item);
    void removeItemByIndex(ssize_t index);
    void removeFirstItem();
    void removeLastItem();
    void removeAllItems();
    void moveFrontToLast();
    XWidget* getItem(ssize_t index) const;
    ssize_t getIndex(XWidget* item) const;
    Vector<XWidget*>& getItems() { return _items; }
    int getCurIndex() const { return _curIndex; }

    void requestRefreshView() { _refreshPending = true; }
    void refreshView();
    void addListEventListener(const ListListener& listener) { _listListener = listener; }

protected:
    void setInnerPosition(const Vec2& position) override;
    void onSizeChanged() override;
    virtual void cullItems();

private:
    void dispatchListEvent(XuiListEventType type);
    void finishItemTouch(Touch* touch);

    float _margin = 0;
    float _itemsInterval = 0;
    Vector<XWidget*> _items;
    int _curIndex = 0;
    unsigned char _gravity = GRAVITY_CENTRE;  // stored in eight bits
    bool _refreshPending = false;
    bool _itemTouch = false;
    bool _cullPending = false;
    ListListener _listListener;
};

}  // namespace xui
}  // namespace cocos2d
