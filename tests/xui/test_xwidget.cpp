// The base widget headless: touches injected through the view reach widgets
// through the engine's dispatcher; time moves with the frames.
#include <gtest/gtest.h>

#include "2d/CCNode.h"
#include "platform/CCGLView.h"
#include "ui/xui/XScrollView.h"
#include "base/CCDirector.h"
#include "xui/XuiFixture.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;
using xuitest::Probe;

namespace {

// Adds a way to dispatch a lone began or ended with a chosen finger id to the shared scene
// fixture. Tests that need two fingers down at once, or thousands of presses without a rendered
// frame for each, use it in place of press, move and release.
class Widget : public xuitest::XuiScene {
protected:
    // A touch's began or ended, dispatched at once as the mouse's are.
    void touch(bool began, const Vec2& p, int id = 0) {
        // Test points are in design coordinates, while the view's touch handlers take frame pixels
        // and convert back themselves. Passing p straight through would land elsewhere whenever
        // the two scales differ.
        const Vec2 px = view->designToFramePixels(p);
        if (began)
            view->handleTouchesBegin(1, &id, &px.x, &px.y);
        else
            view->handleTouchesEnd(1, &id, &px.x, &px.y);
    }
};

// Each row builds the same tree, spoils one condition and then plays a whole touch. The move and
// release stay inside the child's 175..225 square, so an empty log shows that a refused began also
// costs the widget the rest of that touch.
TEST_F(Widget, ABeganIsRefusedByHiddenDisabledOrClippedWidgetsAndTheTouchIsNotSeenAgain) {
    struct Case {
        const char* name;
        std::function<void(Node* plain, Probe* parent, Probe* child)> arrange;
    } cases[] = {
        {"the widget hidden", [](Node*, Probe*, Probe* c) { c->setVisible(false); }},
        {"a plain ancestor hidden", [](Node* n, Probe*, Probe*) { n->setVisible(false); }},
        {"the widget disabled", [](Node*, Probe*, Probe* c) { c->setEnabled(false); }},
        {"the widget ancestor disabled through a plain node", [](Node*, Probe* p, Probe*) { p->setEnabled(false); }},
        {"outside its clipping ancestor",
         [](Node*, Probe* p, Probe* c) {
             // The clipping walk goes through widget parents only.
             c->retain();
             // Removal drops the old parent's reference to the child. The retain before it and the
             // release after addChild keep the child alive while it is between parents.
             c->removeFromParent();
             p->addChild(c);
             c->release();
             p->clipping = true;
             p->setContentSize(Size(40, 40));  // the child's (200, 200) lies beyond it
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        log_.clear();
        // parent widget at the origin > plain node > child covering 175..225
        Probe* parent = Probe::make("parent", &log_, Vec2(0, 0), Size(400, 300), false);
        // With the anchor at the lower left corner, the parent's local space coincides with the
        // world, so the child's position can be read directly as a touch point.
        parent->setAnchorPoint(Vec2(0, 0));
        Node* plain = Node::create();
        parent->addChild(plain);
        Probe* child = Probe::make("child", &log_, Vec2(200, 200));
        plain->addChild(child);
        scene->addChild(parent);
        c.arrange(plain, parent, child);
        press(200, 200);
        move(205, 205);
        release(205, 205);
        EXPECT_EQ(log_, Lines{});
        EXPECT_FALSE(child->isHitted());
    }
}

// The began decision as the widget made it with three walks up the chain
// (visibility, enabled, clipping) before it looked at the point.
bool takenByThreeWalks(XWidget* w, const Vec2& p) {
    // The widget's own flags are checked here because both walks below start at its parent.
    if (!w->isVisible() || !w->isEnabled()) return false;
    for (Node* n = w->getParent(); n; n = n->getParent())
        if (!n->isVisible()) return false;
    for (Node* n = w->getParent(); n; n = n->getParent()) {
        // Plain nodes have no enabled flag, so the cast skips them and the walk carries on above
        // them. The visibility walk needs no cast, since any hidden node refuses the touch.
        const auto* x = dynamic_cast<XWidget*>(n);
        if (x && !x->isEnabled()) return false;
    }
    // The point has to lie in the widget's own box and also pass its clipping ancestors. Having
    // the first does not imply the second, as a child may stick out of its parent.
    return w->isContainsPoint(p) && w->isClippingParentContainsPoint(p);
}

// Compares the dispatcher's log with a list worked out by takenByThreeWalks. There are 1024 trees
// without the plain node and 2048 with it, each pressed at 10 points, which makes 30720 presses.
TEST_F(Widget, ABeganIsTakenExactlyWhereTheThreeWalksTookIt) {
    // outer (300 x 200 at the origin) > [plain node] > mid (150 x 300) >
    // leaf (world 50..250 both ways), all three listening. Every mix of
    // hidden, disabled, clipping and swallowing flags, at points inside all,
    // inside the leaf and outside mid, outer or both, outside the leaf, and
    // on the edges.
    enum : unsigned {
        // One bit per flag, so counting from 0 to kAll - 1 visits each mix once. kAll is the first
        // unused bit and has to double when a flag is added.
        kOuterHidden = 1, kMidHidden = 2, kLeafHidden = 4, kOuterOff = 8, kMidOff = 16, kLeafOff = 32,
        kOuterClips = 64, kMidClips = 128, kMidSwallows = 256, kLeafSwallows = 512, kPlainHidden = 1024, kAll = 2048
    };
    // For example, (200, 100) is inside leaf and outer but right of mid's 150 width, and (100,
    // 230) is inside leaf and mid but above outer's 200 height. (50, 50) and (250, 250) are
    // corners of leaf.
    const Vec2 points[] = {{100, 100}, {200, 100}, {100, 230}, {200, 230}, {260, 100},
                           {120, 40},  {250, 250}, {50, 50},   {150, 200}, {320, 100}};
    int taken = 0, refused = 0;
    for (bool plainBetween : {false, true}) {
        for (unsigned flags = 0; flags < kAll; ++flags) {
            // Without the plain node in the chain its hidden bit changes nothing, so those mixes
            // would repeat the trees already tested.
            if (!plainBetween && (flags & kPlainHidden)) continue;
            scene->removeAllChildren();
            Probe* outer = Probe::make("outer", &log_, Vec2(0, 0), Size(300, 200));
            Probe* mid = Probe::make("mid", &log_, Vec2(0, 0), Size(150, 300));
            Probe* leaf = Probe::make("leaf", &log_, Vec2(150, 150), Size(200, 200));
            outer->setAnchorPoint(Vec2(0, 0));
            mid->setAnchorPoint(Vec2(0, 0));
            Node* plain = Node::create();
            scene->addChild(outer);
            (plainBetween ? plain : static_cast<Node*>(outer))->addChild(mid);
            if (plainBetween) outer->addChild(plain);
            mid->addChild(leaf);
            plain->setVisible(!(flags & kPlainHidden));
            outer->setVisible(!(flags & kOuterHidden));
            mid->setVisible(!(flags & kMidHidden));
            leaf->setVisible(!(flags & kLeafHidden));
            outer->setEnabled(!(flags & kOuterOff));
            mid->setEnabled(!(flags & kMidOff));
            leaf->setEnabled(!(flags & kLeafOff));
            outer->clipping = (flags & kOuterClips) != 0;
            mid->clipping = (flags & kMidClips) != 0;
            mid->setSwallowTouches((flags & kMidSwallows) != 0);
            leaf->setSwallowTouches((flags & kLeafSwallows) != 0);
            outer->setSwallowTouches(false);
            // With propagation on, parents would also log what they see of their children's
            // touches, and those lines are not part of the expected list.
            for (Probe* w : {outer, mid, leaf}) w->setPropagateTouchEvent(false);
            for (const Vec2& p : points) {
                // Front first: a child is drawn after its parent.
                Lines expected;
                // Models the dispatcher: front to back, stopping at the first widget that both
                // takes the touch and swallows it. A refusing widget does not swallow. With
                // kMidClips and kLeafSwallows set, a press at (200, 100) is clipped away from leaf
                // and misses mid, so the list is just "outer BEGAN".
                for (Probe* w : {leaf, mid, outer}) {
                    if (!takenByThreeWalks(w, p)) continue;
                    expected.push_back(w->getName() + " BEGAN");
                    if (w->isSwallowTouches()) break;
                }
                // Also drops what the previous point's ended wrote, so the comparison below sees
                // began lines alone.
                log_.clear();
                touch(true, p);
                ASSERT_EQ(log_, expected) << "flags " << flags << (plainBetween ? " through a plain node" : "")
                                          << " at " << p.x << "," << p.y;
                (expected.empty() ? refused : taken) += 1;
                // Lets go of whichever widgets took the press, so the next point starts with
                // nothing held. It comes after the comparison because it may log lines of its own.
                touch(false, p);
            }
        }
        frame();
    }
    // Both answers came up many times.
    EXPECT_GT(taken, 1000);
    // Guards against an empty success: if the walks refused everything and the widgets did too,
    // all the comparisons above would still pass.
    EXPECT_GT(refused, 1000);
}

// The entry refuses a touch outside a widget before it calls the widget's
// own began, but not while the widget is pressed: a scroll view pressed by
// one finger restarts its drag at the began of another, wherever it lands.
TEST_F(Widget, APressedScrollViewHearsTheBeganOfASecondTouchOutsideIt) {
    XScrollView* v = XScrollView::create(1);
    v->setContentSize(Size(200, 200));
    v->setInnerContainerSize(Size(200, 400));
    scene->addChild(v);
    Lines events;
    v->addScrollEventListener(
        [&](Ref*, ScrollEventType type, float, float) { events.push_back(std::to_string(static_cast<int>(type))); });
    // Converting from the view's local space keeps the point inside whatever the view's anchor is.
    // The two assertions that follow confirm both points before the test relies on them.
    const Vec2 inside = v->convertToWorldSpace(Vec2(100, 100)), outside(470, 310);
    ASSERT_TRUE(v->isContainsPoint(inside));
    ASSERT_FALSE(v->isContainsPoint(outside));
    touch(true, outside, 1);  // not pressed: nothing
    EXPECT_EQ(events, Lines{});
    touch(false, outside, 1);
    touch(true, inside);
    touch(true, outside, 1);
    // Two equal entries, one for each began: the first finger's inside the view and the second's
    // outside it. The same outside point gave no event earlier, when the view was not pressed.
    EXPECT_EQ(events, (Lines{"0", "0"}));
    touch(false, outside, 1);
    touch(false, inside);
    EXPECT_FALSE(v->isHitted());
}

// The child spans 50..250 both ways and the outer box reaches 300, so at (200, 100) it is the
// inner box, 150 wide, that cuts the touch off. Checking just the nearest or just the outermost
// clipping ancestor would miss some layouts.
TEST_F(Widget, NestedClippingAncestorsMustAllContainThePoint) {
    Probe* outer = Probe::make("outer", &log_, Vec2(0, 0), Size(300, 300), false);
    outer->setAnchorPoint(Vec2(0, 0));
    outer->clipping = true;
    Probe* inner = Probe::make("inner", &log_, Vec2(0, 0), Size(150, 300), false);
    inner->setAnchorPoint(Vec2(0, 0));
    inner->clipping = true;
    Probe* child = Probe::make("child", &log_, Vec2(150, 150), Size(200, 200));
    inner->addChild(child);
    outer->addChild(inner);
    scene->addChild(outer);
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{100, 100, true}, {200, 100, false}, {100, 240, true}};
    for (const Case& c : cases) {
        log_.clear();
        tap(c.x, c.y);
        EXPECT_EQ(!log_.empty(), c.hit) << c.x << "," << c.y;
    }
    EXPECT_TRUE(child->isClippingParentContainsPoint(Vec2(100, 100)));
    EXPECT_FALSE(child->isClippingParentContainsPoint(Vec2(320, 100)));
}

// An event goes to the nearest parent, then up to the grandparent, and last to the touched widget
// itself. The click is logged by the child alone, after its ENDED.
TEST_F(Widget, TheParentsHearEveryEventFirstWithTheTouchedWidgetAsSenderAndTheClickFollowsTheEnded) {
    Probe* grand = Probe::make("grand", &log_, Vec2(0, 0), Size(480, 320), false);
    grand->setAnchorPoint(Vec2(0, 0));
    Probe* parent = Probe::make("parent", &log_, Vec2(0, 0), Size(480, 320), false);
    parent->setAnchorPoint(Vec2(0, 0));
    Probe* child = Probe::make("child", &log_);
    parent->addChild(child);
    grand->addChild(parent);
    scene->addChild(grand);

    // In, out, back in, released inside: the pressed look follows the finger.
    press(100, 100);
    EXPECT_TRUE(child->isHitted());
    move(200, 200);
    EXPECT_FALSE(child->isHitted());
    move(110, 110);
    EXPECT_TRUE(child->isHitted());
    release(110, 110);
    const Lines expected = {
        "parent sees BEGAN of child", "grand sees BEGAN of child", "child BEGAN",
        "parent sees MOVED of child", "grand sees MOVED of child", "child MOVED",
        "parent sees MOVED of child", "grand sees MOVED of child", "child MOVED",
        "parent sees ENDED of child", "grand sees ENDED of child", "child ENDED", "child click",
    };
    EXPECT_EQ(log_, expected);

    // Released outside: CANCELED and no click.
    log_.clear();
    press(100, 100);
    move(300, 300);
    // Keeps the three BEGAN lines and drops whatever the move logged, so the comparison covers the
    // start and the end of the touch. The erase needs at least three entries in the log.
    log_.erase(log_.begin() + 3, log_.end());
    release(300, 300);
    EXPECT_EQ(log_, (Lines{"parent sees BEGAN of child", "grand sees BEGAN of child", "child BEGAN",
                           "parent sees CANCELED of child", "grand sees CANCELED of child", "child CANCELED"}));

    // Propagation off: the parents hear nothing.
    log_.clear();
    child->setPropagateTouchEvent(false);
    tap(100, 100);
    EXPECT_EQ(log_, (Lines{"child BEGAN", "child ENDED", "child click"}));
}

TEST_F(Widget, OnlyPropagateCancelsTheWidgetOnceAndLeavesTheRestOfTheTouchToTheParent) {
    Probe* parent = Probe::make("parent", &log_, Vec2(0, 0), Size(480, 320), false);
    parent->setAnchorPoint(Vec2(0, 0));
    Probe* child = Probe::make("child", &log_);
    parent->addChild(child);
    scene->addChild(parent);
    // Takes the touch over from the child at the first MOVED. The isOnlyPropagate test keeps the
    // second MOVED from switching again, which is why the log holds a single "child CANCELED".
    parent->onIntercept = [](XuiTouchEventType t, XWidget* sender, Touch* touch) {
        if (t == XuiTouchEventType::MOVED && !sender->isOnlyPropagate()) sender->changeOnlyPropagate(touch);
    };
    press(100, 100);
    move(105, 105);
    move(110, 110);
    release(110, 110);
    // The child's CANCELED is logged in the middle of the first move, from inside the parent's
    // hook. After that the child logs nothing, and the release reaches the parent as CANCELED
    // although (110, 110) is inside the child, so no click follows.
    EXPECT_EQ(log_, (Lines{"parent sees BEGAN of child", "child BEGAN", "parent sees MOVED of child", "child CANCELED",
                           "parent sees MOVED of child", "parent sees CANCELED of child"}));
    EXPECT_FALSE(child->isHitted());

    // The next touch starts clean.
    log_.clear();
    parent->onIntercept = nullptr;
    tap(100, 100);
    EXPECT_FALSE(child->isOnlyPropagate());
    EXPECT_EQ(log_, (Lines{"parent sees BEGAN of child", "child BEGAN", "parent sees ENDED of child", "child ENDED",
                           "child click"}));
}

// At 0.05 s a frame, 9 frames make 0.45 s and stay short of the first tick. 20 frames make 1.0 s
// and give ticks at 0.5, 0.6, 0.7, 0.8, 0.9 and 1.0, six in all.
TEST_F(Widget, LongTouchTicksEveryTenthOfASecondFromHalfASecondHeld) {
    director->setAnimationInterval(0.05);
    Probe* w = Probe::make("w", &log_);
    scene->addChild(w);
    std::vector<float> held;
    w->addLongTouchEventListener([&](Ref*, float t) { held.push_back(t); });

    struct Case {
        const char* name;
        int frames;  // of 0.05 s while held
        size_t calls;
    } cases[] = {{"0.45 s", 9, 0}, {"1.0 s", 20, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        held.clear();
        press(100, 100);  // this frame's tick already counts
        // Starts at 1 because the press has already used up one of the counted frames.
        for (int i = 1; i < c.frames; ++i) frame();
        release(100, 100);
        EXPECT_EQ(held.size(), c.calls);
        for (size_t i = 0; i < held.size(); ++i) EXPECT_NEAR(held[i], 0.5f + 0.1f * i, 1e-3f);
        // Released: no more ticks.
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_EQ(held.size(), c.calls);
    }

    // Sliding out stops it; sliding back in does not restart it.
    held.clear();
    press(100, 100);
    move(300, 300);
    move(100, 100);
    // 30 frames are 1.5 s, well past the half second, so a timer restarted by sliding back in
    // would have shown up in held.
    for (int i = 0; i < 30; ++i) frame();
    release(100, 100);
    EXPECT_TRUE(held.empty());
}

TEST_F(Widget, ThePressedScaleIsAppliedToTheScaleSavedAtThePressAndRestoredAtTheRelease) {
    Probe* w = Probe::make("w", &log_);
    scene->addChild(w);
    w->setIsHittedScale(true);
    w->setScale(2.0f);
    press(100, 100);
    // The pressed factor multiplies the saved scale: 2.0 x 1.1 = 2.2. A widget that set the factor
    // outright would read 1.1 here and lose its own scale.
    EXPECT_FLOAT_EQ(w->getScaleX(), 2.2f);
    EXPECT_FLOAT_EQ(w->getScaleY(), 2.2f);
    release(100, 100);
    EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(w->getScaleY(), 2.0f);
}

// Removal drops the scene's reference while the widget's own event code is still on the stack, at
// three different moments of a tap. Code that runs after a listener returns therefore can't count
// on the parent to keep the widget alive.
TEST_F(Widget, AListenerThatRemovesTheWidgetDoesNotCrashIt) {
    for (const char* when : {"ENDED", "click", "BEGAN"}) {
        SCOPED_TRACE(when);
        log_.clear();
        Probe* w = Probe::make("w", &log_);
        scene->addChild(w);
        const std::string at = when;
        w->addTouchEventListener([&, at](Ref* sender, XuiTouchEventType t, Touch*) {
            log_.push_back(std::string("w ") + xuitest::typeName(t));
            if (at == xuitest::typeName(t)) static_cast<Node*>(sender)->removeFromParent();
        });
        w->addClickEventListener([&, at](Ref* sender) {
            log_.push_back("w click");
            if (at == "click") static_cast<Node*>(sender)->removeFromParent();
        });
        tap(100, 100);
        EXPECT_EQ(scene->getChildrenCount(), 0);
        // Checks the first line alone, since how much of the tap is still heard after the removal
        // depends on when it happened. The test leaves open whether a click follows a removal at
        // ENDED.
        EXPECT_EQ(log_.front(), "w BEGAN");
    }
}

// Setting a new listener from inside the old one replaces the function object that is being
// executed, so the widget has to keep the running one alive until it returns. The first tap counts
// first, the second counts second; a replacement called within the same tap would bring second to
// 2.
TEST_F(Widget, AListenerMayReplaceItselfWhileItRuns) {
    Probe* w = Probe::make("w", &log_);
    scene->addChild(w);
    int first = 0, second = 0;
    w->addClickEventListener([&](Ref* sender) {
        ++first;
        static_cast<XWidget*>(sender)->addClickEventListener([&](Ref*) { ++second; });
    });
    tap(100, 100);
    tap(100, 100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(Widget, SettersCallTheirHooksOnlyOnAChange) {
    Probe* w = Probe::make("w", &log_);
    w->setEnabled(true);
    w->setFlippedX(false);
    w->setFlippedY(false);
    // A fresh widget is already enabled and not flipped, so the three calls above set what is
    // there and must reach no hook.
    EXPECT_EQ(w->enabledHooks + w->flipXHooks + w->flipYHooks, 0);
    w->setEnabled(false);
    w->setFlippedX(true);
    w->setFlippedY(true);
    w->setFlippedY(true);
    EXPECT_EQ(w->enabledHooks, 1);
    EXPECT_EQ(w->flipXHooks, 1);
    EXPECT_EQ(w->flipYHooks, 1);
    EXPECT_TRUE(w->isFlippedX() && w->isFlippedY() && !w->isEnabled());
    // Creation may already have called the size hook, so the count is taken relative to this
    // point. Width and height set together must count as one change.
    const int sizes = w->sizeHooks;
    w->setContentWH(10, 20);
    EXPECT_EQ(w->sizeHooks, sizes + 1);
    EXPECT_EQ(w->getContentSize(), Size(10, 20));
    // The swallow flag reaches the listener.
    w->setSwallowTouches(false);
    EXPECT_FALSE(w->isSwallowTouches());
    w->setTouchEnabled(false);
    EXPECT_FALSE(w->isTouchEnabled());
    w->setTouchEnabled(true);
    EXPECT_TRUE(w->isTouchEnabled());
}

TEST_F(Widget, ResetLocalZOrderDrawsTheWidgetLastOfItsEqualsWithTheSameZ) {
    Probe* a = Probe::make("a", &log_);
    Probe* b = Probe::make("b", &log_);
    Probe* c = Probe::make("c", &log_);
    scene->addChild(a, 3);
    scene->addChild(b, 3);
    scene->addChild(c, 3);
    // The engine sorts children when a frame visits their parent, so the order is settled by a
    // frame before the reset and again before it is read.
    frame();
    a->resetLocalZOrder();
    frame();
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(scene->getChildren().back(), a);
    // The front-most of the three takes the touch now.
    log_.clear();
    tap(100, 100);
    EXPECT_EQ(log_.front(), "a BEGAN");
}

// getWidgetParent looks at the direct parent alone and gives null behind a plain node, while the
// family checks walk through such nodes to the widgets above.
TEST_F(Widget, FamilyChecksAndTheWidgetParent) {
    Probe* parent = Probe::make("parent", &log_, Vec2(0, 0), Size(10, 10), false);
    parent->setAnchorPoint(Vec2(0, 0));
    Node* plain = Node::create();
    Probe* child = Probe::make("child", &log_);
    parent->addChild(plain);
    plain->addChild(child);
    EXPECT_EQ(child->getWidgetParent(), nullptr);
    EXPECT_EQ(plain->getParent(), parent);
    parent->setEnabled(false);
    EXPECT_FALSE(child->isFamilyEnabled());
    parent->setEnabled(true);
    plain->setVisible(false);
    EXPECT_FALSE(child->isFamilyVisible());
    EXPECT_TRUE(child->isFamilyEnabled());
    plain->removeChild(child);
    parent->addChild(child);
    EXPECT_EQ(child->getWidgetParent(), parent);
    EXPECT_EQ(child->getDescription(), "XWidget");
    // The child's box runs from 75 to 125 with both edges included, and 126 is outside. The parent
    // is just 10 x 10, so these results also show that isContainsPoint ignores the parent's
    // bounds.
    EXPECT_TRUE(child->isContainsPoint(Vec2(75, 75)));
    EXPECT_TRUE(child->isContainsPoint(Vec2(125, 125)));
    EXPECT_FALSE(child->isContainsPoint(Vec2(126, 100)));
}

}  // namespace
