#pragma once
#include <functional>
#include <string>

#include "XScrollView.h"
#include "base/CCVector.h"

namespace cocos2d {
namespace xui {

// A scroll view whose content is a sequence of pages the size of the view,
// side by side (direction 2, page 0 at the left) or stacked (direction 1,
// page 0 at the top). On release it settles on a page, chosen from the drag's
// distance and speed, in 0.2 s.
class XPageView : public XScrollView {
public:
    using PageListener = std::function<void(Ref*, int)>;

    static XPageView* create(int direction);
    ~XPageView() override;
    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    using XScrollView::addChild;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setScorllDirection(int direction) override;
    void setInnerContainerSize(const Size&) override {}
    bool initWithDirection(int direction) override;

    void pushBackPage(XLayout* page);
    void pushFrontPage(XLayout* page);
    void insertPage(XLayout* page, ssize_t index);
    void addWidgetToPage(XWidget* widget, ssize_t index);
    void removePage(XLayout* page);
    void removePageByIndex(ssize_t index);
    void removeFirstPage();
    void removeLastPage();
    void removeAllPages();
    XLayout* getPage(ssize_t index) const;
    ssize_t getIndex(XLayout* page) const;
    Vector<XLayout*>& getPages() { return _pages; }
    ssize_t getPageCount() const { return static_cast<ssize_t>(_pages.size()); }
    int getCurIndex() const { return _curIndex; }

    void jumpToPage(ssize_t index);
    void scrollToPage(ssize_t index);
    void requestRefreshView() { _refreshPending = true; }
    void refreshView();
    void addPageEventListener(const PageListener& listener) { _pageListener = listener; }

protected:
    void handleTouchDown(Touch* touch) override;
    void handleTouchDrag(Touch* touch) override;
    void handleTouchUp(Touch* touch) override;
    void setInnerPosition(const Vec2& position) override;
    void onSizeChanged() override;
    virtual void cullItems();

private:
    Vec2 pagePosition(ssize_t index) const;
    ssize_t clampIndex(ssize_t index) const;
    void setCurrentIndex(int index);
    void dispatchPageEvent();

    Vector<XLayout*> _pages;
    int _curIndex = 0;
    int _startIndex = 0;
    bool _refreshPending = false;
    bool _cullPending = false;
    PageListener _pageListener;
};

}  // namespace xui
}  // namespace cocos2d
