// The list view: its lazy layout (margins, intervals, gravity), the culling of
// items outside the window, the item operations and the item touch events.
#include <algorithm>
#include <functional>

#include "ContainerScene.h"
#include "support/LogCapture.h"
#include "ui/xui/XListView.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;

namespace {

class ListViewTest : public xuitest::ContainerScene {
protected:
    XListView* makeList(int direction, Size size) {
        XListView* l = XListView::create(direction);
        l->setContentSize(size);
        l->setPosition(Vec2(100, 10));
        l->addListEventListener([this](Ref*, XuiListEventType t, int index) {
            events_.push_back(std::to_string(static_cast<int>(t)) + " " + std::to_string(index));
        });
        scene->addChild(l);
        return l;
    }
    static XWidget* item(Size size, bool touch = false) {
        auto* w = new XWidget();
        w->init();
        w->autorelease();
        w->setContentSize(size);
        w->setTouchEnabled(touch);
        return w;
    }
    Lines events_;
};

TEST_F(ListViewTest, AColumnStartsAtTheTopWithItsMarginsAndIntervals) {
    XListView* l = makeList(1, Size(200, 300));
    l->setMargin(10);
    l->setItemsInterval(5);
    XWidget* items[3];
    for (auto*& w : items) {
        w = item(Size(80, 50));
        l->pushBackItem(w);
    }
    EXPECT_EQ(items[0]->getPosition(), Vec2(0, 0)) << "laid out before the next drawing";
    frame();
    // 10 + 165 - 5 + 10 = 180, raised to the view's 300.
    EXPECT_EQ(l->getInnerContainerSize(), Size(200, 300));
    EXPECT_EQ(items[0]->getPosition(), Vec2(100, 265));
    EXPECT_EQ(items[1]->getPosition(), Vec2(100, 210));
    EXPECT_EQ(items[2]->getPosition(), Vec2(100, 155));
    EXPECT_EQ(items[0]->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(events_, (Lines{"1 0"}));
    frame();
    EXPECT_EQ(events_.size(), 1u) << "a layout runs only when asked for";
    l->setMargin(10);  // unchanged: no new layout
    frame();
    EXPECT_EQ(events_.size(), 1u);
    l->setItemsInterval(0);
    frame();
    EXPECT_EQ(items[1]->getPosition(), Vec2(100, 300 - 85));
    EXPECT_EQ(events_.size(), 2u);

    // A row runs from the left.
    XListView* row = makeList(2, Size(100, 60));
    row->setMargin(10);
    row->setItemsInterval(5);
    for (int i = 0; i < 3; ++i) row->pushBackItem(item(Size(50, 20)));
    row->refreshView();
    EXPECT_EQ(row->getInnerContainerSize(), Size(180, 60));
    EXPECT_EQ(row->getItem(0)->getPosition(), Vec2(35, 30));
    EXPECT_EQ(row->getItem(2)->getPosition(), Vec2(145, 30));
}

TEST_F(ListViewTest, GravityPlacesItemsAcrossTheFlow) {
    struct Case {
        int direction;
        int gravity;
        Vec2 position;  // of the only item, 40 x 20, in a 200 x 100 view
        Vec2 anchor;
    } cases[] = {
        {1, 0, Vec2(0, 90), Vec2(0, 0.5f)},       {1, 1, Vec2(200, 90), Vec2(1, 0.5f)},
        {1, 2, Vec2(100, 90), Vec2(0.5f, 0.5f)},  {1, 3, Vec2(100, 90), Vec2(0.5f, 0.5f)},
        {1, 4, Vec2(100, 90), Vec2(0.5f, 0.5f)},  {2, 3, Vec2(20, 100), Vec2(0.5f, 1)},
        {2, 4, Vec2(20, 0), Vec2(0.5f, 0)},       {2, 0, Vec2(20, 50), Vec2(0.5f, 0.5f)},
        {2, 1, Vec2(20, 50), Vec2(0.5f, 0.5f)},   {2, 7, Vec2(20, 50), Vec2(0.5f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " gravity " + std::to_string(c.gravity));
        XListView* l = makeList(c.direction, Size(200, 100));
        XWidget* w = item(Size(40, 20));
        l->pushBackItem(w);
        l->setGravity(c.gravity);
        frame();
        EXPECT_EQ(w->getPosition(), c.position);
        EXPECT_EQ(w->getAnchorPoint(), c.anchor);
        l->removeFromParent();
    }
}

TEST_F(ListViewTest, ItemsOutsideTheWindowAreHiddenAndShownAgainByScrolling) {
    XListView* l = makeList(1, Size(200, 100));
    l->setMargin(10);
    l->setItemsInterval(5);
    XWidget* items[3];
    for (auto*& w : items) {
        w = item(Size(80, 50));
        l->pushBackItem(w);
    }
    frame();
    // Inner 180 high, centres at 145, 90 and 35; the window shows 0 to 100.
    EXPECT_EQ(l->getInnerContainerSize(), Size(200, 180));
    EXPECT_FALSE(items[0]->isVisible());
    EXPECT_TRUE(items[1]->isVisible());
    EXPECT_TRUE(items[2]->isVisible());
    l->jumpToTop();  // the window shows 80 to 180
    items[1]->setVisible(false);  // the next culling overrides a script's choice
    frame();
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_TRUE(items[1]->isVisible());
    EXPECT_FALSE(items[2]->isVisible());
}

// A row culls along x the same way: an item whose edge only touches the
// window's is hidden.
TEST_F(ListViewTest, ARowHidesItemsOutsideItsWindowAlongX) {
    XListView* l = makeList(2, Size(100, 60));
    XWidget* items[4];
    for (auto*& w : items) {
        w = item(Size(50, 60));
        l->pushBackItem(w);
    }
    frame();  // items span 0-50, 50-100, 100-150 and 150-200
    struct Case {
        float innerX;
        bool shown[4];
    } cases[] = {
        {0, {true, true, false, false}},
        {-25, {true, true, true, false}},
        {-50, {false, true, true, false}},
        {-100, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("inner x " + std::to_string(c.innerX));
        l->jumpToPositionX(c.innerX);
        frame();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->isVisible(), c.shown[i]) << "item " << i;
    }
}

// A widget that counts its visits and runs a hook from each, hidden or not
// (as a text item refreshes its content there).
class VisitHook : public XWidget {
public:
    static VisitHook* make(Size size) {
        auto* w = new VisitHook();
        w->init();
        w->autorelease();
        w->setContentSize(size);
        return w;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        ++visits;
        if (hook) hook();
        XWidget::visit(renderer, parentTransform, parentFlags);
    }
    int visits = 0;
    std::function<void()> hook;
};

// Culled items are still visited, and what runs from a visit or from the
// list's listener may take items, siblings or the list itself away while the
// scene is being drawn (the asan preset sees any freed node touched).
TEST_F(ListViewTest, VisitsAndListenersMayRemoveItemsSiblingsAndTheListWhileItDraws) {
    XListView* l = makeList(1, Size(200, 100));
    VisitHook* items[10];
    for (auto*& w : items) {
        w = VisitHook::make(Size(200, 50));
        l->pushBackItem(w);
    }
    VisitHook* sibling = VisitHook::make(Size(10, 10));
    scene->addChild(sibling);
    frame();
    // The inner container rests at y 0: the window shows the last two items.
    ASSERT_FALSE(items[0]->isVisible());
    ASSERT_TRUE(items[9]->isVisible());
    EXPECT_EQ(items[0]->visits, 1) << "a culled item is visited too";

    items[0]->hook = [&] {
        l->removeItem(items[1]);  // a later sibling, freed once the walk is over
        l->removeItem(items[0]);  // itself, in its own visit
    };
    const int later = items[2]->visits;
    frame();
    EXPECT_EQ(l->getItems().size(), 8u);
    EXPECT_EQ(l->getItem(0), items[2]);
    EXPECT_EQ(items[2]->visits, later + 1);

    int refreshes = 0;
    l->addListEventListener([&](Ref*, XuiListEventType t, int) {
        if (t != XuiListEventType::REFRESHED) return;
        ++refreshes;
        sibling->removeFromParent();  // drawn after the list
        l->removeFromParent();
    });
    const int siblingVisits = sibling->visits;
    sibling->retain();  // to read it afterwards
    frame();  // the removals asked for a layout: it runs from the list's visit
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(sibling->visits, siblingVisits) << "a sibling removed before its turn is not visited";
    EXPECT_EQ(scene->getChildrenCount(), 0);
    sibling->release();
    frame();
}

TEST_F(ListViewTest, ItemOperationsChangeTheListAndRefuseBadArguments) {
    testsupport::LogCapture logs;
    XListView* l = makeList(0, Size(200, 100));
    EXPECT_EQ(l->getScorllDirection(), 1);
    l->setScorllDirection(3);
    EXPECT_EQ(l->getScorllDirection(), 1);
    XWidget* a = item(Size(10, 10));
    XWidget* b = item(Size(10, 10));
    XWidget* c = item(Size(10, 10));
    l->pushBackItem(a);
    l->pushFrontItem(b);  // b a
    l->insertItem(c, 1);  // b c a
    l->insertItem(item(Size(1, 1)), 4);
    l->insertItem(item(Size(1, 1)), -1);
    EXPECT_EQ(l->getItems().size(), 3u);
    EXPECT_EQ(l->getIndex(c), 1);
    EXPECT_EQ(l->getIndex(nullptr), -1);
    EXPECT_EQ(l->getItem(3), nullptr);
    EXPECT_EQ(c->getParent(), l->getInnerContainer());
    l->pushBackItem(a);
    l->pushFrontItem(a);
    l->insertItem(a, 0);
    EXPECT_EQ(l->getItems().size(), 3u);
    const std::string text = logs.text();
    for (const char* line : {"ERROR XListView::pushBackItem item has parent", "ERROR XListView::pushFrontItem item has parent",
                             "ERROR XListView::insertItem item has parent"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    l->moveFrontToLast();  // c a b
    EXPECT_EQ(l->getItem(2), b);
    l->removeItemByIndex(7);
    l->removeItem(a);  // c b
    EXPECT_EQ(a->getParent(), nullptr);
    l->removeFirstItem();
    EXPECT_EQ(l->getItem(0), b);
    l->removeLastItem();
    l->removeLastItem();
    EXPECT_TRUE(l->getItems().empty());

    l->pushBackItem(item(Size(10, 500)));
    frame();
    EXPECT_EQ(l->getInnerContainerSize(), Size(200, 500));
    events_.clear();
    l->removeAllItems();
    frame();
    EXPECT_EQ(l->getInnerContainerSize(), Size(200, 100)) << "an empty list is the view's size";
    EXPECT_TRUE(events_.empty()) << "an empty list reports no layout";
    EXPECT_EQ(l->getInnerContainer()->getChildrenCount(), 0);
}

TEST_F(ListViewTest, ItemTouchesReportStartThenEndOrCancel) {
    struct Case {
        const char* name;
        bool itemTouch;  // the item takes touches itself and passes them up
        float step;      // three moves of this many points
        Lines expected;
    } cases[] = {
        {"press and release on the list's item", false, 1, {"0 1", "2 1"}},
        {"a drag on the list's item", false, -4, {"0 1", "3 1"}},
        {"press and release on a touch item", true, 1, {"0 1", "2 1"}},
        {"a drag on a touch item", true, -4, {"0 1", "3 1"}},
    };
    for (const int direction : {1, 2}) {
        const bool column = direction == 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(column ? "column, " : "row, ") + c.name);
            XListView* l = makeList(direction, Size(200, 100));
            for (int i = 0; i < 3; ++i) l->pushBackItem(item(column ? Size(200, 40) : Size(80, 100), c.itemTouch));
            bool clicked = false;
            l->getItem(1)->addClickEventListener([&clicked](Ref*) { clicked = true; });
            frame();
            // A column 120 high at y 0: item 1 spans 40 to 80 of the view, 50 to
            // 90 in the world. A row 240 wide at x 0: item 1 spans 80 to 160 of
            // the view, 180 to 260 in the world.
            events_.clear();
            drag(column ? Vec2(200, 60) : Vec2(220, 60), column ? Vec2(0, c.step) : Vec2(c.step, 0), 3, false);
            EXPECT_EQ(l->getInnerPosition(), column ? Vec2(0, std::min(0.0f, 3 * c.step))
                                                     : Vec2(std::min(0.0f, 3 * c.step), 0))
                << "the list follows the finger on its own axis only";
            release();
            frames(30);
            EXPECT_EQ(events_, c.expected);
            EXPECT_EQ(clicked, c.itemTouch && c.step == 1);
            l->removeFromParent();
        }
    }
    // Outside every item: no item event at all.
    XListView* l = makeList(1, Size(200, 100));
    l->pushBackItem(item(Size(200, 40)));
    frame();
    events_.clear();
    drag(Vec2(200, 20), Vec2(0, 1), 1, false);
    release();
    EXPECT_TRUE(events_.empty());
}

}  // namespace
