#pragma once
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

using ccSchedulerFunc = std::function<void(float)>;

constexpr unsigned int CC_REPEAT_FOREVER = UINT_MAX - 1;

// Runs per-frame updates and timed callbacks on the main thread.
//
// Updates run by priority, lower first; equal priorities run in the order they
// were scheduled. Anything may be scheduled or unscheduled from inside a
// callback, including the callback's own entry: removals are marked and swept
// after the tick, additions start with the next tick. A keyed timer that is
// scheduled again is changed where it stands instead.
class Scheduler : public Ref {
public:
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    Scheduler();
    ~Scheduler() override;

    void update(float dt);

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }

    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isScheduledUpdate(void* target) const;

    // `repeat` counts the runs after the first: 0 runs once, CC_REPEAT_FOREVER never stops.
    // Scheduling a key and target that are already scheduled replaces that
    // entry in place: callback, interval, repeat, delay and paused flag take
    // the new values, and its count of runs starts again, while it keeps its
    // place among the timers and the time it has accumulated. A timer that is
    // due on this tick therefore still runs on this tick.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    // A Lua function called every `interval` seconds; returns its entry id.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);
    // Script entries refer to one Lua state; they are dropped when it closes.
    void unscheduleAllScriptEntries();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Safe from any thread: runs the function on the main thread at the next tick.
    void performFunctionInCocosThread(const std::function<void()>& function);

private:
    struct UpdateEntry {
        ccSchedulerFunc callback;
        void* target;
        int priority;
        bool paused;
        bool markedForDeletion = false;
    };
    struct TimerEntry {
        ccSchedulerFunc callback;
        void* target;
        std::string key;
        float interval;
        float delay;
        unsigned int repeat;
        bool paused;
        unsigned int scriptEntryId = 0;
        int scriptHandler = 0;
        float elapsed = 0;
        unsigned int timesExecuted = 0;
        bool useDelay;
        bool markedForDeletion = false;
        // While the callback runs it is held outside the entry, so that a
        // replacement from inside it cannot destroy the running function.
        bool running = false;
        bool replacedWhileRunning = false;
    };

    void addTimer(std::unique_ptr<TimerEntry> entry);
    bool targetPaused(void* target, const TimerEntry* except) const;
    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void runTimer(TimerEntry& t, float dt);
    void sweep();
    UpdateEntry* findUpdate(void* target) const;
    TimerEntry* findTimer(const std::string& key, void* target) const;
    template <class F>
    void forEachTimer(F&& f) const;

    float _timeScale = 1.0f;
    bool _inTick = false;
    std::vector<std::unique_ptr<UpdateEntry>> _updates;
    std::vector<std::unique_ptr<UpdateEntry>> _pendingUpdates;
    std::vector<std::unique_ptr<TimerEntry>> _timers;
    std::vector<std::unique_ptr<TimerEntry>> _pendingTimers;

    std::mutex _performMutex;
    std::vector<std::function<void()>> _functionsToPerform;
};

}  // namespace cocos2d
