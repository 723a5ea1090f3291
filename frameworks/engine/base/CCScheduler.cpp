/*
 * Runs work once per call of update(): first functions queued by performFunctionInCocosThread,
 * then per-frame updates, then timers. Each kind of entry has a live list and a pending list.
 * While _inTick is set, removals only mark an entry and additions go to the pending list, so the
 * loops in update() walk vectors that neither grow nor shrink. sweep() then erases marked entries
 * and merges the pending ones; outside a tick the removing calls sweep at once. The function queue
 * alone has a mutex, so the entry lists must stay on one thread.
 */
#include "base/CCScheduler.h"

#include <algorithm>
#include <atomic>

#include "base/CCScriptSupport.h"

namespace cocos2d {

namespace {
// Shared by all schedulers and incremented before use, so ids start at 1 and 0 can mark a keyed
// timer.
std::atomic<unsigned int> s_scriptEntryId{0};
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { unscheduleAll(); }

// Visits live timers, then pending ones, passing over marked entries. `f` may mark or change an
// entry but must not add one, since that could reallocate the vector being walked.
template <class F>
void Scheduler::forEachTimer(F&& f) const {
    for (auto& t : _timers)
        if (!t->markedForDeletion) f(*t);
    for (auto& t : _pendingTimers)
        if (!t->markedForDeletion) f(*t);
}

// A marked entry counts as gone, so a target unscheduled and scheduled again within one tick gets
// a fresh pending entry while the old one waits for the sweep.
Scheduler::UpdateEntry* Scheduler::findUpdate(void* target) const {
    for (auto& u : _updates)
        if (u->target == target && !u->markedForDeletion) return u.get();
    for (auto& u : _pendingUpdates)
        if (u->target == target && !u->markedForDeletion) return u.get();
    return nullptr;
}

Scheduler::TimerEntry* Scheduler::findTimer(const std::string& key, void* target) const {
    TimerEntry* found = nullptr;
    forEachTimer([&](TimerEntry& t) {
        // Script entries carry a null target and an empty key; the id test keeps a keyed lookup
        // with those same values from hitting one.
        if (!found && t.scriptEntryId == 0 && t.target == target && t.key == key) found = &t;
    });
    return found;
}

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry) {
    // upper_bound lands after equal priorities: with 0, 0, 5 in the list, a new 0 goes in at index
    // 2.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry->priority,
                                [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    _updates.insert(pos, std::move(entry));
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused) {
    // The first request stands: a second one's callback, priority and paused flag are ignored,
    // unlike schedule(), which takes new values.
    if (findUpdate(target)) return;  // already updated every frame
    auto entry = std::make_unique<UpdateEntry>(UpdateEntry{callback, target, priority, paused});
    if (_inTick)
        _pendingUpdates.push_back(std::move(entry));
    else
        insertUpdate(std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    if (UpdateEntry* e = findUpdate(target)) e->markedForDeletion = true;
    if (!_inTick) sweep();
}

bool Scheduler::isScheduledUpdate(void* target) const { return findUpdate(target) != nullptr; }

void Scheduler::addTimer(std::unique_ptr<TimerEntry> entry) {
    if (_inTick)
        _pendingTimers.push_back(std::move(entry));
    else
        _timers.push_back(std::move(entry));
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    // An entry already there is changed where it stands: taken out and queued
    // again, a request repeated every frame would never come due. While its
    // callback runs, that function is held outside the entry, so the
    // assignment below cannot destroy it.
    TimerEntry* t = findTimer(key, target);
    // A timer added to a paused target starts paused even when `paused` is false. This is asked
    // before a new entry joins the lists, and an existing entry's own old flag is left out.
    const bool targetIsPaused = targetPaused(target, t);
    if (!t) {
        auto entry = std::make_unique<TimerEntry>();
        entry->target = target;
        entry->key = key;
        t = entry.get();
        addTimer(std::move(entry));
    } else if (t->running) {
        // Tells runTimer, once the callback returns, not to put the old function back over the new
        // one.
        t->replacedWhileRunning = true;
    }
    t->paused = paused || targetIsPaused;
    t->callback = callback;
    t->interval = interval;
    t->delay = delay;
    t->repeat = repeat;
    t->useDelay = delay > 0.0f;
    t->timesExecuted = 0;
    if (!_inTick) sweep();
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, CC_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (TimerEntry* t = findTimer(key, target)) t->markedForDeletion = true;
    if (!_inTick) sweep();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const { return findTimer(key, target) != nullptr; }

void Scheduler::unscheduleAllForTarget(void* target) {
    // Null names no target here, so keyed timers scheduled with a null target stay; unschedule()
    // or unscheduleAll() removes them.
    if (!target) return;
    if (UpdateEntry* e = findUpdate(target)) e->markedForDeletion = true;
    forEachTimer([&](TimerEntry& t) {
        if (t.scriptEntryId == 0 && t.target == target) t.markedForDeletion = true;
    });
    if (!_inTick) sweep();
}

void Scheduler::unscheduleAll() {
    for (auto& u : _updates) u->markedForDeletion = true;
    // Pending entries are marked too, so work scheduled earlier in the same tick never starts.
    for (auto& u : _pendingUpdates) u->markedForDeletion = true;
    forEachTimer([](TimerEntry& t) { t.markedForDeletion = true; });
    if (!_inTick) sweep();
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    auto entry = std::make_unique<TimerEntry>();
    unsigned int id = ++s_scriptEntryId;
    int h = static_cast<int>(handler);
    // The engine is looked up at each run, so an entry that outlives it does nothing. The handler
    // is captured by value, so clearing scriptHandler later does not alter this function.
    entry->callback = [h](float dt) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->executeSchedule(h, dt);
    };
    entry->target = nullptr;
    entry->interval = interval;
    entry->delay = 0.0f;
    entry->repeat = CC_REPEAT_FOREVER;
    entry->paused = paused;
    entry->useDelay = false;
    entry->scriptEntryId = id;
    entry->scriptHandler = h;
    addTimer(std::move(entry));
    return id;
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    forEachTimer([&](TimerEntry& t) {
        if (t.scriptEntryId != 0 && t.scriptEntryId == scheduleScriptEntryID) {
            t.markedForDeletion = true;
            // The handler goes back now, not at the sweep. The mark set above hides the entry from
            // a second call, so the handler is given back once.
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
                engine->removeScriptHandler(t.scriptHandler);
            t.scriptHandler = 0;
        }
    });
    if (!_inTick) sweep();
}

void Scheduler::unscheduleAllScriptEntries() {
    forEachTimer([](TimerEntry& t) {
        if (t.scriptEntryId != 0) t.markedForDeletion = true;
    });
    if (!_inTick) sweep();
}

// update() passes over paused timers, so their elapsed time stands still: a one-second timer
// paused at 0.6 comes due 0.4 seconds after it resumes.
void Scheduler::pauseTarget(void* target) {
    if (UpdateEntry* e = findUpdate(target)) e->paused = true;
    forEachTimer([&](TimerEntry& t) {
        if (t.scriptEntryId == 0 && t.target == target) t.paused = true;
    });
}

void Scheduler::resumeTarget(void* target) {
    if (UpdateEntry* e = findUpdate(target)) e->paused = false;
    forEachTimer([&](TimerEntry& t) {
        if (t.scriptEntryId == 0 && t.target == target) t.paused = false;
    });
}

bool Scheduler::isTargetPaused(void* target) const { return targetPaused(target, nullptr); }

// Whether the target counts as paused, leaving `except` out: the entry being
// replaced must not keep itself paused.
bool Scheduler::targetPaused(void* target, const TimerEntry* except) const {
    if (!target) return false;
    // A per-frame entry decides alone when there is one; without it, one paused keyed timer is
    // enough to count the target as paused.
    if (UpdateEntry* e = findUpdate(target)) return e->paused;
    bool paused = false;
    forEachTimer([&](TimerEntry& t) {
        if (&t != except && t.scriptEntryId == 0 && t.target == target && t.paused) paused = true;
    });
    return paused;
}

void Scheduler::performFunctionInCocosThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

void Scheduler::runTimer(TimerEntry& t, float dt) {
    bool runForever = t.repeat == CC_REPEAT_FOREVER;
    t.elapsed += dt;
    bool fire = false;
    // A timer's callback receives the time since it last ran (or since it was
    // scheduled), so a one-second timer sees about one second, not a frame.
    float passed = t.elapsed;
    // The delay replaces the first interval and the overshoot carries over: with delay 2 and
    // interval 1, reaching 2.25 fires once and leaves 0.25 towards the next run.
    if (t.useDelay) {
        if (t.elapsed >= t.delay) {
            fire = true;
            t.elapsed -= t.delay;
            t.useDelay = false;
        }
    } else if (t.elapsed >= t.interval) {
        fire = true;
        // The overshoot is dropped and a timer runs at most once a tick: interval 0.1 with dt 0.35
        // gives one call that receives 0.35.
        t.elapsed = 0;
    }
    if (!fire) return;
    ++t.timesExecuted;
    // The entry lives on the heap and is only swept after the tick, so the
    // callback may unschedule or replace itself; a replacement writes into
    // the entry while the running function waits here.
    ccSchedulerFunc callback = std::move(t.callback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    t.callback = nullptr;
    t.running = true;
    t.replacedWhileRunning = false;
    callback(passed);
    t.running = false;
    if (t.replacedWhileRunning) return;  // its new values and count stand
    t.callback = std::move(callback);
    // `repeat` leaves out the first run: with repeat 2 the entry is marked after its third run,
    // when 3 > 2.
    if (!runForever && t.timesExecuted > t.repeat) t.markedForDeletion = true;
}

void Scheduler::update(float dt) {
    // Set before the queued functions run, so what they schedule also waits in the pending lists.
    _inTick = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Taken under the lock but run outside it: a function may queue another without deadlock,
        // and that one runs on the next tick.
        functions.swap(_functionsToPerform);
    }
    for (auto& f : functions) f();

    // Marks and pauses are read at each entry's turn, so an earlier callback can still stop a
    // later entry in this tick.
    for (size_t i = 0, n = _updates.size(); i < n; ++i) {
        UpdateEntry* e = _updates[i].get();
        if (!e->markedForDeletion && !e->paused) e->callback(dt);
    }
    for (size_t i = 0, n = _timers.size(); i < n; ++i) {
        TimerEntry* t = _timers[i].get();
        if (!t->markedForDeletion && !t->paused) runTimer(*t, dt);
    }
    // Must be cleared before the sweep, which otherwise returns before merging the pending
    // entries.
    _inTick = false;
    sweep();
}

void Scheduler::sweep() {
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [](const std::unique_ptr<UpdateEntry>& e) { return e->markedForDeletion; }),
                   _updates.end());
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                                 [](const std::unique_ptr<TimerEntry>& t) { return t->markedForDeletion; }),
                  _timers.end());
    if (_inTick) return;
    auto pendingUpdates = std::move(_pendingUpdates);
    _pendingUpdates.clear();
    // Updates are inserted by priority, in the order they were asked for; timers below are simply
    // appended.
    for (auto& e : pendingUpdates)
        if (!e->markedForDeletion) insertUpdate(std::move(e));
    for (auto& t : _pendingTimers)
        if (!t->markedForDeletion) _timers.push_back(std::move(t));
    _pendingTimers.clear();
}

}  // namespace cocos2d
