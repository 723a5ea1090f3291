// Touch dispatch, touch injection and text input, headless: touches enter
// through the view (frame pixels, as the mouse gives them) or its injection
// queue (design points, as the console gives them).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/CCEvent.h"
#include "base/CCIMEDispatcher.h"
#include "os/Win32InputBox.h"
#include "support/InputScene.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::TouchLog;
using testsupport::TouchTarget;
using Lines = std::vector<std::string>;

namespace {

// The fixture's own members are built before SetUp runs and destroyed after TearDown, so headless
// mode is on when the view is created, and the log outlives the targets that hold a pointer to it.
class HeadlessInput : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        // Frame 960 x 640 showing a design of 480 x 320: two pixels per point.
        GLView* v = GLView::createWithRect("input", Rect(0, 0, 960, 640));
        // 960 / 480 and 640 / 320 are both 2, so SHOW_ALL leaves no bars and x and y scale alike.
        // The pixel numbers in the tests below rest on this.
        v->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        start(v);
    }
    void TearDown() override { stop(); }

    // The mouse's path: frame pixels, y down, dispatched at once.
    void mouse(TouchInput::Phase phase, float glX, float glY) {
        // Takes a GL design point and flips y on the way: (100, 100) becomes frame pixel (200,
        // 440), since (320 - 100) * 2 = 440.
        const Vec2 px = view->designToFramePixels(Vec2(glX, glY));
        // The same id in all four phases is what ties a began to its later moves and end, so this
        // helper can drive one touch at a time.
        const int id = 0;
        switch (phase) {
        case TouchInput::Phase::BEGAN: view->handleTouchesBegin(1, &id, &px.x, &px.y); break;
        case TouchInput::Phase::MOVED: view->handleTouchesMove(1, &id, &px.x, &px.y); break;
        case TouchInput::Phase::ENDED: view->handleTouchesEnd(1, &id, &px.x, &px.y); break;
        case TouchInput::Phase::CANCELLED: view->handleTouchesCancel(1, &id, &px.x, &px.y); break;
        }
    }
    void tap(float x, float y) {
        mouse(TouchInput::Phase::BEGAN, x, y);
        mouse(TouchInput::Phase::ENDED, x, y);
    }
    // The point stays in GL design points, with no conversion to pixels. Fields other than the
    // phase and the point keep the defaults of TouchInput.
    static TouchInput injected(TouchInput::Phase phase, float x, float y) {
        TouchInput t;
        t.phase = phase;
        t.point = Vec2(x, y);
        return t;
    }

    testsupport::ScopedHeadless headless_;
    TouchLog log_;
};

TEST_F(HeadlessInput, TheFrontMostOfOverlappingTargetsTakesTheTapWhenItSwallows) {
    struct Case {
        bool swallow;
        Lines expected;
    } cases[] = {
        {true, {"front began 100,100", "front ended 100,100"}},
        {false, {"front began 100,100", "back began 100,100", "front ended 100,100", "back ended 100,100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swallow ? "swallowing" : "not swallowing");
        log_.lines.clear();
        // Takes away the previous case's targets together with their listeners; otherwise they
        // would be hit as well and add lines to this case.
        scene->removeAllChildren();
        // Both have z 0, so the one added later is in front. "back" covers 60 to 120 and "front"
        // 80 to 140 on both axes, so (100, 100) lies in both.
        scene->addChild(TouchTarget::make("back", &log_, Vec2(90, 90), Size(60, 60), c.swallow));
        scene->addChild(TouchTarget::make("front", &log_, Vec2(110, 110), Size(60, 60), c.swallow));
        tap(100, 100);
        EXPECT_EQ(log_.lines, c.expected);
    }
    // Only the back one is under (65, 65).
    log_.lines.clear();
    // Uses the targets left by the last case: 65 is inside 60 to 120 but outside 80 to 140.
    tap(65, 65);
    EXPECT_EQ(log_.lines, (Lines{"back began 65,65", "back ended 65,65"}));
}

TEST_F(HeadlessInput, AStoppedEventReachesNoListenerBehind) {
    // Neither target swallows, so if "back" hears nothing it is because the event was stopped and
    // not because the touch was taken.
    TouchTarget* back = TouchTarget::make("back", &log_, Vec2(100, 100), Size(60, 60), false);
    TouchTarget* front = TouchTarget::make("front", &log_, Vec2(100, 100), Size(60, 60), false);
    scene->addChild(back);
    scene->addChild(front);
    // This replaces the listener's own callback, so it has to write the log line itself.
    front->listener->onTouchBegan = [&](Touch* touch, Event* event) {
        log_.add("front", "began", touch);
        event->stopPropagation();
        return false;  // not claimed: its ended is nobody's
    };
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"front began 100,100"}));
}

TEST_F(HeadlessInput, FrontMeansTheReverseOfTheDrawOrderOfTheRawChildList) {
    // Local z puts "low" (added last, z 1) behind "high" (z 5) ...
    Node* sorted = Node::create();
    // Both cover the same square and swallow, so the log names just the one in front. Adding the
    // lower z last makes insertion order and z order disagree.
    sorted->addChild(TouchTarget::make("high", &log_, Vec2(100, 100), Size(50, 50), true), 5);
    sorted->addChild(TouchTarget::make("low", &log_, Vec2(100, 100), Size(50, 50), true), 1);
    scene->addChild(sorted);
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"high began 100,100", "high ended 100,100"}));

    // ... unless the parent keeps its children unsorted, as a render group
    // with sorting off does: then the one added last is drawn last, on top.
    struct Unsorted : Node {
        // With sorting turned into a no-op the child list stays in insertion order whatever the z
        // values are, here "high" and then "low".
        void sortAllChildren() override {}
    };
    scene->removeAllChildren();
    log_.lines.clear();
    Node* unsorted = new Unsorted();
    // The creation reference goes to the autorelease pool, which leaves the scene as the owner
    // once the node is added.
    unsorted->autorelease();
    unsorted->addChild(TouchTarget::make("high", &log_, Vec2(100, 100), Size(50, 50), true), 5);
    unsorted->addChild(TouchTarget::make("low", &log_, Vec2(100, 100), Size(50, 50), true), 1);
    scene->addChild(unsorted);
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"low began 100,100", "low ended 100,100"}));

    // A child below zero is drawn before its parent, so the parent is in front.
    scene->removeAllChildren();
    log_.lines.clear();
    TouchTarget* parent = TouchTarget::make("parent", &log_, Vec2(100, 100), Size(50, 50), true);
    // (25, 25) is the middle of the 50 x 50 parent in its own coordinates, so both children cover
    // the same square as the parent. The draw order is under, parent, over, and a touch meets them
    // in reverse.
    parent->addChild(TouchTarget::make("under", &log_, Vec2(25, 25), Size(50, 50), true), -1);
    parent->addChild(TouchTarget::make("over", &log_, Vec2(25, 25), Size(50, 50), true), 0);
    scene->addChild(parent);
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"over began 100,100", "over ended 100,100"}));
    parent->removeChildByName("over");  // gone with cleanup: its listener too
    log_.lines.clear();
    // With "over" gone the parent is next in front. It swallows, so "under" at z -1 still hears
    // nothing.
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"parent began 100,100", "parent ended 100,100"}));
}

// The draw order of the whole scene as Node::visit walks it: each node's
// children sorted, those below zero, the node, the rest.
void drawOrder(Node* n, std::vector<Node*>& out) {
    // A changed z order is sorted in lazily, so the list may be stale until this call. For a node
    // that overrides it as a no-op the raw order stays, as the expectation needs.
    n->sortAllChildren();
    const Vector<Node*>& children = n->getChildren();
    size_t i = 0;
    // Stops at the first child whose z is not negative. In an unsorted list with z 1, -2 it stops
    // at once, so the node comes first and the child at -2 counts as drawn after it.
    for (; i < children.size() && children.at(static_cast<ssize_t>(i))->getLocalZOrder() < 0; ++i)
        drawOrder(children.at(static_cast<ssize_t>(i)), out);
    out.push_back(n);
    for (; i < children.size(); ++i) drawOrder(children.at(static_cast<ssize_t>(i)), out);
}

// The dispatcher walks only the nodes that lead to listeners, and a touch
// that no listener holds ends without a walk; the listeners still hear it in
// the reverse of the draw order of every node of the scene, as when it
// listed them all. Random scenes of plain and unsorted nodes, some z orders
// below zero or changed since the last sort, some nodes with two listeners,
// disabled listeners and a subtree taken out of the scene.
TEST_F(HeadlessInput, ListenersHearATouchInTheReverseDrawOrderOfTheWholeScene) {
    struct Unsorted : Node {
        void sortAllChildren() override {}
    };
    struct Entry {
        Node* node;
        EventListenerTouchOneByOne* listener;
        std::string name;
    };
    // A fixed seed repeats the same scenes from run to run, so the round number in the trace is
    // enough to find a failing scene again.
    std::mt19937 random(27);
    // The remainder runs from 0 to 99, so chance(15) holds for 0 to 14.
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scene->removeAllChildren();
        // The scene sits at index 0. Each new node picks its parent from those made so far, which
        // gives trees of varying depth.
        std::vector<Node*> nodes{scene};
        std::vector<Entry> entries;  // in the order of registration
        std::set<std::string> claimers;
        Lines heard;
        // Zero appears three times in seven, so siblings with equal z are common and ties in the
        // order get tested too.
        const int zs[] = {-2, -1, 0, 0, 0, 1, 3};
        for (int k = 0; k < 40; ++k) {
            Node* n = chance(15) ? new Unsorted() : new Node();
            n->autorelease();
            n->setName("n" + std::to_string(k));
            nodes[random() % nodes.size()]->addChild(n, zs[random() % 7]);
            nodes.push_back(n);
            // About half the nodes get no listener, 35 percent one and 15 percent two.
            const int listeners = chance(50) ? 0 : chance(70) ? 1 : 2;
            for (int j = 0; j < listeners; ++j) {
                auto* l = EventListenerTouchOneByOne::create();
                const std::string name = n->getName() + "." + std::to_string(j);
                const bool claims = chance(40);
                if (claims) claimers.insert(name);
                // The name is copied because the string ends with this loop pass. The log is held
                // by reference and ends with the round, so no touch may be sent between the end of
                // a round and the removeAllChildren that starts the next. There is no hit test: a
                // listener hears the touch wherever its node lies.
                l->onTouchBegan = [&heard, name, claims](Touch*, Event*) {
                    heard.push_back(name + " began");
                    return claims;
                };
                l->onTouchEnded = [&heard, name](Touch*, Event*) { heard.push_back(name + " ended"); };
                // A disabled listener is still registered and listed in the entries; the
                // expectation below leaves it out by asking isEnabled.
                if (chance(10)) l->setEnabled(false);
                dispatcher->addEventListenerWithSceneGraphPriority(l, n);
                entries.push_back({n, l, name});
            }
        }
        // Index 0 is skipped, so the scene's own z stays as it is. Nothing sorts the children
        // between here and the touch, so the dispatcher meets lists that may be out of order.
        for (int k = 0; k < 5; ++k) nodes[1 + random() % (nodes.size() - 1)]->setLocalZOrder(zs[random() % 7]);
        Node* out = nullptr;
        if (chance(50)) {
            out = nodes[1 + random() % (nodes.size() - 1)];
            // Leaving the parent drops the parent's reference; without this retain the node and
            // its subtree could be freed while the entries still point at them.
            out->retain();
            // Without cleanup the listeners of the subtree stay registered but paused. They remain
            // in the entries, yet drawOrder no longer reaches their nodes, so none of them is
            // expected.
            out->removeFromParentAndCleanup(false);
        }
        mouse(TouchInput::Phase::BEGAN, 10, 10);
        // Copied before the end is sent, so that the began and ended sequences are checked apart.
        const Lines began = heard;
        heard.clear();
        mouse(TouchInput::Phase::ENDED, 10, 10);

        std::vector<Node*> order;
        // Built only after both phases were dispatched, because drawOrder sorts the children.
        // Calling it earlier would hide a dispatcher that works from a stale order.
        drawOrder(scene, order);
        Lines wantBegan, wantEnded;
        // Both walks run backwards: the node drawn last comes first, and on one node the listener
        // registered last comes first, so "n3.1" is expected before "n3.0". No listener here is
        // set to swallow, so a claim does not keep the began from those behind.
        for (auto n = order.rbegin(); n != order.rend(); ++n)
            for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
                if (e->node != *n || !e->listener->isEnabled()) continue;
                wantBegan.push_back(e->name + " began");
                // The ended goes just to listeners whose began returned true, in the same order as
                // their began lines.
                if (claimers.count(e->name)) wantEnded.push_back(e->name + " ended");
            }
        ASSERT_EQ(began, wantBegan);
        ASSERT_EQ(heard, wantEnded);
        // Gives back the retain from above; no parent holds the node any more, so it is freed
        // here.
        if (out) out->release();
    }
}

TEST_F(HeadlessInput, MovedAndEndedReachTheClaimingListenerOutsideItsNode) {
    // "small" covers 40 to 60 on both axes, so the later points are all outside it. (300, 200) is
    // the middle of "far", which would log a line if moves were hit-tested again.
    scene->addChild(TouchTarget::make("small", &log_, Vec2(50, 50), Size(20, 20), true));
    scene->addChild(TouchTarget::make("far", &log_, Vec2(300, 200), Size(100, 100), true));
    mouse(TouchInput::Phase::BEGAN, 50, 50);
    mouse(TouchInput::Phase::MOVED, 200, 120);
    mouse(TouchInput::Phase::MOVED, 300, 200);  // over "far", which did not claim it
    mouse(TouchInput::Phase::ENDED, 310, 210);
    EXPECT_EQ(log_.lines,
              (Lines{"small began 50,50", "small moved 200,120", "small moved 300,200", "small ended 310,210"}));
}

TEST_F(HeadlessInput, ListenersChangedDuringADispatchAreSafe) {
    TouchTarget* self = TouchTarget::make("self", &log_, Vec2(100, 100), Size(50, 50), false);
    TouchTarget* other = TouchTarget::make("other", &log_, Vec2(100, 100), Size(50, 50), false);
    scene->addChild(other);
    scene->addChild(self);  // in front
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // Counted with both listeners registered, so that removing one must show as exactly one less.
    const size_t before = dispatcher->getListenerCount();
    // Removed inside its own callback: no ended, nothing more, and the
    // listener behind it still gets the touch.
    self->onBegan = [&](Touch*) { dispatcher->removeEventListener(self->listener); };
    // The first tap logs "self began" and then the began and ended of "other"; the second finds
    // "other" alone.
    tap(100, 100);
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"self began 100,100", "other began 100,100", "other ended 100,100",
                                 "other began 100,100", "other ended 100,100"}));
    EXPECT_EQ(dispatcher->getListenerCount(), before - 1);

    // One added from inside a callback starts with the next touch; removing
    // the node that is being dispatched to frees nothing early.
    log_.lines.clear();
    TouchTarget* late = nullptr;
    other->onBegan = [&](Touch*) {
        // Guards against making a second "late" if this callback should run again.
        if (!late) {
            late = TouchTarget::make("late", &log_, Vec2(100, 100), Size(50, 50), false);
            scene->addChild(late);
        }
        other->removeFromParent();
    };
    // The first tap logs just "other began": the node has left before the ended, and "late" did
    // not hear the began. The second tap belongs to "late" alone.
    tap(100, 100);
    tap(100, 100);
    EXPECT_EQ(log_.lines, (Lines{"other began 100,100", "late began 100,100", "late ended 100,100"}));
}

TEST_F(HeadlessInput, ANodesListenersPauseOnExitResumeOnEnterAndGoWithCleanup) {
    TouchTarget* t = TouchTarget::make("t", &log_, Vec2(100, 100), Size(50, 50), true);
    // Keeps the node alive through the removals below, where the scene gives up its reference. The
    // release at the end of the test matches it.
    t->retain();
    // Not yet in the running scene: paused.
    tap(100, 100);
    scene->addChild(t);
    tap(100, 100);
    t->removeFromParentAndCleanup(false);
    EXPECT_TRUE(t->listener->isPaused());
    tap(100, 100);
    scene->addChild(t);
    tap(100, 100);
    // Four taps but two pairs of lines: the taps before the first addChild and between removal and
    // return leave no trace.
    EXPECT_EQ(log_.lines, (Lines{"t began 100,100", "t ended 100,100", "t began 100,100", "t ended 100,100"}));

    // A node that leaves while it holds a touch gets nothing more of it.
    log_.lines.clear();
    mouse(TouchInput::Phase::BEGAN, 100, 100);
    t->removeFromParentAndCleanup(false);
    // The touch is still ended in the view, so id 0 is free again. Putting the node back
    // afterwards does not bring the touch back to it.
    mouse(TouchInput::Phase::ENDED, 100, 100);
    scene->addChild(t);
    EXPECT_EQ(log_.lines, (Lines{"t began 100,100"}));

    const size_t before = director->getEventDispatcher()->getListenerCount();
    t->removeFromParentAndCleanup(true);
    EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), before - 1);
    // The listener can still be asked because the test's own reference keeps the node that points
    // to it.
    EXPECT_FALSE(t->listener->isRegistered());
    t->release();
}

TEST_F(HeadlessInput, ANodeFreedWithoutCleanupLeavesNoListenerBehind) {
    const size_t before = director->getEventDispatcher()->getListenerCount();
    {
        // Never given a parent, so the release below is the last one and destroys the node without
        // it ever having entered or left a scene. The listener has to go in the course of that
        // destruction.
        auto* loose = new Node();
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [](Touch*, Event*) { return true; };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, loose);
        EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), before + 1);
        loose->release();
    }
    EXPECT_EQ(director->getEventDispatcher()->getListenerCount(), before);
    // One more dispatch after the node's memory is gone, which would run into a listener that
    // still pointed at it.
    tap(10, 10);
}

TEST_F(HeadlessInput, TouchesCarryViewAndGlLocationsInDesignPoints) {
    Touch* seen = nullptr;
    Vec2 start, prev, loc, delta, startView, prevView, locView;
    int id = -1;
    // Covers the whole design, so every point used below falls on it.
    TouchTarget* t = TouchTarget::make("t", &log_, Vec2(240, 160), Size(480, 320), true);
    // Replaces the logging callback, which is why the expected log at the end has no moved lines.
    // The values are copied out here because the touch may not outlive the dispatch; the pointer
    // kept in "seen" is just compared with null.
    t->listener->onTouchMoved = [&](Touch* touch, Event* event) {
        seen = touch;
        id = touch->getId();
        start = touch->getStartLocation();
        prev = touch->getPreviousLocation();
        loc = touch->getLocation();
        delta = touch->getDelta();
        startView = touch->getStartLocationInView();
        prevView = touch->getPreviousLocationInView();
        locView = touch->getLocationInView();
        EXPECT_EQ(event->getCurrentTarget(), t);
    };
    scene->addChild(t);
    // Frame pixels (y down): (100, 40) is view point (50, 20), GL point (50, 300).
    const int zero = 0;
    // Halving gives the view points (50, 20), (70, 30) and (90, 50); 320 - y then gives the GL
    // points (50, 300), (70, 290) and (90, 270).
    float xs[] = {100, 140, 180}, ys[] = {40, 60, 100};
    view->handleTouchesBegin(1, &zero, &xs[0], &ys[0]);
    view->handleTouchesMove(1, &zero, &xs[1], &ys[1]);
    view->handleTouchesMove(1, &zero, &xs[2], &ys[2]);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(startView, Vec2(50, 20));
    EXPECT_EQ(prevView, Vec2(70, 30));
    EXPECT_EQ(locView, Vec2(90, 50));
    EXPECT_EQ(start, Vec2(50, 300));
    EXPECT_EQ(prev, Vec2(70, 290));
    EXPECT_EQ(loc, Vec2(90, 270));
    // Measured from the previous point in GL space: 90 - 70 = 20 and 270 - 290 = -20. Moving down
    // the screen is negative.
    EXPECT_EQ(delta, Vec2(20, -20));
    view->handleTouchesEnd(1, &zero, &xs[2], &ys[2]);
    // A touch that never began and an end without a start change nothing.
    view->handleTouchesEnd(1, &zero, &xs[2], &ys[2]);
    view->handleTouchesMove(1, &zero, &xs[2], &ys[2]);
    EXPECT_EQ(log_.lines, (Lines{"t began 50,300", "t ended 90,270"}));
}

TEST_F(HeadlessInput, InjectedTouchesArriveOneFrameAtATimeBeforeTheTick) {
    // Adds the frame number to the log lines, as in "t began 10,20 @7" when the frame counter
    // stands at 7.
    log_.frames = true;
    TouchTarget* t = TouchTarget::make("t", &log_, Vec2(240, 160), Size(480, 320), true);
    scene->addChild(t);
    // Read before any frame runs. The first step is expected at this very number, so it has to be
    // dispatched before the counter goes up.
    const unsigned int f = director->getTotalFrames();
    // A tap: began and ended together; then a swipe of three steps.
    view->queueInjectedTouches({{injected(TouchInput::Phase::BEGAN, 10, 20), injected(TouchInput::Phase::ENDED, 10, 20)}});
    // Queued behind the tap, not in place of it: one step from the tap and five from the swipe
    // make the six pending frames below.
    view->queueInjectedTouches({{injected(TouchInput::Phase::BEGAN, 100, 100)},
                                {injected(TouchInput::Phase::MOVED, 110, 100)},
                                {injected(TouchInput::Phase::MOVED, 120, 100)},
                                {injected(TouchInput::Phase::MOVED, 130, 100)},
                                {injected(TouchInput::Phase::ENDED, 130, 100)}});
    EXPECT_EQ(view->getInjectedFramesPending(), 6u);
    // Two frames more than the queue needs, which shows that nothing is sent twice once it has run
    // dry.
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(view->getInjectedFramesPending(), 0u);
    auto at = [&](unsigned int n) { return " @" + std::to_string(f + n); };
    EXPECT_EQ(log_.lines, (Lines{"t began 10,20" + at(0), "t ended 10,20" + at(0), "t began 100,100" + at(1),
                                 "t moved 110,100" + at(2), "t moved 120,100" + at(3), "t moved 130,100" + at(4),
                                 "t ended 130,100" + at(5)}));
}

TEST_F(HeadlessInput, InjectedAndMouseTouchesGiveTheSameSequence) {
    scene->addChild(TouchTarget::make("a", &log_, Vec2(100, 100), Size(80, 80), true));
    scene->addChild(TouchTarget::make("b", &log_, Vec2(300, 200), Size(80, 80), true));
    // The first touch starts on "a" and ends over "b", and "a" keeps it to the end. The second
    // starts on "b". That makes four lines for "a" and two for "b".
    const std::vector<std::pair<TouchInput::Phase, Vec2>> path = {
        {TouchInput::Phase::BEGAN, {90, 110}}, {TouchInput::Phase::MOVED, {200, 150}},
        {TouchInput::Phase::MOVED, {301, 199}}, {TouchInput::Phase::ENDED, {301, 199}},
        {TouchInput::Phase::BEGAN, {299, 201}}, {TouchInput::Phase::ENDED, {299, 201}}};
    for (const auto& step : path) mouse(step.first, step.second.x, step.second.y);
    const Lines byMouse = log_.lines;
    log_.lines.clear();
    std::vector<std::vector<TouchInput>> frames;
    for (const auto& step : path) frames.push_back({injected(step.first, step.second.x, step.second.y)});
    view->queueInjectedTouches(frames);
    // One step is taken per frame, so as many frames as steps empty the queue.
    for (size_t i = 0; i < path.size(); ++i) frame();
    EXPECT_EQ(log_.lines, byMouse);
    // Without this, two empty logs would count as the same sequence.
    EXPECT_EQ(byMouse.size(), 6u);
}

// Text delegates that write down what reaches them.
class Field : public IMEDelegate {
public:
    // The log is held by pointer and must outlive the field. With canAttach false the field
    // refuses to be attached.
    Field(std::string name, Lines* log, bool canAttach = true) : _name(std::move(name)), _log(log), _can(canAttach) {}
    bool canAttachWithIME() override { return _can; }
    bool canDetachWithIME() override { return true; }
    void didAttachWithIME() override { _log->push_back(_name + " attached"); }
    void didDetachWithIME() override { _log->push_back(_name + " detached"); }
    // Built from the pointer and the length, so the bytes are logged without relying on a
    // terminating zero.
    void insertText(const char* text, size_t len) override { _log->push_back(_name + " text " + std::string(text, len)); }
    void deleteBackward() override { _log->push_back(_name + " backspace"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override {
        // Logs how far the top edge rises: from Rect(0, -200, 480, 200) to Rect(0, 0, 480, 200) it
        // goes from 0 to 200, which gives "will show 200".
        _log->push_back(_name + " will show " + std::to_string(static_cast<int>(info.end.getMaxY() - info.begin.getMaxY())));
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { _log->push_back(_name + " did show"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { _log->push_back(_name + " will hide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { _log->push_back(_name + " did hide"); }

private:
    std::string _name;
    Lines* _log;
    bool _can;
};

TEST(TextInput, TypedTextReachesOnlyTheAttachedDelegate) {
    // Declared outside the block below, because the fields write to it until they are destroyed.
    Lines log;
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    {
        Field a("a", &log), b("b", &log), locked("locked", &log, false);
        ime->dispatchInsertText("x", 1);  // no one attached
        EXPECT_FALSE(ime->isAnyDelegateAttachedWithIME());
        EXPECT_TRUE(a.attachWithIME());
        // Three bytes for two characters, as the accented one takes two in UTF-8. They arrive in
        // one call and make one log line.
        ime->dispatchInsertText("h\xC3\xA9", 3);
        ime->dispatchDeleteBackward();
        // A refused attach must not disturb the one in place: "a detached" is logged only when b
        // takes over, just before "b attached".
        EXPECT_FALSE(locked.attachWithIME());
        EXPECT_TRUE(b.attachWithIME());  // takes over from a
        ime->dispatchInsertText("z", 1);
        EXPECT_FALSE(a.detachWithIME());  // not attached
        EXPECT_TRUE(b.detachWithIME());
        ime->dispatchInsertText("y", 1);
        EXPECT_TRUE(a.attachWithIME());
    }  // a is destroyed while attached
    EXPECT_FALSE(ime->isAnyDelegateAttachedWithIME());
    // Would reach a destroyed object if the dispatcher still remembered a. The log ends with "a
    // attached", so the destruction itself logs no detach.
    ime->dispatchInsertText("w", 1);
    EXPECT_EQ(log, (Lines{"a attached", "a text h\xC3\xA9", "a backspace", "a detached", "b attached", "b text z",
                          "b detached", "a attached"}));
}

TEST(TextInput, KeyboardNotificationsComeOnlyFromTheirRaiseAndReachEveryDelegate) {
    Lines log;
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    Field a("a", &log), b("b", &log);
    a.attachWithIME();
    // Typing and deleting add just their own lines; a keyboard notification here would break the
    // exact comparison below.
    ime->dispatchInsertText("q", 1);
    ime->dispatchDeleteBackward();
    IMEKeyboardNotificationInfo info{Rect(0, -200, 480, 200), Rect(0, 0, 480, 200), 0.25f};
    // b was never attached and still hears each notification, after a.
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidShow(info);
    ime->dispatchKeyboardWillHide(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Lines{"a attached", "a text q", "a backspace", "a will show 200", "b will show 200", "a did show",
                          "b did show", "a will hide", "b will hide", "a did hide", "b did hide"}));
    // Comes after the comparison, so "a detached" is not among the expected lines. The dispatcher
    // is shared by the tests, so none should leave a delegate attached.
    a.detachWithIME();
}

}  // namespace

namespace {

TEST_F(HeadlessInput, TheInputBoxCancelsWithALogLineWhenThereIsNoWindow) {
    testsupport::LogCapture capture;
    char buf[16] = "start";
    // 0 stands for cancelled, and the text passed in must then stay as it was.
    EXPECT_EQ(CWin32InputBox::InputBox("Input", "Enter value", buf, sizeof(buf), false, nullptr), 0);
    EXPECT_STREQ(buf, "start");
    EXPECT_NE(capture.text().find("InputBox: no window to show the dialog in, cancelled"), std::string::npos);
    // A test's answer comes at once, headless too.
    CWin32InputBox::setTestHook([](const std::string&, const std::string&, std::string& text) {
        // The hook receives the current text "start" and edits it in place. Returning 1 accepts
        // it, and "started" with its terminator takes 8 of the buffer's 16 bytes.
        text += "ed";
        return 1;
    });
    EXPECT_EQ(CWin32InputBox::InputBox("Input", "Enter value", buf, sizeof(buf), false, nullptr), 1);
    // The hook is set on the class, not on one box, so it would go on answering the boxes of later
    // tests if it were left in place.
    CWin32InputBox::setTestHook(nullptr);
    EXPECT_STREQ(buf, "started");
}

}  // namespace
