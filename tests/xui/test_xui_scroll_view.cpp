// The scroll view driven through the engine's touch path and the director's
// fixed frame clock: the exact event sequence of each case, with drag steps,
// bounce, inertia, jumps, timed scrolls and the hand-off from a pressed child.
// For the whole family (list and page views too): the rested release past an
// edge after earlier automatic movement, and listeners that drop, move or
// replace their view.
#include <cmath>
#include <cstdio>

#include "ContainerScene.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XListView.h"
#include "ui/xui/XPageView.h"
#include "ui/xui/XScrollView.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;

namespace {

class ScrollViewTest : public xuitest::ContainerScene {
protected:
    // A view of 200 x 200 at (100, 60) over an inner container of `inner`.
    XScrollView* makeView(int direction, Size inner, bool bounce) {
        XScrollView* v = XScrollView::create(direction);
        v->setContentSize(Size(200, 200));
        v->setPosition(Vec2(100, 60));
        v->setInnerContainerSize(inner);
        v->setBounceEnabled(bounce);
        v->addScrollEventListener([this](Ref*, ScrollEventType type, float dx, float dy) {
            const int t = static_cast<int>(type);
            const Vec2 p = view_->getInnerPosition();
            maxY_ = std::max(maxY_, p.y);
            if (t == 4) {
                steps_.push_back(Vec2(dx, dy));
                if (!events_.empty() && events_.back() == "4...") return;  // one line per run of steps
                events_.push_back("4...");
                return;
            }
            char line[64];
            if (t == 1)
                snprintf(line, sizeof(line), "1 %g,%g", dx, dy);
            else
                snprintf(line, sizeof(line), "%d", t);
            events_.push_back(line);
        });
        scene->addChild(v);
        view_ = v;
        return v;
    }
    void clearLog() {
        events_.clear();
        steps_.clear();
        maxY_ = -1e9f;
    }
    // Runs frames until automatic movement ends (at most `limit`).
    int settle(int limit = 600) {
        int n = 0;
        while (n < limit && (events_.empty() || events_.back() != "5")) {
            frame();
            ++n;
        }
        return n;
    }

    XScrollView* view_ = nullptr;
    Lines events_;
    std::vector<Vec2> steps_;
    float maxY_ = -1e9f;
    const Vec2 centre_{200, 160};  // the middle of the view in the world
};

TEST_F(ScrollViewTest, DragStepsReportTheAppliedClampedStepAndARestStartsNothing) {
    XScrollView* v = makeView(1, Size(200, 600), false);
    v->jumpToTop();
    EXPECT_EQ(v->getInnerPosition(), Vec2(0, -400));
    clearLog();
    drag(centre_, Vec2(3, 10), 2, false);  // x never moves in a vertical view
    frameWith({touch(Phase::MOVED, last_.x, last_.y - 30)});
    last_.y -= 30;
    frames(7);  // resting for more than 0.1 s
    release();
    frames(5);
    EXPECT_EQ(events_, (Lines{"0", "1 0,10", "1 0,10", "1 0,-20", "2"}));
    EXPECT_EQ(v->getInnerPosition(), Vec2(0, -400));
}

TEST_F(ScrollViewTest, DragsMoveTheViewsOwnAxesWithinTheirLimits) {
    struct Case {
        const char* name;
        int direction;
        bool bounce;
        Vec2 start;     // jumped to first (clamped by the view's direction)
        Vec2 step;      // of the finger, per frame
        int steps;
        Lines scrolled;  // the drag's events after the press
        Vec2 held;       // where the drag leaves the container
        Vec2 rested;     // where it is after a rest and the release
    } cases[] = {
        {"vertical keeps x", 1, false, Vec2(-200, -200), Vec2(-7, 10), 3,
         {"1 0,10", "1 0,10", "1 0,10"}, Vec2(0, -170), Vec2(0, -170)},
        {"horizontal keeps y", 2, false, Vec2(-200, -200), Vec2(10, -7), 3,
         {"1 10,0", "1 10,0", "1 10,0"}, Vec2(-170, 0), Vec2(-170, 0)},
        {"both move together", 3, false, Vec2(-200, -200), Vec2(10, -7), 3,
         {"1 10,-7", "1 10,-7", "1 10,-7"}, Vec2(-170, -221), Vec2(-170, -221)},
        {"horizontal stops at the left edge", 2, false, Vec2(-20, 0), Vec2(15, 0), 3,
         {"1 15,0", "1 5,0", "1 0,0"}, Vec2(0, 0), Vec2(0, 0)},
        {"horizontal with bounce stops at the allowance", 2, true, Vec2(-20, 0), Vec2(40, 5), 4,
         {"1 40,0", "1 40,0", "1 20,0", "1 0,0"}, Vec2(80, 0), Vec2(0, 0)},
        {"both stop at the bottom right corner", 3, false, Vec2(-390, -10), Vec2(-15, 15), 2,
         {"1 -10,10", "1 0,0"}, Vec2(-400, 0), Vec2(-400, 0)},
        {"both with bounce stop at the allowance past the top left corner", 3, true, Vec2(-10, -390),
         Vec2(30, -30), 4, {"1 30,-30", "1 30,-30", "1 30,-30", "1 0,0"}, Vec2(80, -480), Vec2(0, -400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        XScrollView* v = makeView(c.direction, Size(600, 600), c.bounce);  // minX = minY = -400
        v->jumpToPosition(c.start);
        clearLog();
        drag(centre_, c.step, c.steps, false);
        Lines expected{"0"};
        expected.insert(expected.end(), c.scrolled.begin(), c.scrolled.end());
        EXPECT_EQ(events_, expected);
        EXPECT_EQ(v->getInnerPosition(), c.held);
        frames(7);
        release();
        frames(60);
        EXPECT_EQ(v->getInnerPosition(), c.rested);
    }
}

TEST_F(ScrollViewTest, ATouchCatchesATimedScrollWhereItIsAndTheScrollDoesNotResume) {
    XScrollView* v = makeView(3, Size(600, 500), false);
    v->scrollToPosition(Vec2(-300, -200), 1, false);  // constant speed, a second long
    frames(15);
    const Vec2 caught = v->getInnerPosition();
    EXPECT_NEAR(caught.x, -75, 1.0f);
    EXPECT_NEAR(caught.y, -50, 1.0f);
    clearLog();
    frameWith({touch(Phase::BEGAN, centre_.x, centre_.y)});
    EXPECT_EQ(events_, (Lines{"5", "0"})) << "the press ends the scroll, then reports itself";
    frames(20);
    EXPECT_EQ(v->getInnerPosition(), caught) << "held still under the finger";
    frameWith({touch(Phase::ENDED, centre_.x, centre_.y)});
    frames(60);
    EXPECT_EQ(events_, (Lines{"5", "0", "2"})) << "a rested release inside the range starts nothing";
    EXPECT_EQ(v->getInnerPosition(), caught) << "not on to the old destination";
    // The next drag starts from there.
    clearLog();
    drag(centre_, Vec2(-10, 10), 3, false);
    EXPECT_EQ(events_, (Lines{"0", "1 -10,10", "1 -10,10", "1 -10,10"}));
    EXPECT_EQ(v->getInnerPosition(), caught + Vec2(-30, 30));
    release();
}

TEST_F(ScrollViewTest, ShortPressesSendTheirFixedSequences) {
    XScrollView* v = makeView(1, Size(200, 600), false);
    clearLog();
    // Press and release polled in one frame: the touch took no time.
    frameWith({touch(Phase::BEGAN, 200, 160), touch(Phase::ENDED, 200, 160)});
    frames(3);
    EXPECT_EQ(events_, (Lines{"0", "2"}));
    clearLog();
    // Released a frame later without moving: inertia starts on no axis.
    frameWith({touch(Phase::BEGAN, 200, 160)});
    frameWith({touch(Phase::ENDED, 200, 160)});
    frames(3);
    EXPECT_EQ(events_, (Lines{"0", "2", "3"}));
    EXPECT_EQ(v->getInnerPosition(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, ARestedReleaseOutsideTheRangeReturnsToTheEdgeAtAtLeast500PointsPerSecond) {
    struct Case {
        bool bounce;
        Lines expected;
    } cases[] = {
        {true, {"0", "1 0,20", "1 0,20", "1 0,20", "2", "3", "4...", "5"}},
        // Without bounce the drag cannot leave the range at all.
        {false, {"0", "1 0,0", "1 0,0", "1 0,0", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounce ? "bounce" : "no bounce");
        scene->removeAllChildren();
        XScrollView* v = makeView(1, Size(200, 600), c.bounce);
        clearLog();
        drag(centre_, Vec2(0, 20), 3, false);  // pulls the bottom edge up by 60
        frames(7);
        release();
        settle(120);
        EXPECT_EQ(events_, c.expected);
        EXPECT_EQ(v->getInnerPosition(), Vec2(0, 0));
        const float dt = director->getDeltaTime();
        // The first step finds the container at rest outside and turns it back.
        for (size_t i = 1; i + 1 < steps_.size(); ++i) EXPECT_LE(steps_[i].y, -500 * dt + 1e-3f) << "step " << i;
    }
}

TEST_F(ScrollViewTest, AFlickCoastsWithTheMinimumDeceleration) {
    XScrollView* v = makeView(1, Size(200, 3000), false);
    v->jumpToTop();
    clearLog();
    drag(centre_, Vec2(0, 25), 12, true);  // 300 points in 0.2 s, moving at release
    const int n = settle();
    ASSERT_GE(events_.size(), 16u);
    EXPECT_EQ(Lines(events_.end() - 4, events_.end()), (Lines{"2", "3", "4...", "5"}));
    // 1500 points per second; -500 raised to -1000: 1500^2 / 2000 = 1125 further.
    EXPECT_NEAR(v->getInnerPosition().y, -2800 + 300 + 1125, 1.0f);
    EXPECT_NEAR(n * director->getDeltaTime(), 1.5f, 0.05f);
    EXPECT_EQ(v->getInnerPosition().x, 0);
}

TEST_F(ScrollViewTest, OvershootIsBoundedByTheAllowanceAndBounceOffSnapsToTheEdge) {
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce ? "bounce" : "no bounce");
        scene->removeAllChildren();
        XScrollView* v = makeView(1, Size(200, 600), bounce);
        v->jumpToPositionY(-100);
        clearLog();
        drag(centre_, Vec2(0, 10), 6, true);  // 600 points per second toward the bottom edge
        settle();
        EXPECT_EQ(events_.back(), "5");
        EXPECT_EQ(v->getInnerPosition(), Vec2(0, 0));
        EXPECT_LE(maxY_, bounce ? 200 / 2.5f : 0.0f);
        if (bounce) {
            EXPECT_FLOAT_EQ(maxY_, 80) << "the coast reaches the allowance and turns back";
        }
    }
    // Dragging with bounce on stops at the allowance too.
    scene->removeAllChildren();
    XScrollView* v = makeView(1, Size(200, 600), true);
    drag(centre_, Vec2(0, 50), 4, false);
    EXPECT_FLOAT_EQ(v->getInnerPosition().y, 80);
    release();
}

TEST_F(ScrollViewTest, JumpsGoAtOnceToTheirClampedTargets) {
    XScrollView* v = makeView(3, Size(600, 500), false);  // minX -400, minY -300
    struct Case {
        const char* name;
        std::function<void()> jump;
        Vec2 expected;
    } cases[] = {
        {"top", [v] { v->jumpToTop(); }, Vec2(0, -300)},
        {"right", [v] { v->jumpToRight(); }, Vec2(-400, -300)},
        {"bottom", [v] { v->jumpToBottom(); }, Vec2(-400, 0)},
        {"left", [v] { v->jumpToLeft(); }, Vec2(0, 0)},
        {"top right", [v] { v->jumpToTopRight(); }, Vec2(-400, -300)},
        {"bottom left", [v] { v->jumpToBottomLeft(); }, Vec2(0, 0)},
        {"bottom right", [v] { v->jumpToBottomRight(); }, Vec2(-400, 0)},
        {"top left", [v] { v->jumpToTopLeft(); }, Vec2(0, -300)},
        {"beyond the range", [v] { v->jumpToPosition(Vec2(100, 100)); }, Vec2(0, 0)},
        {"x", [v] { v->jumpToPositionX(-1000); }, Vec2(-400, 0)},
        {"y", [v] { v->jumpToPositionY(-10); }, Vec2(-400, -10)},
        {"vertical 0 is the top", [v] { v->jumpToPercentVertical(0); }, Vec2(-400, -300)},
        {"vertical 100 is the bottom", [v] { v->jumpToPercentVertical(100); }, Vec2(-400, 0)},
        {"horizontal 0 is the left", [v] { v->jumpToPercentHorizontal(0); }, Vec2(0, 0)},
        {"horizontal 100 is the right", [v] { v->jumpToPercentHorizontal(100); }, Vec2(-400, 0)},
        {"both", [v] { v->jumpToPercentBoth(Vec2(50, 50)); }, Vec2(-200, -150)},
        {"time 0 is a jump", [v] { v->scrollToPosition(Vec2(-50, -60), 0, true); }, Vec2(-50, -60)},
        {"negative time too", [v] { v->scrollToTopRight(-1, false); }, Vec2(-400, -300)},
    };
    clearLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.jump();
        EXPECT_EQ(v->getInnerPosition(), c.expected);
    }
    EXPECT_TRUE(events_.empty()) << "jumps send no event";

    // A vertical view keeps x, a horizontal one y.
    XScrollView* vertical = makeView(1, Size(600, 500), false);
    vertical->jumpToPosition(Vec2(-100, -100));
    EXPECT_EQ(vertical->getInnerPosition(), Vec2(0, -100));
    XScrollView* horizontal = makeView(2, Size(600, 500), false);
    horizontal->jumpToPosition(Vec2(-100, -100));
    EXPECT_EQ(horizontal->getInnerPosition(), Vec2(-100, 0));
}

TEST_F(ScrollViewTest, TimedScrollsArriveExactlyOnTheClampedTarget) {
    for (bool attenuated : {false, true}) {
        SCOPED_TRACE(attenuated ? "attenuated" : "constant speed");
        scene->removeAllChildren();
        XScrollView* v = makeView(3, Size(600, 500), false);
        clearLog();
        v->scrollToPosition(Vec2(-1000, -120), 1, attenuated);  // x clamps to -400
        const int n = settle();
        EXPECT_EQ(events_, (Lines{"3", "4...", "5"}));
        EXPECT_EQ(v->getInnerPosition(), Vec2(-400, -120));
        EXPECT_NEAR(n * director->getDeltaTime(), 1.0f, 2 * director->getDeltaTime());
        const float dt = director->getDeltaTime();
        if (attenuated) {
            EXPECT_NEAR(steps_.front().x, -800 * dt, 1.0f) << "starts at twice the mean speed";
            EXPECT_LT(std::fabs(steps_[steps_.size() - 2].x), 1.0f) << "slows to rest";
        } else {
            for (size_t i = 0; i + 1 < steps_.size(); ++i) EXPECT_NEAR(steps_[i].x, -400 * dt, 1e-3f);
        }
    }
    // A target equal to the position starts nothing; one that stops a
    // running scroll sends only its end.
    scene->removeAllChildren();
    XScrollView* v = makeView(3, Size(600, 500), false);
    clearLog();
    v->scrollToBottomLeft(1, true);
    frames(2);
    EXPECT_TRUE(events_.empty());
    v->scrollToRight(1, false);
    frames(2);
    clearLog();
    v->scrollToPosition(v->getInnerPosition(), 1, false);
    EXPECT_EQ(events_, (Lines{"5"}));
}

TEST_F(ScrollViewTest, APressedChildIsCancelledOnceTheDragPassesFivePoints) {
    struct Case {
        const char* name;
        float step;  // per frame, three frames
        bool propagate;
        bool button;  // an XButton rather than a bare touch-enabled widget
        Lines child;
        float scrolled;  // by the drag, before the release
    } cases[] = {
        {"a small drag still clicks", 1.5f, true, false, {"0", "1", "1", "1", "2", "click"}, 4.5f},
        {"a drag past 5 points scrolls", 4, true, false, {"0", "1", "3"}, 12},
        {"a child that keeps its touches", 10, false, false, {"0", "1", "1", "1", "2", "click"}, 0},
        {"a button clicks after a small drag", 1.5f, true, true, {"0", "1", "1", "1", "2", "click"}, 4.5f},
        {"a button's drag scrolls", 4, true, true, {"0", "1", "3"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        XScrollView* v = makeView(1, Size(200, 600), false);
        v->jumpToTop();
        XWidget* child = nullptr;
        if (c.button) {
            child = XButton::create();  // no picture: sized as a plain widget
            child->XWidget::setContentSize(Size(60, 60));
        } else {
            child = new XWidget();
            child->init();
            child->autorelease();
            child->setContentSize(Size(60, 60));
        }
        child->setPosition(Vec2(100, 500));  // the middle of the view while the top shows
        child->setTouchEnabled(true);
        child->setPropagateTouchEvent(c.propagate);
        Lines log;
        child->addTouchEventListener(
            [&log](Ref*, XuiTouchEventType t, Touch*) { log.push_back(std::to_string(static_cast<int>(t))); });
        child->addClickEventListener([&log](Ref*) { log.push_back("click"); });
        v->addChild(child);
        clearLog();
        drag(centre_, Vec2(0, c.step), 3, false);
        EXPECT_FLOAT_EQ(v->getInnerPosition().y, -400 + c.scrolled) << "the view follows the finger";
        release();
        frames(2);
        EXPECT_EQ(log, c.child);
        if (!c.propagate) {
            EXPECT_TRUE(events_.empty()) << "the view saw the touch";
        }
    }
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheInnerContainer) {
    XScrollView* v = makeView(3, Size(100, 100), false);
    EXPECT_EQ(v->getInnerContainerSize(), Size(200, 200)) << "raised to the view's size";
    v->setInnerContainerSize(Size(10, 10));
    EXPECT_EQ(v->getInnerContainerSize(), Size(200, 200));
    v->setBackGroundColor(Color3B(255, 0, 0));
    Node* a = Node::create();
    a->setTag(7);
    v->addChild(a);
    v->addChild(Node::create(), 3, "named");
    EXPECT_EQ(v->getChildrenCount(), 2);
    EXPECT_EQ(v->getChildByTag(7), a);
    EXPECT_EQ(a->getParent(), v->getInnerContainer());
    EXPECT_NE(v->getChildByName("named"), nullptr);
    v->addChild(nullptr);
    v->removeAllChildren();
    EXPECT_EQ(v->getChildrenCount(), 0);
    EXPECT_EQ(v->getInnerContainer()->getParent(), v) << "the inner container stays";
    EXPECT_EQ(v->getBackGroundColor(), Color3B(255, 0, 0)) << "so does the view's background";
    EXPECT_EQ(v->getDescription(), "XScrollView");
    v->setContentSize(Size(300, 250));
    EXPECT_EQ(v->getInnerContainerSize(), Size(300, 250));
    int layers = 0;
    for (Node* own : v->Node::getChildren()) {
        if (own == v->getInnerContainer()) continue;
        ++layers;
        EXPECT_EQ(own->getContentSize(), Size(300, 250)) << "the background follows";
    }
    EXPECT_EQ(layers, 1);
}

// A view that says when it is freed.
template <class View>
class Traced : public View {
public:
    static Traced* make(int direction, bool* gone) {
        auto* v = new Traced();
        v->initWithDirection(direction);
        v->autorelease();
        v->_gone = gone;
        return v;
    }
    ~Traced() override {
        if (_gone) *_gone = true;
    }

private:
    bool* _gone = nullptr;
};

// The views a release can meet: 200 x 200 at (100, 60), bounce on, a child
// of `parent`, their content twice the view's length on each axis they
// scroll (two pages, four items). `gone` is set when the view is freed.
XScrollView* runningView(Node* parent, const std::string& kind, bool* gone = nullptr) {
    XScrollView* v = nullptr;
    const bool page = kind.rfind("page", 0) == 0;
    const bool list = kind.rfind("list", 0) == 0;
    const bool vertical = kind.find("vertical") != std::string::npos;
    const bool horizontal = kind.find("horizontal") != std::string::npos;
    if (page) {
        auto* p = Traced<XPageView>::make(vertical ? 1 : 2, gone);
        for (int i = 0; i < 2; ++i) p->pushBackPage(XLayout::create());
        v = p;
    } else if (list) {
        auto* l = Traced<XListView>::make(vertical ? 1 : 2, gone);
        for (int i = 0; i < 4; ++i) {
            auto* item = XLayout::create(vertical ? 200 : 100, vertical ? 100 : 200);
            l->pushBackItem(item);
        }
        v = l;
    } else {
        v = Traced<XScrollView>::make(vertical ? 1 : horizontal ? 2 : 3, gone);
        v->setInnerContainerSize(Size(vertical ? 200 : 400, horizontal ? 200 : 400));
    }
    v->setContentSize(Size(200, 200));
    v->setPosition(Vec2(100, 60));
    v->setBounceEnabled(true);
    parent->addChild(v);
    return v;
}

// Whatever automatic movement ran before, and however it ended, a drag past
// an edge, a rest and a release bring the container back to that edge.
TEST_F(ScrollViewTest, ARestedReleasePastAnEdgeReturnsToItAfterAnyEarlierAutomaticMovement) {
    // Each leaves the container inside the range, within 80 points (the
    // allowance) of the edge at (0, 0), or catches it there with the press.
    struct Before {
        const char* name;
        std::function<void(XScrollView*)> run;
        bool caught;  // the drag's press stops it while it still moves
    };
    const Before scrolls[] = {
        {"a timed scroll that ended",
         [this](XScrollView* v) {
             v->scrollToPercentBoth(Vec2(50, 50), 0.1f, false);  // to (-100, -100) on its axes
             frames(30);
         },
         false},
        {"a timed scroll, then a timed jump",
         [this](XScrollView* v) {
             v->scrollToPercentBoth(Vec2(50, 50), 0.1f, false);
             frames(30);
             v->scrollToPosition(Vec2(-50, -50), 0, false);
         },
         false},
        {"a timed scroll caught by the touch",
         [this](XScrollView* v) {
             v->scrollToPercentBoth(Vec2(50, 50), 1, false);
             frames(10);
         },
         true},
    };
    // The page at (0, 0) is the first of a row and the last of a column; a
    // turn there from the other page leaves `after` frames to run.
    auto home = [](XScrollView* v) { return v->getScorllDirection() == 2 ? 0 : 1; };
    auto turnHome = [this, home](XScrollView* v, int after) {
        auto* p = static_cast<XPageView*>(v);
        p->jumpToPage(1 - home(v));
        p->scrollToPage(home(v));
        frames(after);
    };
    const Before turns[] = {
        {"a page turn that ended", [turnHome](XScrollView* v) { turnHome(v, 30); }, false},
        {"a page turn, then a jump to the page",
         [this, home](XScrollView* v) {
             auto* p = static_cast<XPageView*>(v);
             p->scrollToPage(1 - home(v));
             frames(30);
             p->jumpToPage(home(v));
         },
         false},
        {"a page turn caught by the touch", [turnHome](XScrollView* v) { turnHome(v, 4); }, true},
    };
    const char* const kinds[] = {"scroll vertical", "scroll horizontal", "scroll both", "list vertical",
                                 "list horizontal", "page horizontal", "page vertical"};
    for (const char* kind : kinds) {
        const bool page = std::string(kind).rfind("page", 0) == 0;
        for (const Before& before : page ? turns : scrolls) {
            SCOPED_TRACE(std::string(kind) + ", " + before.name);
            scene->removeAllChildren();
            XScrollView* v = runningView(scene, kind);
            frame();  // laid out
            before.run(v);
            const Vec2 start = v->getInnerPosition();
            if (before.caught) {
                EXPECT_NE(start, Vec2(0, 0)) << "still on its way";
            }
            // 160 points toward the top right: past the edge at (0, 0) on
            // every axis the view scrolls, up to the allowance.
            drag(Vec2(120, 80), Vec2(20, 20), 8, false);
            if (before.caught) {
                EXPECT_NE(v->getInnerPosition(), Vec2(0, 0)) << "held past the edge";
            }
            frames(7);  // a rest of more than 0.1 s
            release();
            frames(60);
            EXPECT_EQ(v->getInnerPosition(), Vec2(0, 0));
        }
    }
}

// A listener of any of the three views may drop the view's last reference
// (itself or through its parent), put a new view in its place, or move it
// elsewhere, on every path that goes on after the listener: the automatic
// step, jumps and timed scrolls that end a running one, a list's refresh,
// page turns and jumps, the layouts at the next drawing, and the touches a
// child passes up; the list's own events too. Nothing of the view runs after it was freed (the address
// sanitizer build sees any that would).
TEST_F(ScrollViewTest, AListenerMayDropOrMoveItsViewOnEveryPathThatGoesOnAfterIt) {
    enum Listener { SCROLL, LIST, PAGE };
    struct Row {
        const char* name;
        const char* kind;
        bool children;  // the content takes the touches and passes them up
        Listener listener;
        int event;  // the scroll or list event the listener acts on; any page event
        // Drives the view up to that event and on; `v` is not used after it.
        std::function<void(XScrollView* v)> fire;
    };
    const auto runningScroll = [this](XScrollView* v) {
        v->jumpToTop();
        v->scrollToBottom(1, false);
        frames(3);
    };
    // A drag from the middle of the view, released at once.
    const auto dragged = [this](Vec2 step, int steps) {
        return [this, step, steps](XScrollView*) {
            drag(centre_, step, steps, false);
            release();
        };
    };
    const auto pageScroll = [this](XScrollView* v) {
        static_cast<XPageView*>(v)->scrollToPage(1);
        frames(3);
    };
    const Row rows[] = {
        {"the automatic step", "scroll vertical", false, SCROLL, 4, runningScroll},
        {"a jump that ends a scroll", "scroll both", false, SCROLL, 5, [&](XScrollView* v) {
             runningScroll(v);
             v->jumpToTop();
         }},
        {"a timed scroll that ends a scroll", "scroll vertical", false, SCROLL, 5, [&](XScrollView* v) {
             runningScroll(v);
             v->scrollToTop(1, false);
         }},
        {"a child's press that ends a scroll", "scroll vertical", true, SCROLL, 5, [&](XScrollView* v) {
             runningScroll(v);
             drag(centre_, Vec2(0, 4), 3, false);
             release();
         }},
        {"a child's drag", "scroll vertical", true, SCROLL, 1, dragged(Vec2(0, 4), 3)},
        {"a child's rested release", "scroll horizontal", true, SCROLL, 2, [&](XScrollView*) {
             drag(centre_, Vec2(4, 0), 3, false);
             frames(7);
             release();
         }},
        {"a child's flick", "scroll both", true, SCROLL, 3, [&](XScrollView* v) {
             v->jumpToTopRight();
             drag(centre_, Vec2(10, 10), 3, true);
         }},
        {"a list's refresh that ends a scroll", "list vertical", false, SCROLL, 5, [&](XScrollView* v) {
             runningScroll(v);
             static_cast<XListView*>(v)->refreshView();
         }},
        {"an item's press", "list vertical", true, SCROLL, 0, dragged(Vec2(0, 4), 3)},
        {"an item's release", "list horizontal", true, SCROLL, 2, dragged(Vec2(1, 0), 1)},
        {"an item's press, on the list's own event", "list vertical", true, LIST, 0, dragged(Vec2(0, 4), 3)},
        {"a list's layout at the next drawing", "list horizontal", false, LIST, 1, [&](XScrollView* v) {
             static_cast<XListView*>(v)->requestRefreshView();
             frame();
         }},
        {"a page turn during a page's drag", "page horizontal", true, PAGE, 0, dragged(Vec2(-30, 0), 8)},
        {"a page's release", "page vertical", true, SCROLL, 2, dragged(Vec2(0, 30), 3)},
        {"a page scroll that ends a scroll", "page horizontal", false, SCROLL, 5, [&](XScrollView* v) {
             pageScroll(v);
             static_cast<XPageView*>(v)->scrollToPage(0);
         }},
        {"a page jump that ends a scroll", "page horizontal", false, SCROLL, 5, [&](XScrollView* v) {
             pageScroll(v);
             static_cast<XPageView*>(v)->jumpToPage(0);
         }},
        {"a page view's layout at the next drawing, ending a scroll", "page vertical", false, SCROLL, 5,
         [&](XScrollView* v) {
             pageScroll(v);
             static_cast<XPageView*>(v)->requestRefreshView();
             frame();
         }},
    };
    enum Act { DROP_VIEW, DROP_PARENT, RECREATE, MOVE };
    const char* const acts[] = {", dropping the view", ", dropping its parent", ", putting a new one in its place",
                                ", moving it"};
    for (const Row& row : rows) {
        for (const Act act : {DROP_VIEW, DROP_PARENT, RECREATE, MOVE}) {
            SCOPED_TRACE(std::string(row.name) + acts[act]);
            scene->removeAllChildren();
            // A clipping panel, whose drawing queues commands of its own.
            XLayout* parent = XLayout::create(480, 320);
            parent->setClippingEnabled(true);
            Node* elsewhere = Node::create();
            scene->addChild(parent);
            scene->addChild(elsewhere);
            bool gone = false;
            XScrollView* v = runningView(parent, row.kind, &gone);
            if (row.children) {
                if (v->getChildrenCount() == 0) {
                    auto* content = XLayout::create();
                    content->setContentSize(v->getInnerContainerSize());
                    v->addChild(content);
                }
                for (Node* child : v->getChildren()) static_cast<XWidget*>(child)->setTouchEnabled(true);
            }
            bool acted = false;
            auto actOnce = [&] {
                if (acted) return;
                acted = true;
                if (act == DROP_VIEW) {
                    v->removeFromParent();
                } else if (act == RECREATE) {
                    v->removeFromParent();
                    runningView(parent, row.kind);
                } else if (act == DROP_PARENT) {
                    parent->removeFromParent();
                } else {
                    v->retain();
                    v->removeFromParent();
                    elsewhere->addChild(v);
                    v->release();
                }
            };
            frame();  // laid out; the view's only reference is now its parent's
            if (row.listener == SCROLL) {
                v->addScrollEventListener([&](Ref*, ScrollEventType t, float, float) {
                    if (static_cast<int>(t) == row.event) actOnce();
                });
            } else if (row.listener == LIST) {
                static_cast<XListView*>(v)->addListEventListener([&](Ref*, XuiListEventType t, int) {
                    if (static_cast<int>(t) == row.event) actOnce();
                });
            } else {
                static_cast<XPageView*>(v)->addPageEventListener([&](Ref*, int) { actOnce(); });
            }
            row.fire(v);
            frames(30);
            EXPECT_TRUE(acted);
            if (act == MOVE) {
                EXPECT_FALSE(gone);
                EXPECT_EQ(v->getParent(), elsewhere);
                EXPECT_TRUE(v->isRunning());
                scene->removeAllChildren();
            }
            EXPECT_TRUE(gone);
        }
    }
}

// The captures of a listener, counted while they exist.
struct Captured {
    static int live;
    Captured() { ++live; }
    Captured(const Captured&) { ++live; }
    ~Captured() { --live; }
};
int Captured::live = 0;

// A listener that installs another in its place uses nothing of its own after
// the install, only these.
std::function<void()> g_installAnother;
int g_liveAfterInstall = -1;
int g_heardByTheOther = 0;
void installAnother() {
    if (g_liveAfterInstall >= 0) return;
    g_installAnother();
    g_liveAfterInstall = Captured::live;
}

// The listener that runs keeps its captures until it returns, whatever it
// installs meanwhile; the one it installed hears what follows.
TEST_F(ScrollViewTest, AListenerMayInstallAnotherInItsPlace) {
    struct Row {
        const char* name;
        const char* kind;
        // Installs a listener that captures a `Captured` and calls
        // installAnother; and the other one, which counts what it hears.
        std::function<void(XScrollView*)> installFirst, installOther;
        std::function<void(XScrollView*)> fire;  // twice
    } rows[] = {
        {"scroll", "scroll vertical",
         [](XScrollView* v) {
             v->addScrollEventListener([c = Captured()](Ref*, ScrollEventType, float, float) { installAnother(); });
         },
         [](XScrollView* v) {
             v->addScrollEventListener([](Ref*, ScrollEventType, float, float) { ++g_heardByTheOther; });
         },
         [this](XScrollView* v) {
             v->jumpToTop();
             v->scrollToBottom(1, false);
             frames(2);
         }},
        {"list", "list vertical",
         [](XScrollView* v) {
             static_cast<XListView*>(v)->addListEventListener(
                 [c = Captured()](Ref*, XuiListEventType, int) { installAnother(); });
         },
         [](XScrollView* v) {
             static_cast<XListView*>(v)->addListEventListener(
                 [](Ref*, XuiListEventType, int) { ++g_heardByTheOther; });
         },
         [](XScrollView* v) { static_cast<XListView*>(v)->refreshView(); }},
        {"page", "page horizontal",
         [](XScrollView* v) {
             static_cast<XPageView*>(v)->addPageEventListener([c = Captured()](Ref*, int) { installAnother(); });
         },
         [](XScrollView* v) {
             static_cast<XPageView*>(v)->addPageEventListener([](Ref*, int) { ++g_heardByTheOther; });
         },
         [](XScrollView* v) {
             auto* p = static_cast<XPageView*>(v);
             p->jumpToPage(1 - p->getCurIndex());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene->removeAllChildren();
        XScrollView* v = runningView(scene, row.kind);
        frame();
        g_liveAfterInstall = -1;
        g_heardByTheOther = 0;
        g_installAnother = [&] { row.installOther(v); };
        row.installFirst(v);
        ASSERT_EQ(Captured::live, 1);
        row.fire(v);
        EXPECT_EQ(g_liveAfterInstall, 1) << "the running listener's captures outlive its call";
        row.fire(v);
        EXPECT_GT(g_heardByTheOther, 0) << "the other hears what follows";
        EXPECT_EQ(Captured::live, 0) << "the first listener went when it was replaced";
    }
    g_installAnother = nullptr;
}

}  // namespace
