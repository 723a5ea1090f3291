// The page view: pages sized to the view, turns by index and by dragging
// (half a page, or a fast flick of at least 80 points), and its page events.
#include "ContainerScene.h"
#include "support/LogCapture.h"
#include "ui/xui/XPageView.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;

namespace {

class PageViewTest : public xuitest::ContainerScene {
protected:
    // A view of `size` at (40, 10) with `pages` pages.
    XPageView* makeView(int direction, int pages, Size size = Size(400, 300)) {
        XPageView* v = XPageView::create(direction);
        v->setContentSize(size);
        v->setPosition(Vec2(40, 10));
        for (int i = 0; i < pages; ++i) v->pushBackPage(XLayout::create());
        v->addPageEventListener([this](Ref*, int index) { events_.push_back(index); });
        scene->addChild(v);
        frame();
        events_.clear();
        return v;
    }
    std::vector<int> events_;
};

TEST_F(PageViewTest, PagesFillTheViewSideBySideOrStacked) {
    XPageView* v = makeView(2, 3);
    EXPECT_EQ(v->getInnerContainerSize(), Size(1200, 300));
    EXPECT_EQ(v->getPage(1)->getContentSize(), Size(400, 300));
    EXPECT_EQ(v->getPage(1)->getPosition(), Vec2(600, 150));
    EXPECT_TRUE(v->getPage(0)->isVisible());
    EXPECT_FALSE(v->getPage(1)->isVisible()) << "pages outside the window are hidden";
    v->jumpToPage(1);
    EXPECT_EQ(v->getInnerPosition(), Vec2(-400, 0));
    EXPECT_EQ(events_, (std::vector<int>{1}));
    frame();
    EXPECT_FALSE(v->getPage(0)->isVisible());
    EXPECT_TRUE(v->getPage(1)->isVisible());

    // Turning vertical keeps the row until the next refresh.
    v->setScorllDirection(1);
    frame();
    EXPECT_EQ(v->getPage(1)->getPosition(), Vec2(600, 150));
    v->requestRefreshView();
    frame();
    EXPECT_EQ(v->getPage(1)->getPosition(), Vec2(200, 900 - 450));
    EXPECT_EQ(v->getInnerContainerSize(), Size(400, 900));
    EXPECT_EQ(v->getInnerPosition(), Vec2(0, -300)) << "the current page, the second from the top";
    v->jumpToPage(0);
    EXPECT_EQ(v->getInnerPosition(), Vec2(0, -600));
    v->setScorllDirection(3);
    EXPECT_EQ(v->getScorllDirection(), 1);
    EXPECT_EQ(XPageView::create(5)->getScorllDirection(), 2);
}

// A column of pages culls along y: a page whose edge only touches the
// window's is hidden.
TEST_F(PageViewTest, AColumnHidesPagesOutsideItsWindowAlongY) {
    XPageView* v = makeView(1, 3);  // pages span 600-900, 300-600 and 0-300 of the inner container
    struct Case {
        float innerY;
        bool shown[3];
    } cases[] = {
        {-600, {true, false, false}},
        {-450, {true, true, false}},
        {-300, {false, true, false}},
        {0, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("inner y " + std::to_string(c.innerY));
        v->jumpToPositionY(c.innerY);
        frame();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v->getPage(i)->isVisible(), c.shown[i]) << "page " << i;
    }
}

TEST_F(PageViewTest, IndicesClampAndAScrollArrivesIn0Point2Seconds) {
    XPageView* v = makeView(2, 3);
    v->scrollToPage(5);
    EXPECT_EQ(v->getCurIndex(), 2);
    int n = 0;
    while (v->getInnerPosition() != Vec2(-800, 0) && n < 100) {
        frame();
        ++n;
    }
    EXPECT_NEAR(n * director->getDeltaTime(), 0.2f, 1.5f * director->getDeltaTime());
    v->scrollToPage(-1);
    EXPECT_EQ(v->getCurIndex(), 0);
    EXPECT_EQ(events_, (std::vector<int>{2, 0}));
    v->scrollToPage(0);
    EXPECT_EQ(events_.size(), 2u) << "the same page again is no change";
    v->removeAllPages();
    v->jumpToPage(4);
    EXPECT_EQ(v->getCurIndex(), 0);
}

TEST_F(PageViewTest, ReleaseTurnsAtHalfAPageOrAFastFlick) {
    struct Case {
        const char* name;
        float step;   // per frame, to the left in a row, up in a column
        int steps;    // the last one releases
        int rest;     // frames held still before the release (0: released moving)
        int page;
    } cases[] = {
        {"a slow 150-point drag stays", 10, 15, 0, 0},
        {"150 points in 0.1 s turns", 25, 6, 0, 1},
        {"200 points turns at any speed", 10, 20, 10, 1},
        {"450 points turns once and settles on the nearer page", 15, 30, 10, 1},
        {"a drag to the right on the first page stays", -25, 6, 0, 0},
    };
    // A column 400 high turns at the same distances as a row 400 wide.
    for (const int direction : {2, 1}) {
        const bool row = direction == 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(row ? "row, " : "column, ") + c.name);
            scene->removeAllChildren();
            XPageView* v = makeView(direction, 3, row ? Size(400, 300) : Size(300, 400));
            drag(Vec2(240, 160), row ? Vec2(-c.step, 0) : Vec2(0, c.step), c.steps, c.rest == 0);
            if (c.rest) {
                frames(c.rest);
                release();
            }
            frames(30);
            EXPECT_EQ(v->getCurIndex(), c.page);
            // The first page of a column is at the top: the inner container's
            // bottom lies two pages below the view's.
            EXPECT_EQ(v->getInnerPosition(), row ? Vec2(-400.0f * c.page, 0) : Vec2(0, 400.0f * c.page - 800));
        }
    }
}

TEST_F(PageViewTest, TheIndexFollowsADragAcrossAPageBoundary) {
    XPageView* v = makeView(2, 3);
    drag(Vec2(400, 160), Vec2(-30, 0), 10, false);  // 300 points: still page 0
    EXPECT_TRUE(events_.empty());
    drag(last_, Vec2(-30, 0), 0, false);
    frameWith({touch(Phase::MOVED, last_.x - 120, 160)});  // 420 points
    EXPECT_EQ(events_, (std::vector<int>{1}));
    EXPECT_EQ(v->getCurIndex(), 1);
    release();
}

TEST_F(PageViewTest, PageOperationsRefuseBadArguments) {
    testsupport::LogCapture logs;
    XPageView* v = makeView(2, 2);
    XLayout* held = XLayout::create();
    scene->addChild(held);
    v->pushBackPage(held);
    v->pushFrontPage(held);
    v->insertPage(held, 0);
    v->insertPage(XLayout::create(), 3);
    EXPECT_EQ(v->getPageCount(), 2);
    v->addWidgetToPage(nullptr, 0);
    auto* w = new XWidget();
    w->init();
    w->autorelease();
    v->addWidgetToPage(w, 5);
    EXPECT_EQ(w->getParent(), nullptr);
    v->addWidgetToPage(w, 1);
    EXPECT_EQ(w->getParent(), v->getPage(1));
    const std::string text = logs.text();
    for (const char* line : {"ERROR XPageView::pushBackPage item has parent", "ERROR XPageView::pushFrontPage item has parent",
                             "ERROR XPageView::insertPage item has parent", "ERROR XPageView::addWidgetToPage widget == nil"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    XLayout* first = v->getPage(0);
    first->retain();  // the view held the last reference
    v->insertPage(XLayout::create(), 2);
    v->removePage(first);
    EXPECT_EQ(v->getIndex(first), -1);
    EXPECT_EQ(first->getParent(), nullptr);
    first->release();
    v->removePageByIndex(9);
    v->removeFirstPage();
    v->removeLastPage();
    v->removeLastPage();
    EXPECT_EQ(v->getPageCount(), 0);
    frame();
    EXPECT_EQ(v->getInnerContainerSize(), Size(400, 300));
}

}  // namespace
