#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/CCScheduler.h"

using cocos2d::CC_REPEAT_FOREVER;
using cocos2d::Scheduler;

namespace {

// Stand-ins for the objects that own scheduler entries; only their addresses matter.
struct Target {
    int unused = 0;
};

class SchedulerTest : public ::testing::Test {
protected:
    // Each test drives a scheduler of its own, so nothing the director has
    // scheduled elsewhere in the process can run in between.
    Scheduler scheduler;
    std::vector<std::string> ran;

    // A per-frame update on `target` that records `name` each time it runs.
    void scheduleRecorder(Target* target, int priority, const std::string& name) {
        scheduler.schedulePerFrame([this, name](float) { ran.push_back(name); }, target, priority, false);
    }

    std::vector<std::string> tick(float dt = 1.0f / 60) {
        ran.clear();
        scheduler.update(dt);
        return ran;
    }
};

using Names = std::vector<std::string>;

TEST_F(SchedulerTest, UpdatesRunByPriorityLowerFirstThenInSchedulingOrder) {
    Target t[7];
    scheduleRecorder(&t[0], 0, "a0");
    scheduleRecorder(&t[1], 5, "b5");
    scheduleRecorder(&t[2], -3, "c-3");
    scheduleRecorder(&t[3], 0, "d0");
    scheduleRecorder(&t[4], -3, "e-3");
    scheduleRecorder(&t[5], Scheduler::PRIORITY_NON_SYSTEM_MIN, "fmin");
    scheduleRecorder(&t[6], 5, "g5");
    EXPECT_EQ(tick(), (Names{"fmin", "c-3", "e-3", "a0", "d0", "b5", "g5"}));
    EXPECT_EQ(tick(), (Names{"fmin", "c-3", "e-3", "a0", "d0", "b5", "g5"}));
}

TEST_F(SchedulerTest, ASecondPerFrameUpdateForTheSameTargetIsIgnored) {
    Target t;
    scheduleRecorder(&t, 0, "first");
    scheduleRecorder(&t, -10, "second");
    EXPECT_EQ(tick(), (Names{"first"}));
}

TEST_F(SchedulerTest, UnschedulingTheRunningAndALaterEntryInsideATickIsSafe) {
    Target a, b, c;
    scheduler.schedulePerFrame(
        [&](float) {
            ran.push_back("a");
            scheduler.unscheduleUpdate(&c);  // later in this tick: must be skipped now
            scheduler.unscheduleUpdate(&a);  // the entry that is running
        },
        &a, 0, false);
    scheduleRecorder(&b, 1, "b");
    scheduleRecorder(&c, 2, "c");

    EXPECT_EQ(tick(), (Names{"a", "b"}));
    EXPECT_EQ(tick(), (Names{"b"}));
    EXPECT_FALSE(scheduler.isScheduledUpdate(&a));
    EXPECT_FALSE(scheduler.isScheduledUpdate(&c));
    EXPECT_TRUE(scheduler.isScheduledUpdate(&b));
}

TEST_F(SchedulerTest, UnschedulingTimersInsideATickSkipsThemAtOnce) {
    Target a, b;
    // The update runs before the timers, so it can take one out of this very tick.
    scheduler.schedulePerFrame(
        [&](float) {
            ran.push_back("update");
            scheduler.unschedule("late", &b);
        },
        &a, 0, false);
    scheduler.schedule(
        [&](float) {
            ran.push_back("self");
            scheduler.unschedule("self", &a);
            scheduler.unscheduleAllForTarget(&b);
        },
        &a, 0, false, "self");
    scheduler.schedule([&](float) { ran.push_back("late"); }, &b, 0, false, "late");
    scheduler.schedule([&](float) { ran.push_back("other"); }, &b, 0, false, "other");

    EXPECT_EQ(tick(), (Names{"update", "self"}));
    EXPECT_EQ(tick(), (Names{"update"}));
    EXPECT_FALSE(scheduler.isScheduled("self", &a));
    EXPECT_FALSE(scheduler.isScheduled("late", &b));
    EXPECT_FALSE(scheduler.isScheduled("other", &b));
}

TEST_F(SchedulerTest, EntriesScheduledDuringATickStartWithTheNextTick) {
    Target a, later, timer;
    bool added = false;
    scheduler.schedulePerFrame(
        [&](float) {
            ran.push_back("a");
            if (added) return;
            added = true;
            // Both would be reached later in this tick if they joined at once.
            scheduleRecorder(&later, 10, "later");
            scheduler.schedule([&](float) { ran.push_back("timer"); }, &timer, 0, false, "t");
        },
        &a, 0, false);

    EXPECT_EQ(tick(), (Names{"a"}));
    EXPECT_TRUE(scheduler.isScheduledUpdate(&later));
    EXPECT_TRUE(scheduler.isScheduled("t", &timer));
    EXPECT_EQ(tick(), (Names{"a", "later", "timer"}));
}

struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int ticks;
    std::vector<int> firesOnTicks;  // 1-based
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerFiring : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerFiring, FiresOnTheExpectedTicks) {
    const TimerCase& c = GetParam();
    Scheduler scheduler;
    Target target;
    int tickNumber = 0;
    std::vector<int> fired;
    scheduler.schedule([&](float) { fired.push_back(tickNumber); }, &target, c.interval, c.repeat, c.delay, false,
                       "timer");
    for (tickNumber = 1; tickNumber <= c.ticks; ++tickNumber) scheduler.update(c.dt);
    EXPECT_EQ(fired, c.firesOnTicks);
    bool finite = c.repeat != CC_REPEAT_FOREVER;
    // A finished timer is gone; an endless one stays.
    EXPECT_EQ(scheduler.isScheduled("timer", &target), !finite);
}

TEST(Scheduler, ATimerReceivesTheTimeSinceItLastRan) {
    Scheduler scheduler;
    Target target;
    std::vector<float> received;
    scheduler.schedule([&](float passed) { received.push_back(passed); }, &target, 0.5f, false, "timer");
    for (int i = 0; i < 6; ++i) scheduler.update(0.2f);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NEAR(received[0], 0.6f, 1e-5);
    EXPECT_NEAR(received[1], 0.6f, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimerFiring,
    ::testing::Values(
        TimerCase{"RepeatZeroRunsOnce", 0.0f, 0, 0.0f, 0.1f, 5, {1}},
        TimerCase{"RepeatTwoRunsThreeTimes", 0.0f, 2, 0.0f, 0.1f, 6, {1, 2, 3}},
        TimerCase{"ZeroIntervalRunsEveryTick", 0.0f, CC_REPEAT_FOREVER, 0.0f, 0.1f, 4, {1, 2, 3, 4}},
        // 0.2 + 0.2 + 0.2 reaches 0.5 on the third tick; then it counts from 0 again.
        TimerCase{"IntervalAccumulatesDeltas", 0.5f, CC_REPEAT_FOREVER, 0.0f, 0.2f, 10, {3, 6, 9}},
        TimerCase{"IntervalLongerThanOneTickWithRepeat", 0.5f, 1, 0.0f, 0.2f, 12, {3, 6}},
        // The delay holds the first run back, then the interval takes over.
        TimerCase{"DelayThenInterval", 0.5f, 2, 1.0f, 0.25f, 12, {4, 6, 8}},
        TimerCase{"DelayWithZeroInterval", 0.0f, 1, 0.5f, 0.25f, 5, {2, 3}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, SchedulingTheSameKeyAndTargetAgainReplacesTheEntry) {
    Target a, b;
    scheduler.schedule([&](float) { ran.push_back("old"); }, &a, 0, false, "k");
    scheduler.schedule([&](float) { ran.push_back("new"); }, &a, 0, false, "k");
    // The same key on another target is a different entry.
    scheduler.schedule([&](float) { ran.push_back("b"); }, &b, 0, false, "k");
    EXPECT_EQ(tick(), (Names{"new", "b"}));
    EXPECT_EQ(tick(), (Names{"new", "b"}));
}

// Where, within a tick, the second request for a scheduled key comes from.
enum class Caller { UpdateBeforeTheTimers, LaterTimer, OwnCallback };

struct ReplaceCase {
    const char* name;
    Caller caller;
    std::vector<std::string> secondTick, thirdTick;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplacedInPlace : public SchedulerTest, public ::testing::WithParamInterface<ReplaceCase> {};

// The entry keeps its place ahead of "b", and a request made before its turn
// lets it run on this very tick with the new callback.
TEST_P(ReplacedInPlace, KeepsItsPlaceAndRunsOnTheTickItIsDue) {
    const ReplaceCase& c = GetParam();
    Target u, a, b;
    int tickNumber = 0;
    auto replaceFrom = [&](Caller who) {
        if (c.caller != who || tickNumber != 2) return;
        scheduler.schedule([&](float) { ran.push_back("a2"); }, &a, 0, false, "k");
    };
    scheduler.schedulePerFrame(
        [&](float) {
            ran.push_back("U");
            replaceFrom(Caller::UpdateBeforeTheTimers);
        },
        &u, 0, false);
    scheduler.schedule(
        [&](float) {
            ran.push_back("a");
            replaceFrom(Caller::OwnCallback);
        },
        &a, 0, false, "k");
    scheduler.schedule(
        [&](float) {
            ran.push_back("b");
            replaceFrom(Caller::LaterTimer);
        },
        &b, 0, false, "k2");
    tickNumber = 1;
    EXPECT_EQ(tick(), (Names{"U", "a", "b"}));
    tickNumber = 2;
    EXPECT_EQ(tick(), c.secondTick);
    tickNumber = 3;
    EXPECT_EQ(tick(), c.thirdTick);
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, ReplacedInPlace,
    ::testing::Values(ReplaceCase{"BeforeItsTurn", Caller::UpdateBeforeTheTimers, {"U", "a2", "b"}, {"U", "a2", "b"}},
                      ReplaceCase{"AfterItsTurn", Caller::LaterTimer, {"U", "a", "b"}, {"U", "a2", "b"}},
                      ReplaceCase{"FromItsOwnCallback", Caller::OwnCallback, {"U", "a", "b"}, {"U", "a2", "b"}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, ATimerRequestedAgainEveryFrameStillComesDue) {
    Target u, once, timed;
    int tickNumber = 0;
    std::vector<int> onceFired, timedFired;
    // What a script's "end the game later", asked on every frame, does: the
    // one-shot runs on the tick after the first request.
    scheduler.schedulePerFrame(
        [&](float) {
            scheduler.schedule([&](float) { onceFired.push_back(tickNumber); }, &once, 0, 0, 0, false, "once");
            scheduler.schedule([&](float) { timedFired.push_back(tickNumber); }, &timed, 0.5f, false, "timed");
        },
        &u, 0, false);
    for (tickNumber = 1; tickNumber <= 9; ++tickNumber) scheduler.update(0.2f);
    EXPECT_EQ(onceFired, (std::vector<int>{2, 4, 6, 8}));  // each run ends it; the next request starts anew
    // The interval's time is kept across requests: 0.2 a tick from the second tick on.
    EXPECT_EQ(timedFired, (std::vector<int>{4, 7}));
}

TEST_F(SchedulerTest, AReplacementTakesTheNewValuesAndKeepsTheTimeAccumulated) {
    Target a;
    std::vector<int> fired;
    int tickNumber = 0;
    auto record = [&](float) { fired.push_back(tickNumber); };
    scheduler.schedule(record, &a, 1.0f, CC_REPEAT_FOREVER, 0, false, "k");
    for (tickNumber = 1; tickNumber <= 2; ++tickNumber) scheduler.update(0.25f);
    // 0.5 s accumulated: a shorter interval is due on the next tick; one
    // repeat means two more runs, counted afresh.
    scheduler.schedule(record, &a, 0.6f, 1, 0, false, "k");
    for (; tickNumber <= 8; ++tickNumber) scheduler.update(0.25f);
    EXPECT_EQ(fired, (std::vector<int>{3, 6}));
    EXPECT_FALSE(scheduler.isScheduled("k", &a));

    // The paused flag is the new one too: an entry paused by its own flag
    // alone runs again once replaced unpaused.
    fired.clear();
    scheduler.schedule(record, &a, 0, false, "p");
    scheduler.schedule(record, &a, 0, true, "p");
    scheduler.update(0.25f);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(scheduler.isScheduled("p", &a));
    scheduler.schedule(record, &a, 0, false, "p");
    scheduler.update(0.25f);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerTest, AOneShotThatAsksForItselfAgainRunsOnceMore) {
    Target a;
    int runs = 0;
    std::function<void(float)> once = [&](float) {
        if (++runs == 1) scheduler.schedule(once, &a, 0, 0, 0, false, "once");
    };
    scheduler.schedule(once, &a, 0, 0, 0, false, "once");
    for (int i = 0; i < 4; ++i) scheduler.update(0.1f);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(scheduler.isScheduled("once", &a));
}

TEST_F(SchedulerTest, ACallbackMayRescheduleItsOwnKey) {
    Target a;
    int generation = 0;
    // Each callback owns heap state through its capture; if the running
    // entry were freed when replaced, the read after the call would touch
    // freed memory.
    std::function<void(float)> make;
    auto makeCallback = [&](std::string label) {
        return [&, label](float) {
            ++generation;
            if (generation < 3) scheduler.schedule(make, &a, 0, false, "k");
            ran.push_back(label + std::to_string(generation));
        };
    };
    make = makeCallback(std::string(64, 'r'));
    scheduler.schedule(make, &a, 0, false, "k");

    std::string label(64, 'r');
    EXPECT_EQ(tick(), (Names{label + "1"}));
    EXPECT_EQ(tick(), (Names{label + "2"}));
    EXPECT_EQ(tick(), (Names{label + "3"}));
    EXPECT_EQ(tick(), (Names{label + "4"}));  // the last replacement keeps running
    EXPECT_TRUE(scheduler.isScheduled("k", &a));
}

TEST_F(SchedulerTest, PausedTargetsSkipUpdatesAndTimersUntilResumed) {
    Target a, b;
    scheduleRecorder(&a, 0, "update-a");
    scheduler.schedule([&](float) { ran.push_back("timer-a"); }, &a, 0, false, "t");
    scheduleRecorder(&b, 1, "update-b");

    scheduler.pauseTarget(&a);
    EXPECT_TRUE(scheduler.isTargetPaused(&a));
    EXPECT_FALSE(scheduler.isTargetPaused(&b));
    // A timer added while its target is paused starts paused too.
    scheduler.schedule([&](float) { ran.push_back("late-a"); }, &a, 0, false, "late");
    EXPECT_EQ(tick(), (Names{"update-b"}));
    EXPECT_EQ(tick(), (Names{"update-b"}));

    scheduler.resumeTarget(&a);
    EXPECT_FALSE(scheduler.isTargetPaused(&a));
    EXPECT_EQ(tick(), (Names{"update-a", "update-b", "timer-a", "late-a"}));
}

TEST_F(SchedulerTest, FunctionsPerformedFromOtherThreadsAllRunOnTheNextUpdate) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 1000;
    int runs = 0;  // only touched on this thread, which TSan checks
    bool wrongThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                scheduler.performFunctionInCocosThread([&] {
                    ++runs;
                    if (std::this_thread::get_id() != mainThread) wrongThread = true;
                });
        });
    for (auto& t : threads) t.join();

    EXPECT_EQ(runs, 0);  // nothing runs before the tick
    scheduler.update(0.1f);
    EXPECT_EQ(runs, kThreads * kCalls);
    EXPECT_FALSE(wrongThread);
    scheduler.update(0.1f);
    EXPECT_EQ(runs, kThreads * kCalls);  // each runs once
}

TEST_F(SchedulerTest, UnscheduleAllForTargetLeavesOtherTargetsAlone) {
    Target a, b;
    scheduleRecorder(&a, 0, "update-a");
    scheduler.schedule([&](float) { ran.push_back("t1-a"); }, &a, 0, false, "t1");
    scheduler.schedule([&](float) { ran.push_back("t2-a"); }, &a, 0, false, "t2");
    scheduleRecorder(&b, 1, "update-b");
    scheduler.schedule([&](float) { ran.push_back("t1-b"); }, &b, 0, false, "t1");

    scheduler.unscheduleAllForTarget(&a);
    EXPECT_FALSE(scheduler.isScheduledUpdate(&a));
    EXPECT_FALSE(scheduler.isScheduled("t1", &a));
    EXPECT_FALSE(scheduler.isScheduled("t2", &a));
    EXPECT_TRUE(scheduler.isScheduled("t1", &b));
    EXPECT_EQ(tick(), (Names{"update-b", "t1-b"}));

    // The target can be scheduled again afterwards.
    scheduleRecorder(&a, 0, "update-a");
    EXPECT_EQ(tick(), (Names{"update-a", "update-b", "t1-b"}));
}

}  // namespace
