// The timed move: exact positions tick by tick through the director's
// scheduler, the node's life in the scene pausing and stopping its actions,
// and changes made from inside a step.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "2d/CCActionInterval.h"
#include "2d/CCActionManager.h"
#include "2d/CCNode.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "support/LogCapture.h"

using namespace cocos2d;

namespace {

void tick(float dt) { Director::getInstance()->getScheduler()->update(dt); }
void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
ActionManager* actions() { return Director::getInstance()->getActionManager(); }

// A node whose setPosition runs a hook, so a step can change the world.
class HookNode : public Node {
public:
    std::function<void()> onMove;
    void setPosition(const Vec2& p) override {
        Node::setPosition(p);
        if (onMove) onMove();
    }
};

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = new Node();
        root_->onEnter();  // as the running scene
    }
    void TearDown() override {
        root_->removeAllChildren();
        root_->onExit();
        root_->release();
        endFrame();
        EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(root_), 0u);
    }
    Node* root_ = nullptr;
};

TEST_F(Actions, MoveToReachesItsPointsTickByTick) {
    struct Case {
        const char* name;
        float duration, dt;
        Vec2 from, to;
        std::vector<Vec2> after;  // the position after each tick; the last one ends the move
    };
    const Case cases[] = {
        // The first tick starts the clock; each later one adds its delta.
        {"quarters", 1.0f, 0.25f, Vec2(0, 0), Vec2(100, -40),
         {Vec2(0, 0), Vec2(25, -10), Vec2(50, -20), Vec2(75, -30), Vec2(100, -40)}},
        {"eighths", 0.5f, 0.125f, Vec2(10, 10), Vec2(10, 50),
         {Vec2(10, 10), Vec2(10, 20), Vec2(10, 30), Vec2(10, 40), Vec2(10, 50)}},
        {"overshoot stops at the end", 1.0f, 0.75f, Vec2(0, 0), Vec2(100, 200),
         {Vec2(0, 0), Vec2(75, 150), Vec2(100, 200)}},
        {"zero duration", 0.0f, 0.5f, Vec2(5, 5), Vec2(-5, 9), {Vec2(5, 5), Vec2(-5, 9)}},
        {"negative duration", -1.0f, 0.5f, Vec2(5, 5), Vec2(-5, 9), {Vec2(5, 5), Vec2(-5, 9)}},
        {"a frame of no time", 1.0f, 0.0f, Vec2(1, 2), Vec2(3, 4), {Vec2(1, 2), Vec2(1, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        root_->addChild(n);
        n->setPosition(c.from);
        MoveTo* move = MoveTo::create(c.duration, c.to);
        EXPECT_EQ(n->runAction(move), move);
        EXPECT_EQ(n->getPosition(), c.from);  // nothing before the next tick
        EXPECT_EQ(move->getTarget(), n);
        const bool ends = c.dt > 0;
        for (size_t i = 0; i < c.after.size(); ++i) {
            SCOPED_TRACE(i + 1);
            tick(c.dt);
            EXPECT_EQ(n->getPosition(), c.after[i]);
            const bool last = ends && i + 1 == c.after.size();
            EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), last ? 0u : 1u);
        }
        if (ends) {
            EXPECT_EQ(move->getTarget(), nullptr);
            tick(c.dt);  // a finished move leaves the node alone
            EXPECT_EQ(n->getPosition(), c.to);
        }
        n->removeFromParent();
        endFrame();
    }
}

// A node's own update sees where its actions put it in the same tick.
class SeeingNode : public Node {
public:
    std::vector<float> seen;
    void update(float) override { seen.push_back(getPositionX()); }
};

TEST_F(Actions, ActionsMoveNodesBeforeTheTicksOtherUpdates) {
    auto* n = new SeeingNode();
    root_->addChild(n);
    n->release();
    n->scheduleUpdateWithPriority(Scheduler::PRIORITY_NON_SYSTEM_MIN);
    n->runAction(MoveTo::create(0.5f, Vec2(10, 0)));
    tick(0.25f);
    tick(0.25f);
    tick(0.25f);
    EXPECT_EQ(n->seen, (std::vector<float>{0, 5, 10}));
    n->removeFromParent();
}

TEST_F(Actions, AGlideOfAFifthOfASecondAtSixtyFramesEndsExactlyOnItsPoint) {
    Node* n = Node::create();
    root_->addChild(n);
    n->setPosition(40, 80);
    n->runAction(MoveTo::create(0.2f, Vec2(0, 0)));
    float lastX = 40;
    int ticks = 0;
    while (actions()->getNumberOfRunningActionsInTarget(n) > 0 && ticks < 100) {
        tick(1.0f / 60);
        ++ticks;
        EXPECT_LE(n->getPositionX(), lastX);
        EXPECT_GE(n->getPositionX(), 0);
        EXPECT_FLOAT_EQ(n->getPositionY(), 2 * n->getPositionX());  // on the line
        lastX = n->getPositionX();
    }
    EXPECT_GE(ticks, 13);  // the starting tick and twelve frames of 1/60 s
    EXPECT_LE(ticks, 14);  // one more for the rounding of the sum
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
}

TEST_F(Actions, LeavingTheScenePausesCleanupStopsAndANodeOutsideWaitsForItsEnter) {
    Node* n = Node::create();
    n->retain();
    root_->addChild(n);
    n->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    endFrame();
    EXPECT_EQ(n->getReferenceCount(), 3u);  // ours, the parent's, the manager's
    tick(0.25f);
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(25, 0));

    root_->removeChild(n, false);  // out, without cleanup: paused
    EXPECT_TRUE(actions()->isTargetPaused(n));
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(25, 0));
    root_->addChild(n);  // back: it goes on from where it was
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));

    n->removeFromParent();  // with cleanup: stopped
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 0u);
    endFrame();
    EXPECT_EQ(n->getReferenceCount(), 1u);  // ours alone: the parent and the manager let go
    root_->addChild(n);
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));

    // Run on a node outside the running scene, the move waits for onEnter.
    n->removeFromParent();
    n->runAction(MoveTo::create(0.5f, Vec2(0, 0)));
    EXPECT_TRUE(actions()->isTargetPaused(n));
    tick(0.25f);
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));
    root_->addChild(n);
    tick(0.25f);  // the starting tick
    tick(0.25f);
    EXPECT_EQ(n->getPosition(), Vec2(25, 0));
    n->removeFromParent();
    n->release();
}

TEST_F(Actions, StoppingOneOrAllAndRefusedRuns) {
    testsupport::LogCapture capture;
    Node* n = Node::create();
    root_->addChild(n);
    MoveTo* toX = MoveTo::create(1.0f, Vec2(100, 0));
    MoveTo* toY = MoveTo::create(1.0f, Vec2(0, 100));
    n->runAction(toX);
    n->runAction(toY);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 2u);
    tick(0.5f);
    tick(0.5f);  // both step in the order they were run: the last one placed the node
    EXPECT_EQ(n->getPosition(), Vec2(0, 50));
    n->stopAction(toY);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 1u);
    n->stopAction(toY);  // twice is harmless

    // An action runs on one node at a time.
    Node* other = Node::create();
    root_->addChild(other);
    other->runAction(toX);
    EXPECT_NE(capture.text().find("ActionManager::addAction the action is already running"), std::string::npos);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(other), 0u);
    EXPECT_EQ(n->runAction(nullptr), nullptr);
    EXPECT_NE(capture.text().find("Node::runAction action == null"), std::string::npos);

    n->stopAllActions();
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 0u);
    other->runAction(toX);  // stopped, it may run again
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(other), 1u);
    other->stopAllActions();
}

TEST_F(Actions, AStepMayStopItsTargetRunMoreOrFreeTheNode) {
    auto* n = new HookNode();
    root_->addChild(n);
    n->release();  // the parent alone holds it
    n->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    n->runAction(MoveTo::create(1.0f, Vec2(0, 100)));

    // The first step takes the node out of the scene with cleanup and runs
    // one more action: the second action is not stepped, the new one waits
    // (paused) for the node's next enter, and the node lives on.
    int moves = 0;
    n->onMove = [&] {
        if (++moves > 1) return;
        n->removeFromParent();
        n->runAction(MoveTo::create(1.0f, Vec2(7, 7)));
    };
    tick(0.25f);
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(actions()->isTargetPaused(n));
    EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 1u);  // the one run after the cleanup
    n->retain();
    n->stopAllActions();
    endFrame();
    EXPECT_EQ(n->getReferenceCount(), 1u);

    // An action that stops its own target's actions from inside its step.
    root_->addChild(n);
    n->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    n->onMove = [&] { n->stopAllActions(); };
    tick(0.25f);
    tick(0.25f);
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(n), 0u);
    n->onMove = nullptr;
    n->removeFromParent();
    n->release();
}

}  // namespace
