// Frame animations: frame lists out of loaded sheets, the ageing animation
// cache and what it hands back to the resource manager, playing by elapsed
// time with its events, the crop window in the record, listeners that remove
// their own sprite, sprites that go while their sheet loads, and particle
// systems in render-group space. Time is driven by the scheduler and the
// global clock; nothing sleeps.
#include <climits>
#include <cmath>
#include <memory>

#include "AnimateInfo.h"
#include "AnimateSprite.h"
#include "GameScene.h"
#include "ParticleSystemCommon.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "resource/resource_mgr_support.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/PlainParticles.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using resfix::Frame;
using resfix::png;
using resfix::sheet;
using testsupport::LogCapture;

namespace {

// One call of the sprite's listener, flattened to ints so that whole sequences can be compared
// with ==. The types seen below are 0 for start, 1 for a shown frame and 2 for stop; the frame is
// -1 where no frame has been reported, so {2, 3} is a stop while frame 3 was showing.
struct Event {
    int type;
    int frame;
    bool operator==(const Event& o) const { return type == o.type && frame == o.frame; }
};
// gtest prints events through this when a comparison fails; it has to sit in the namespace of
// Event to be found by argument lookup.
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << "{" << e.type << "," << e.frame << "}"; }

::testing::AssertionResult sameRect(const Rect& a, const Rect& b) {
    if (a.origin == b.origin && a.size == b.size) return ::testing::AssertionSuccess();
    // The message holds `a` alone, so callers pass the actual rect first and the expected one
    // second.
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ")";
}

// Builds sheet entries of 1 x 1 pixel named with two digits: numbered("gap", {5, 7}) gives
// gap_05.png in column 0 and gap_07.png in column 1. The column wraps at 8 so that an entry stays
// inside the 8 pixel wide sheets of these tests.
std::vector<Frame> numbered(const std::string& name, std::initializer_list<int> numbers) {
    std::vector<Frame> out;
    int x = 0;
    for (int n : numbers) {
        char text[64];
        snprintf(text, sizeof text, "%s_%02d.png", name.c_str(), n);
        out.push_back({text, x++ % 8, 0, 1, 1});
    }
    return out;
}

// Fixture for tests that drive sprites by hand. It owns a running root node and records the events
// of sprites made by sprite() in one shared list, so a test with several sprites clears or
// accounts for that list itself.
class Animate : public resfix::ResourceMgrTest {
protected:
    void SetUp() override {
        resfix::ResourceMgrTest::SetUp();
        // The clock starts above zero so that a release stamped now (100) can be told from an info
        // that was never released (0).
        gameClock = 100;
        root_ = new Node();
        root_->onEnter();  // as the running scene: sprites added to it tick
    }
    // Sprites go before the cache, since they hold references to its infos, and the cache goes
    // before the base fixture, because its infos stand for sheet uses counted by the resource
    // manager.
    void TearDown() override {
        root_->onExit();
        root_->removeAllChildren();
        root_->release();
        frame(0);
        AnimateInfoCache::destroyInstance();
        resfix::ResourceMgrTest::TearDown();
    }

    // Returns a borrowed pointer: the root node keeps the sprite alive until it is removed from
    // its parent. The listener is attached before any setAnimate, so a start event raised inside
    // that call is recorded too.
    AnimateSprite* sprite() {
        AnimateSprite* s = AnimateSprite::create();
        root_->addChild(s);
        s->addEventListener([this](AnimateSprite*, AnimateSprite::AnimateEventType e, int f) {
            events_.push_back({e, f});
        });
        return s;
    }
    // Runs frames until the manager has no load pending. The ASSERT leaves just this helper when
    // it fails; the calling test goes on, so tests check the outcome themselves.
    void loadAll() { ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; })); }
    // An animation of `frames` frames of one 8 x 8 texture, cached under `name`
    // as a loaded sheet would leave it.
    AnimateInfo* cached(const std::string& name, int frames) {
        // The texture is made once per test and shared by later calls. The texture cache keeps it
        // alive; texture_ is a borrowed pointer, and the image can be released as soon as the
        // texture exists.
        if (!texture_) {
            std::string bytes = png(8, 8);
            auto* image = new Image();
            image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<ssize_t>(bytes.size()));
            texture_ = Director::getInstance()->getTextureCache()->addImage(image, "frames.png");
            image->release();
        }
        auto* info = new AnimateInfo("frames.sheet");
        // Frame i lies at x = i in the texture, so a test reads the shown frame from
        // getTextureRect().origin.x.
        for (int i = 0; i < frames; ++i)
            info->addFrame(SpriteFrame::createWithTexture(texture_, Rect(static_cast<float>(i), 0, 1, 1)));
        // A successful add takes over the reference from `new`, which leaves the info at a count
        // of 1 held by the cache. The returned pointer is borrowed and ends when the cache drops
        // the entry.
        EXPECT_TRUE(AnimateInfoCache::getInstance()->add(name, info));
        return info;
    }
    // Creates the cache when there is none, so a check that no cache exists has to use
    // getInstanceIfCreated instead.
    AnimateInfoCache* cache() { return AnimateInfoCache::getInstance(); }

    Node* root_ = nullptr;
    Texture2D* texture_ = nullptr;
    std::vector<Event> events_;
};

// ---- frame lists ---------------------------------------------------------------

TEST_F(Animate, FramesAreNumberedFromOneAndEndAtTheFirstMissingNumber) {
    // The "many" sheet holds every number from 01 to 99 without a gap. Its expected count of 98
    // therefore comes from an upper limit on the numbering and not from a missing frame.
    std::vector<int> all;
    for (int i = 1; i <= 99; ++i) all.push_back(i);
    std::vector<Frame> upTo99;
    for (int i : all) {
        auto f = numbered("many", {i});
        upTo99.push_back(f[0]);
    }
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int expected;  // 0: no animation
    };
    // In "gap" the number 6 is absent, so 7 is never reached and 5 frames remain. The "none" sheet
    // loads well but its frames are named other_01 and other_02, so the search for none_01 fails
    // at its first step.
    const Case cases[] = {
        {"gap", numbered("gap", {1, 2, 3, 4, 5, 7}), 5},
        {"many", upTo99, 98},
        {"none", numbered("other", {1, 2}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::string path = std::string(c.name) + ".sheet";
        asset(path, sheet(png(8, 8), c.frames));
        AnimateSprite* s = sprite();
        // True means the request was accepted. The sheet is still loading at this point: the
        // handle is non-zero and the sprite does not play until loadAll has delivered the
        // completion.
        ASSERT_TRUE(s->setAnimate(path, c.name, 1, 0.1f, false));
        EXPECT_NE(s->getPendingLoad(), 0u);
        EXPECT_FALSE(s->isStart());
        loadAll();
        EXPECT_EQ(s->getPendingLoad(), 0u);
        AnimateInfo* info = cache()->get(c.name);
        const std::string failure = std::string("createAnimateInfo fail! name:") + c.name;
        if (c.expected) {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->frameCount(), c.expected);
            EXPECT_EQ(s->getTotalCount(), c.expected);
            EXPECT_EQ(s->getAnimateInfo(), info);
            // The cache key is the animation name, while the info's own name is the path of the
            // sheet it came from.
            EXPECT_EQ(info->getName(), path);
            EXPECT_EQ(info->getFrame(0), frameNamed(std::string(c.name) + "_01.png"));
            EXPECT_TRUE(s->isStart());
            EXPECT_EQ(resfix::countOf(log.text(), failure), 0u);
        } else {
            EXPECT_EQ(info, nullptr) << "nothing is cached";
            EXPECT_FALSE(s->isStart());
            EXPECT_EQ(resfix::countOf(log.text(), failure), 1u);
            // The completed load's use of the sheet is kept, as it was counted.
            EXPECT_EQ(mgr()->getPlistInfo(path)->useCount, 1);
        }
    }
}

TEST_F(Animate, AFailedSheetLoadIsLoggedAndTheSpriteStaysStopped) {
    LogCapture log;
    AnimateSprite* s = sprite();
    // A missing file does not make setAnimate return false, because the failure comes with the
    // completion. It is then seen in the log and in the state; the listener hears neither a start
    // nor a stop.
    ASSERT_TRUE(s->setAnimate("absent.sheet", "walk", 2, 0.1f, false));
    loadAll();
    EXPECT_EQ(resfix::countOf(log.text(), "AnimateSprite::asyncLoadPlist fail walk"), 1u);
    EXPECT_FALSE(s->isStart());
    EXPECT_EQ(s->getAnimateInfo(), nullptr);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(cache()->get("walk"), nullptr);
}

// ---- sharing and ageing ----------------------------------------------------------

TEST_F(Animate, TwoSpritesShareOneLoadAndTheCacheHandsBothUsesBackAfterItsDelay) {
    asset("run.sheet", sheet(png(8, 8), numbered("run", {1, 2, 3})));
    AnimateSprite* a = sprite();
    AnimateSprite* b = sprite();
    ASSERT_TRUE(a->setAnimate("run.sheet", "run", 1, 0.1f, false));
    ASSERT_TRUE(b->setAnimate("run.sheet", "run", 1, 0.1f, false));
    loadAll();
    // The second request joins the load in progress, so the file is read once, yet each request
    // counts as a use of the sheet.
    EXPECT_EQ(mgr()->getFileReads(), 1);
    AnimateInfo* info = cache()->get("run");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(a->getAnimateInfo(), info);
    EXPECT_EQ(b->getAnimateInfo(), info);
    // The info remembers how many completed loads stand behind it. When the cache frees the info
    // it hands that many uses back, which is why this number and the sheet's useCount must agree.
    EXPECT_EQ(info->getLoadCount(), 2);
    EXPECT_EQ(mgr()->getPlistInfo("run.sheet")->useCount, 2);
    EXPECT_EQ(info->getReferenceCount(), 3u);  // the cache and two sprites

    // Both play their one loop out and let go of the info 0.1 s later.
    gameClock = 200;
    // One second of ticks: 3 frames of 0.1 s end the loop at about 0.3 s, and the rest covers the
    // short idle time after which a sprite drops its info.
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(a->getAnimateInfo(), nullptr);
    EXPECT_EQ(b->getAnimateInfo(), nullptr);
    EXPECT_EQ(info->getReferenceCount(), 1u);
    // The stamp is the game clock at the release, not the time played by the scheduler.
    EXPECT_EQ(info->getLastReleaseTime(), 200);

    cache()->setDelayClearTime(5);
    // Released at 200 with a delay of 5: at 204.9 the age is 4.9 and the entry stays, at 205 it is
    // exactly 5 and the entry goes. The limit itself counts as passed.
    gameClock = 204.9;
    cache()->clearUnused(true);
    ASSERT_EQ(cache()->get("run"), info) << "kept until the delay has passed";
    gameClock = 205;
    cache()->clearUnused(true);
    EXPECT_EQ(cache()->get("run"), nullptr);
    PlistInfo* sheetInfo = mgr()->getPlistInfo("run.sheet");
    EXPECT_EQ(sheetInfo->useCount, 0) << "both loads handed back";
    EXPECT_EQ(sheetInfo->lastRelease, 0) << "without a stamp";
    // So the resource manager's own delay runs from its older stamp: the sheet
    // goes at its next cleaning.
    mgr()->setDelayClearTime(60);
    // The stamp is 0 and the clock stands at 205, an age well over the 60 set here. A stamp taken
    // at the hand-back would have kept the sheet until 265.
    ASSERT_NE(frameNamed("run_01.png"), nullptr);
    mgr()->clearUnused(true);
    EXPECT_EQ(frameNamed("run_01.png"), nullptr);
}

TEST_F(Animate, TheCacheKeepsItsFirstEntryAndFreesOnlyWhatNobodyHolds) {
    AnimateInfo* first = cached("idle", 2);
    auto* second = new AnimateInfo("other.sheet");
    // A refused add leaves the reference with the caller, who has to release it; the entry already
    // cached under the name is not replaced.
    EXPECT_FALSE(cache()->add("idle", second));
    second->release();
    EXPECT_EQ(cache()->get("idle"), first);

    AnimateInfo* held = cached("held", 1);
    // The count is now 2, one for the cache and one for the imagined player. An info counts as
    // unused when the cache's reference is the last one.
    held->retain();  // a sprite playing it
    cache()->clearUnused(false);
    EXPECT_EQ(cache()->get("held"), held) << "held infos survive even without the delay";
    EXPECT_EQ(cache()->get("idle"), nullptr) << "without the delay at once";
    // Gives the extra reference back and stamps the info with the current clock, 100. From here
    // its age is measured from that moment.
    held->releaseStamped();

    // Never released by a sprite: stamped 0, freed once the clock reaches the delay.
    cached("fresh", 1);
    cache()->setDelayClearTime(60);
    gameClock = 59;
    cache()->clearUnused(true);
    EXPECT_NE(cache()->get("fresh"), nullptr);
    // The age of "fresh" is 60 - 0 = 60, so it goes. That of "held" is 60 - 100 = -40, so it stays
    // until the clock reads 160.
    gameClock = 60;
    cache()->clearUnused(true);
    EXPECT_EQ(cache()->get("fresh"), nullptr);
    EXPECT_NE(cache()->get("held"), nullptr) << "its delay runs from its release at 100";
    gameClock = 160;
    cache()->clearUnused(true);
    EXPECT_EQ(cache()->get("held"), nullptr);
    gameClock = 100;

    cached("gone", 1);
    cache()->remove("gone");
    // Removing a name that is no longer cached must do nothing.
    cache()->remove("gone");
    EXPECT_EQ(cache()->get("gone"), nullptr);
    cached("again", 1);
    // Destroying the cache drops its entries as well. The check for "no instance" has to come
    // before the next cache() call, which creates a new, empty one.
    AnimateInfoCache::destroyInstance();
    EXPECT_EQ(AnimateInfoCache::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(cache()->size(), 0u);
}

// ---- playing -------------------------------------------------------------------

TEST_F(Animate, ACachedAnimationStartsInsideTheCallAndBadArgumentsChangeNothing) {
    cached("idle", 4);
    AnimateSprite* s = sprite();
    // The animation is already cached, so there is no load to wait for: the start event is raised
    // before setAnimate returns. It carries -1 although frame 0 is already set as the picture.
    ASSERT_TRUE(s->setAnimate("frames.sheet", "idle", 2, 0.2f, true));
    EXPECT_EQ(events_, (std::vector<Event>{{0, -1}}));
    EXPECT_TRUE(s->isStart());
    EXPECT_EQ(s->getPendingLoad(), 0u);
    EXPECT_EQ(s->getTotalCount(), 4);
    EXPECT_TRUE(s->isFlipX());
    EXPECT_NE(s->getTexture(), nullptr) << "frame 0 shows at once";
    EXPECT_EQ(s->getTextureRect().origin.x, 0);

    // Loops and interval must both be above zero. The arguments have to be checked before the
    // running animation is stopped, or a refused call would still raise a stop event and lose the
    // current settings.
    for (auto bad : {std::make_pair(0, 0.2f), std::make_pair(-3, 0.2f), std::make_pair(2, 0.0f),
                     std::make_pair(2, -1.0f)}) {
        EXPECT_FALSE(s->setAnimate("other.sheet", "other", bad.first, bad.second, false));
    }
    EXPECT_EQ(events_.size(), 1u) << "no stop";
    EXPECT_TRUE(s->isStart());
    EXPECT_EQ(s->getAnimateName(), "idle");
    EXPECT_EQ(s->getLoops(), 2u);
    EXPECT_FLOAT_EQ(s->getFrameInterval(), 0.2f);
}

TEST_F(Animate, ASetAnimateFromTheStopEventWinsOverTheCallThatStopped) {
    cached("a", 2);
    cached("b", 3);
    cached("c", 4);
    AnimateSprite* s = sprite();
    ASSERT_TRUE(s->setAnimate("frames.sheet", "a", 1, 0.1f, false));
    events_.clear();
    bool nested = false;
    // This listener takes the place of the fixture's. If both were heard, the event list below
    // would hold each event twice.
    s->addEventListener([&](AnimateSprite* self, AnimateSprite::AnimateEventType e, int f) {
        events_.push_back({e, f});
        // The flag limits the nested call to the first stop, so that a stop raised on the way
        // cannot start the listener's work over and over.
        if (e == AnimateSprite::ANIMATE_STOP && !nested) {
            nested = true;
            EXPECT_TRUE(self->setAnimate("frames.sheet", "b", 5, 0.3f, false));
        }
    });
    // The call stops "a", and the listener starts "b" inside that stop. On its return this call
    // must notice the newer animation and leave it alone: no start for "c", no second stop, and
    // still a result of true.
    EXPECT_TRUE(s->setAnimate("frames.sheet", "c", 2, 0.2f, true));
    EXPECT_EQ(events_, (std::vector<Event>{{2, -1}, {0, -1}}));
    EXPECT_EQ(s->getAnimateName(), "b");
    EXPECT_EQ(s->getTotalCount(), 3);
    EXPECT_EQ(s->getLoops(), 5u);
    EXPECT_FLOAT_EQ(s->getFrameInterval(), 0.3f);
    EXPECT_FALSE(s->isFlipX());
}

TEST_F(Animate, FrameEventsOnlyWhenAskedNoneForSkippedFramesAndTheStopCarriesTheLastFrame) {
    cached("walk", 4);
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback);
        events_.clear();
        AnimateSprite* s = sprite();
        s->setIsUpdateCallback(callback);
        ASSERT_TRUE(s->setAnimate("frames.sheet", "walk", 1, 0.125f, false));
        // Intervals and ticks are powers of two, so the sums are exact in float, and the half step
        // at the beginning keeps each later tick in the middle of a frame, away from rounding at
        // its edge.
        frame(0.0625f);  // step 0.5
        frame(0.125f);   // 1.5
        frame(0.125f);   // 2.5
        frame(0.125f);   // 3.5
        frame(0.25f);    // 5.5: loop 1 of 1, stop
        std::vector<Event> expected = {{0, -1}};
        if (callback) expected.insert(expected.end(), {{1, 0}, {1, 1}, {1, 2}, {1, 3}});
        // The stop reports the last frame shown, 3, and not a frame worked out from step 5.5. This
        // holds with the update callback off as well.
        expected.push_back({2, 3});
        EXPECT_EQ(events_, expected);
        EXPECT_FALSE(s->isStart());
        s->removeFromParent();
    }
    // Skipped frames raise nothing.
    events_.clear();
    AnimateSprite* s = sprite();
    s->setIsUpdateCallback(true);
    ASSERT_TRUE(s->setAnimate("frames.sheet", "walk", 1, 0.125f, false));
    frame(0.0625f);
    frame(0.375f);  // step 3.5: frames 1 and 2 were never shown
    EXPECT_EQ(events_, (std::vector<Event>{{0, -1}, {1, 0}, {1, 3}}));
    EXPECT_EQ(s->getTextureRect().origin.x, 3);
}

TEST_F(Animate, ElapsedTimeDecidesTheFrameAndTheLoop) {
    cached("cycle", 4);
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause);
        events_.clear();
        AnimateSprite* s = sprite();
        ASSERT_TRUE(s->setAnimate("frames.sheet", "cycle", 2, 0.2f, false));
        s->setIsPauseLastFrame(pause);
        // Has to follow setAnimate, whose stop sets the elapsed time to zero.
        s->setElapsed(1.7f);
        // A tick of zero seconds makes the sprite evaluate the time just set without adding to it.
        // Eight steps over 4 frames are 2 full loops, which is the whole count.
        frame(0);  // n = (int)(1.7f / 0.2f) = 8: loop 2 of 2
        EXPECT_EQ(s->getCurrLoop(), 2);
        if (pause) {
            EXPECT_TRUE(s->isStart());
            EXPECT_EQ(s->getCurrFrame(), 3);
            EXPECT_EQ(s->getTextureRect().origin.x, 3);
            frame(1.0f);
            EXPECT_TRUE(s->isStart()) << "holds the last frame";
            EXPECT_EQ(s->getCurrFrame(), 3);
        } else {
            EXPECT_FALSE(s->isStart());
            // The jump went past the end before a tick had shown any frame, so the stop carries
            // -1.
            EXPECT_EQ(events_.back(), (Event{2, -1}));
        }
        s->removeFromParent();
    }
}

TEST_F(Animate, ANegativeElapsedHidesTheSpriteUntilItPassesZero) {
    cached("blink", 2);
    AnimateSprite* s = sprite();
    ASSERT_TRUE(s->setAnimate("frames.sheet", "blink", 100, 0.1f, false));
    frame(0.05f);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getCurrFrame(), 0);
    // The picture goes inside this call and not at the next tick. The time then runs -0.25, 0,
    // 0.0625; these values are exact in binary, so the middle tick really lands on zero.
    s->setElapsed(-0.5f);
    EXPECT_EQ(s->getTexture(), nullptr);
    frame(0.25f);
    EXPECT_EQ(s->getTexture(), nullptr);
    frame(0.25f);  // exactly 0: still the delay
    EXPECT_EQ(s->getTexture(), nullptr);
    // Step 0.0625 / 0.1 is frame 0, the same frame as before the delay. The sprite has to forget
    // the shown frame when it hides, or it would see no change and stay without a picture.
    frame(0.0625f);
    ASSERT_NE(s->getTexture(), nullptr) << "frame 0 again, though it was the frame shown before";
    EXPECT_EQ(s->getCurrFrame(), 0);

    // Set before the animation: the first frame waits too.
    AnimateSprite* late = sprite();
    late->setElapsed(-0.2f);
    ASSERT_TRUE(late->setAnimate("frames.sheet", "blink", 1, 0.1f, false));
    EXPECT_EQ(late->getElapsed(), 0.0f) << "setAnimate's stop zeroes it";
    late->setElapsed(-0.25f);
    EXPECT_EQ(late->getTexture(), nullptr);
    frame(0.125f);
    EXPECT_EQ(late->getTexture(), nullptr);
    // -0.25 + 0.125 + 0.1875 = 0.0625, the first moment above zero.
    frame(0.1875f);
    EXPECT_NE(late->getTexture(), nullptr);
}

TEST_F(Animate, AfterAStopThePictureAndTheInfoGoThenTheUpdateUnschedules) {
    AnimateInfo* info = cached("fade", 3);
    AnimateSprite* s = sprite();
    ASSERT_TRUE(s->setAnimate("frames.sheet", "fade", 10, 0.1f, false));
    // 0.15 / 0.1 is step 1, so the stop below carries frame 1.
    frame(0.15f);
    // A stop clears time, interval and frame count at once but leaves the picture and the info for
    // 0.1 s of idle ticks, so an animation set right after it replaces the picture without an
    // empty moment.
    s->setStop();
    EXPECT_EQ(s->getElapsed(), 0.0f);
    EXPECT_EQ(s->getFrameInterval(), 0.0f);
    EXPECT_EQ(s->getTotalCount(), 0);
    EXPECT_EQ(events_.back(), (Event{2, 1}));
    frame(0.05f);
    EXPECT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getAnimateInfo(), info);
    frame(0.05f);  // 0.1 s idle
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getAnimateInfo(), nullptr);
    EXPECT_EQ(info->getReferenceCount(), 1u);
    EXPECT_TRUE(s->isUpdateScheduled());
    for (int i = 0; i < 20; ++i) frame(0.125f);  // 2.6 s idle
    EXPECT_TRUE(s->isUpdateScheduled());
    // The update lasts through 2.6 s of idling and is gone by 3.1 s. The scheduler is asked as
    // well as the sprite, since the two could disagree.
    for (int i = 0; i < 4; ++i) frame(0.125f);  // 3.1 s
    EXPECT_FALSE(s->isUpdateScheduled());
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduledUpdate(s));

    // Starting again alone: the start event, but no frames to show.
    events_.clear();
    // Schedules nothing to show: the info and the frame count went with the stop, so the half
    // second of ticks below must pass without a frame, without an event and without a division by
    // the zero interval.
    s->setStart();
    EXPECT_EQ(events_, (std::vector<Event>{{0, -1}}));
    for (int i = 0; i < 5; ++i) frame(0.1f);
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getCurrFrame(), -1);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Animate, LoopCountsAboveTheIntRangeMeanMoreLoops) {
    cached("spin", 2);
    struct Case {
        unsigned int loops;
        float stopsAfter;  // seconds of play: loops x 2 frames x 0.1 s; 0 = never within the run
    };
    const Case cases[] = {{1, 0.2f}, {3, 0.6f}, {2147483647u, 0}, {4294967295u, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        AnimateSprite* s = sprite();
        ASSERT_TRUE(s->setAnimate("frames.sheet", "spin", 1, 0.1f, false));
        // The full unsigned range goes in here. 4294967295 read as a signed int would be -1, and a
        // signed comparison would end the animation at its first loop.
        s->setLoops(c.loops);
        EXPECT_EQ(s->getLoops(), c.loops);
        if (c.stopsAfter > 0) {
            // Half a frame before the end, then half a frame past it: with 3 loops the time is
            // 0.55 s, still playing, and then 0.65 s, stopped.
            s->setElapsed(c.stopsAfter - 0.05f);
            frame(0);
            EXPECT_TRUE(s->isStart());
            frame(0.1f);
            EXPECT_FALSE(s->isStart());
        } else {
            s->setElapsed(1e6f);  // five million loops
            frame(0);
            EXPECT_TRUE(s->isStart());
            // 1e30 / 0.1 is far outside int, and converting such a float is undefined in C++, so
            // the step has to be limited first. INT_MAX steps over 2 frames are 1073741823 loops,
            // below both of the large loop counts.
            s->setElapsed(1e30f);  // beyond the int range of frame steps: held there, no overflow
            frame(0);
            EXPECT_TRUE(s->isStart()) << "INT_MAX steps make INT_MAX / 2 loops";
            EXPECT_EQ(s->getCurrLoop(), INT_MAX / 2);
        }
        s->removeFromParent();
    }
}

TEST_F(Animate, ClickAreaAndHeightFollowTheFrameTheOffsetAndTheScale) {
    AnimateSprite* s = sprite();
    EXPECT_FALSE(s->isClick(0, 0)) << "no texture";
    EXPECT_EQ(s->getHeight(), 0);
    // Called for its side effect: it creates texture_, which the frame below needs.
    cached("big", 1);
    // An 8 x 8 frame centred with no offset, scaled by -2 x 3.
    auto* info = new AnimateInfo("frames.sheet");
    // The last arguments are the offset (1, 2) and the size 8 x 6, which put the unscaled picture
    // at x -3 to 5 and y -1 to 5 around the sprite's origin.
    info->addFrame(SpriteFrame::createWithTexture(texture_, Rect(0, 0, 8, 6), false, Vec2(1, 2), Size(8, 6)));
    cache()->add("offset", info);
    ASSERT_TRUE(s->setAnimate("frames.sheet", "offset", 1, 0.1f, false));
    // The click area takes the size of the scale and not its sign. With the mirroring applied, x
    // would run from -10 to 6 and the probe at 10 would miss.
    s->setScaleX(-2);
    s->setScaleY(3);
    // x from (1 - 4) * 2 = -6 to 10, y from (2 - 3) * 3 = -3 to 15.
    struct Probe {
        float x, y;
        bool in;
    };
    // The first two probes lie exactly on corners, so the edges belong to the area; the next two
    // are 0.1 outside it.
    for (const Probe& p : {Probe{-6, -3, true}, Probe{10, 15, true}, Probe{-6.1f, 0, false}, Probe{0, 15.1f, false},
                           Probe{2, 6, true}}) {
        EXPECT_EQ(s->isClick(p.x, p.y), p.in) << p.x << "," << p.y;
    }
    EXPECT_EQ(s->getHeight(), 15);  // (6 / 2 + 2) * 3
}

// ---- crop window, in the record -------------------------------------------------------

class AnimateRecord : public Animate {
protected:
    void SetUp() override {
        Animate::SetUp();
        view_ = testsupport::openView("animate", Rect(0, 0, 960, 640));
    }
    void TearDown() override {
        // The view closes before the base fixture takes down the nodes it drew, the reverse of
        // SetUp.
        testsupport::closeView(view_);
        Animate::TearDown();
    }
    // The quads of this frame's quad commands.
    std::vector<V3F_C4B_T2F_Quad> quads() {
        std::vector<V3F_C4B_T2F_Quad> out;
        for (const GLRecord& e : testsupport::drawFrame(view_, root_))
            if (e.type == GLRecord::Type::Command && e.kind == "quad") out.insert(out.end(), e.quads.begin(), e.quads.end());
        return out;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it covers the whole
    // life of the view.
    testsupport::ScopedHeadless headless_;
    GLView* view_ = nullptr;
};

TEST_F(AnimateRecord, TheViewRectCropsEachFrameAroundItsCentreWhenTheFrameChanges) {
    // A 32 x 16 texture; frames of 16 x 8 at (0, 0) and (16, 8).
    std::string bytes = png(32, 16);
    auto* image = new Image();
    image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(image, "crop.png");
    image->release();
    auto* info = new AnimateInfo("crop.sheet");
    info->addFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 8), false, Vec2::ZERO, Size(16, 8)));
    info->addFrame(SpriteFrame::createWithTexture(tex, Rect(16, 8, 16, 8), false, Vec2::ZERO, Size(16, 8)));
    cache()->add("crop", info);

    AnimateSprite* s = sprite();
    // With the anchor at the corner, vertex coordinates equal positions inside the sprite and can
    // be read off directly.
    s->setAnchorPoint(Vec2::ZERO);
    ASSERT_TRUE(s->setAnimate("crop.sheet", "crop", 10, 0.1f, false));
    auto q = quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].tr.vertices.x, 16) << "the whole frame before the window";

    // From 2 left of the centre and 3 above it, 20 wide (clipped at the right
    // edge) and 4 high: the cut is x 6..16, y 1..5 of the frame.
    s->setViewRect(Rect(-2, -3, 20, 4));
    EXPECT_EQ(quads()[0].tr.vertices.x, 16) << "applied when the frame changes";
    frame(0.05f);  // frame 0 shown for the first time since the start
    struct Expect {
        float u0, v0, u1, v1;  // texture corners of the cut
        float x0, y0, x1, y1;  // its place: size 10 x 4, its centre moved by (3, -(3 - 4)) = (3, 1)
    };
    auto check = [&](const Expect& e) {
        auto got = quads();
        ASSERT_EQ(got.size(), 1u);
        const V3F_C4B_T2F_Quad& g = got[0];
        // Texture v grows downwards and vertex y upwards, so the top left corner takes the smaller
        // v while the bottom left takes the smaller y. Coordinates are divided by the texture
        // size, 32 x 16.
        EXPECT_FLOAT_EQ(g.tl.texCoords.u, e.u0 / 32);
        EXPECT_FLOAT_EQ(g.tl.texCoords.v, e.v0 / 16);
        EXPECT_FLOAT_EQ(g.br.texCoords.u, e.u1 / 32);
        EXPECT_FLOAT_EQ(g.br.texCoords.v, e.v1 / 16);
        EXPECT_FLOAT_EQ(g.bl.vertices.x, e.x0);
        EXPECT_FLOAT_EQ(g.bl.vertices.y, e.y0);
        EXPECT_FLOAT_EQ(g.tr.vertices.x, e.x1);
        EXPECT_FLOAT_EQ(g.tr.vertices.y, e.y1);
    };
    // Content size 10 x 4; the offset (3, 1) places it at (3, 1).
    check({6, 1, 16, 5, 3, 1, 13, 5});
    EXPECT_TRUE(sameRect(s->getTextureRect(), Rect(6, 1, 10, 4)));
    // The elapsed time is about 0.15 s, step 1. The window is relative to each frame, so the cut
    // starts at 16 + 6 = 22 and 8 + 1 = 9.
    frame(0.1f);  // frame 1: the same cut of the other frame
    check({22, 9, 32, 13, 3, 1, 13, 5});

    // Entirely outside the frame: nothing left to show.
    s->setViewRect(Rect(40, 40, 5, 5));
    frame(0.1f);
    EXPECT_EQ(s->getTextureRect().size, Size(0, 0));
    s->cancelUseViewRect();
    // Leaving the window, like setting it, takes effect with the next frame change: step 3 is
    // frame 1, shown whole.
    frame(0.1f);
    EXPECT_TRUE(sameRect(s->getTextureRect(), Rect(16, 8, 16, 8)));
}

TEST_F(AnimateRecord, ARotatedFrameIsCutInItsPictureAndTurnedIntoTheTexture) {
    std::string bytes = png(32, 16);
    auto* image = new Image();
    image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    Texture2D* tex = Director::getInstance()->getTextureCache()->addImage(image, "turned.png");
    image->release();
    // A 16 x 8 picture stored a quarter turn clockwise: 8 x 16 texels at (0, 0).
    auto* info = new AnimateInfo("turned.sheet");
    // The rect gives the upright size 16 x 8 together with the rotated flag; the texels it covers
    // are 8 wide and 16 high.
    info->addFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 8), true, Vec2::ZERO, Size(16, 8)));
    cache()->add("turned", info);
    AnimateSprite* s = sprite();
    s->setAnchorPoint(Vec2::ZERO);
    s->setViewRect(Rect(-2, -3, 20, 4));
    ASSERT_TRUE(s->setAnimate("turned.sheet", "turned", 10, 0.1f, false));
    frame(0.05f);
    // The picture's cut x 6..16, y 1..5 (from the top) is texels x 3..7
    // (its upward extent 3..7) and y 6..16 (its extent to the right).
    auto q = quads();
    ASSERT_EQ(q.size(), 1u);
    // Turned clockwise, the picture's upward direction runs along texture x and its rightward
    // direction along texture y. The bottom left corner is therefore (3, 6) and the top right (7,
    // 16), while the vertices keep the upright 10 x 4.
    EXPECT_FLOAT_EQ(q[0].bl.texCoords.u, 3.0f / 32);
    EXPECT_FLOAT_EQ(q[0].bl.texCoords.v, 6.0f / 16);
    EXPECT_FLOAT_EQ(q[0].tr.texCoords.u, 7.0f / 32);
    EXPECT_FLOAT_EQ(q[0].tr.texCoords.v, 16.0f / 16);
    EXPECT_FLOAT_EQ(q[0].tr.vertices.x - q[0].bl.vertices.x, 10);
    EXPECT_FLOAT_EQ(q[0].tr.vertices.y - q[0].bl.vertices.y, 4);
    EXPECT_FLOAT_EQ(q[0].bl.vertices.x, 3);
    EXPECT_FLOAT_EQ(q[0].bl.vertices.y, 1);
}

// ---- listeners and loads that outlive sprites ------------------------------------------

TEST_F(Animate, AListenerMayRemoveItsOwnSpriteDuringAFrameOrAStopEvent) {
    cached("die", 3);
    for (int when : {AnimateSprite::ANIMATE_UPDATE, AnimateSprite::ANIMATE_STOP, AnimateSprite::ANIMATE_START}) {
        SCOPED_TRACE(when);
        int heard = 0;
        AnimateSprite* s = AnimateSprite::create();
        root_->addChild(s);
        // Without this no ANIMATE_UPDATE would reach the listener and the first case would remove
        // nothing during a frame.
        s->setIsUpdateCallback(true);
        s->addEventListener([&, when](AnimateSprite* self, AnimateSprite::AnimateEventType e, int) {
            ++heard;
            // The sprite's own setAnimate or update is still running here, so it has to stay valid
            // until the event has been delivered and must not go on playing afterwards.
            if (e == when) self->removeFromParent();  // the last reference the test's tree held
        });
        ASSERT_TRUE(s->setAnimate("frames.sheet", "die", 1, 0.1f, false));
        // `s` may already be freed at this point, so the rest works through the root and the
        // cache. Six ticks outlast the 3 frames and bring on the stop event.
        for (int i = 0; i < 6; ++i) frame(0.1f);
        EXPECT_EQ(root_->getChildrenCount(), 0);
        EXPECT_GE(heard, 1);
    }
    // The cache's own reference is the one left; a sprite that went without releasing the info
    // would show here as a higher count.
    EXPECT_EQ(cache()->get("die")->getReferenceCount(), 1u) << "the removed sprites let go of the info";
}

TEST_F(Animate, ASpriteThatGoesWhileItsSheetLoadsIsNeverCalled) {
    asset("late.sheet", sheet(png(8, 8), numbered("late", {1, 2})));
    AnimateSprite* gone = AnimateSprite::create();
    gone->retain();
    ASSERT_TRUE(gone->setAnimate("late.sheet", "late", 1, 0.1f, false));
    // Two references have to go: this one from retain, and the one from create, which the
    // autorelease pool drops on the next line.
    gone->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // freed, its load aborted
    EXPECT_EQ(mgr()->getWaitingCount("late.sheet"), 0u);

    // The first sprite's start event frees the second, whose completion is
    // already on its way in the same round.
    AnimateSprite* first = AnimateSprite::create();
    AnimateSprite* second = AnimateSprite::create();
    root_->addChild(first);
    second->retain();
    // After this the retain above is the sole reference to the second sprite, so the release in
    // the listener frees it on the spot. The first one lives on in the root.
    PoolManager::getInstance()->getCurrentPool()->clear();
    bool secondFreed = false;
    first->addEventListener([&](AnimateSprite*, AnimateSprite::AnimateEventType e, int) {
        // The flag keeps a second start event from releasing the sprite twice.
        if (e == AnimateSprite::ANIMATE_START && !secondFreed) {
            secondFreed = true;
            second->release();
        }
    });
    second->addEventListener([&](AnimateSprite*, AnimateSprite::AnimateEventType, int) { ADD_FAILURE() << "called"; });
    // The order matters: completions of one sheet are delivered in the order of the requests, so
    // the first sprite's start runs while the second's completion is still waiting.
    ASSERT_TRUE(first->setAnimate("late.sheet", "late", 1, 0.1f, false));
    ASSERT_TRUE(second->setAnimate("late.sheet", "late", 1, 0.1f, false));
    loadAll();
    EXPECT_TRUE(secondFreed);
    EXPECT_TRUE(first->isStart());
    // Just the first sprite's load is counted in the info; the use taken for the second must not
    // stay behind in the sheet's count.
    EXPECT_EQ(cache()->get("late")->getLoadCount(), 1);
    EXPECT_EQ(mgr()->getPlistInfo("late.sheet")->useCount, 1) << "the freed sprite's use is handed back";
}

// A script may destroy the resource manager while a sprite's sheet loads.
// That manager drops the load unheard, and its handle means nothing to the
// next manager, whose handles count from one again: the sprite's stop or end
// must not withdraw another sprite's load there.
TEST_F(Animate, ALoadOfAManagerDestroyedSinceIsNotAbortedOnTheNextOne) {
    asset("late.sheet", sheet(png(8, 8), numbered("late", {1, 2})));
    AnimateSprite* stale = sprite();
    ASSERT_TRUE(stale->setAnimate("late.sheet", "late", 1, 0.1f, false));
    // The stale sprite still holds its handle from this manager. The first request on the new
    // manager gets the same number, so the number alone cannot tell whose load it is.
    ResourceMgr::destroyInstance();
    AnimateSprite* later = sprite();
    ASSERT_TRUE(later->setAnimate("late.sheet", "late", 1, 0.1f, false));
    ASSERT_EQ(mgr()->getWaitingCount("late.sheet"), 1u);
    stale->setStop();
    // The sprite forgets its old handle although it withdraws nothing.
    EXPECT_EQ(stale->getPendingLoad(), 0u);
    EXPECT_EQ(mgr()->getWaitingCount("late.sheet"), 1u) << "the later sprite's load stays";
    AnimateSprite* ending = sprite();
    ASSERT_TRUE(ending->setAnimate("late.sheet", "late", 1, 0.1f, false));
    ResourceMgr::destroyInstance();
    // The destroyed manager dropped this sprite's load as well, so it asks again. Its new handle
    // can again equal one held by `ending`.
    ASSERT_TRUE(later->setAnimate("late.sheet", "late", 1, 0.1f, false));
    ending->removeFromParent();  // freed: its end aborts nothing on this manager
    EXPECT_EQ(mgr()->getWaitingCount("late.sheet"), 1u);
    loadAll();
    EXPECT_TRUE(later->isStart());
    EXPECT_FALSE(stale->isStart());
}

// ---- particles in render-group space --------------------------------------------------

class DerivedGroup : public RenderGroup {
public:
    DerivedGroup() : RenderGroup(40) {}
};

class GroupParticles : public AnimateRecord {
protected:
    // Writes the particle list together with its texture and returns the list's path. The
    // particles do not move and live for 1 s; with at most 8 of them the system emits 8 a second,
    // one for each 0.125 s.
    std::string list() {
        std::string path = assets_ + "spark.plist";
        resfix::writeFile(assets_ + "spark.png", png(4, 4));
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
            "<key>maxParticles</key><integer>8</integer><key>particleLifespan</key><real>1</real>"
            "<key>duration</key><real>-1</real><key>emitterType</key><integer>0</integer>"
            "<key>speed</key><real>0</real><key>startParticleSize</key><real>2</real>"
            "<key>finishParticleSize</key><real>-1</real><key>startColorAlpha</key><real>1</real>"
            "<key>finishColorAlpha</key><real>1</real><key>positionType</key><integer>0</integer>"
            "<key>textureFileName</key><string>spark.png</string>\n</dict></plist>\n";
        resfix::writeFile(path, text);
        return path;
    }
};

TEST_F(GroupParticles, TheWorldTransformStopsBelowTheExactRenderGroup) {
    const std::string path = list();
    const Mat4 expectedLocal = Mat4::createTranslation(10, 10, 0);
    struct Case {
        const char* name;
        bool common;
        int group;  // 0 plain node, 1 RenderGroup, 2 a class derived from it
        bool localOnly;
    };
    const Case cases[] = {
        {"common in a group", true, 1, true},
        {"common in a derived group", true, 2, false},
        {"common under a plain node", true, 0, false},
        {"plain system in a group", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every level gets a transform of its own, so leaving one out changes the result. The full
        // path puts the system at x 5 - 100 + 2 * 10 = -75 and y 7 - 50 + 2 * 10 = -23, with scale
        // 2; the shortened one at (10, 10) with scale 1.
        Node* outer = Node::create();
        outer->setPosition(5, 7);
        Node* group = c.group == 1 ? RenderGroup::create(40) : c.group == 2 ? new DerivedGroup() : Node::create();
        // Made with `new`, unlike the other two, so it needs autorelease to end up with the
        // parent's reference alone.
        if (c.group == 2) group->autorelease();
        group->setPosition(-100, -50);
        group->setScale(2);
        outer->addChild(group);
        root_->addChild(outer);
        ParticleSystemQuad* ps = c.common ? ParticleSystemCommon::create(path) : ParticleSystemQuad::create(path);
        ASSERT_NE(ps, nullptr);
        ps->setPosition(10, 10);
        group->addChild(ps);
        // The root is left out because it has no transform of its own.
        Mat4 full = outer->getNodeToParentTransform() * group->getNodeToParentTransform() *
                    ps->getNodeToParentTransform();
        const Mat4 got = ps->getNodeToWorldTransform();
        const Mat4& want = c.localOnly ? expectedLocal : full;
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << i;
        if (c.localOnly) {
            EXPECT_EQ(ps->convertToWorldSpace(Vec2::ZERO), Vec2(10, 10));
        }
        root_->removeAllChildren();
    }
}

TEST_F(GroupParticles, FreeParticlesOfTheTwoSystemsPartWhenTheViewScrolls) {
    const std::string path = list();
    RenderGroup* group = RenderGroup::create(40);
    root_->addChild(group);
    ParticleSystemQuad* plain = ParticleSystemQuad::create(path);
    ParticleSystemCommon* common = ParticleSystemCommon::create(path);
    // The cast gives both list elements one type, without which the range cannot be deduced.
    for (ParticleSystemQuad* ps : {plain, static_cast<ParticleSystemQuad*>(common)}) {
        // Free particles keep the place in the world where they were emitted, so what the system
        // takes for its world decides whether they follow the group.
        ps->setPositionType(ParticleSystem::PositionType::FREE);
        ps->setPosition(20, 20);
        group->addChild(ps);
    }
    frame(0.125f);  // one particle each
    // No further particles, so each system has one quad to compare before and after the scroll.
    plain->stopSystem();
    common->stopSystem();
    auto centres = [&] {
        std::vector<Vec2> out;
        for (const auto& q : quads()) out.push_back(Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2,
                                                          (q.bl.vertices.y + q.tr.vertices.y) / 2));
        return out;
    };
    auto before = centres();
    ASSERT_EQ(before.size(), 2u);
    // The plain system was added first and is drawn first: index 0 is the plain one, index 1 the
    // common one. At this point the group has not moved and both agree.
    EXPECT_EQ(before[0], before[1]);
    // The plain system sees the group's move in its world transform and holds its particle in
    // place against it. For the other the world ends at the group, so the move is not noticed and
    // carries the particle 30 to the left.
    group->setPosition(-30, 0);  // the view scrolled 30 to the right
    auto after = centres();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0].x, before[0].x, 1e-3) << "the plain system's particles stay in the window";
    EXPECT_NEAR(after[1].x, before[1].x - 30, 1e-3) << "the group's particles scroll with the world";
}

// The system that ends its world at the group draws, scrolled and scaled
// with the group, what the plain update and node-space drawing draw.
TEST_F(GroupParticles, InAScrolledGroupTheFastPathsDrawWhatThePlainPathDraws) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                       "<key>maxParticles</key><integer>30</integer><key>particleLifespan</key><real>1</real>"
                       "<key>particleLifespanVariance</key><real>0.4</real><key>emitterType</key><integer>0</integer>"
                       "<key>speed</key><real>50</real><key>angleVariance</key><real>180</real>"
                       "<key>gravityy</key><real>-40</real><key>startParticleSize</key><real>6</real>"
                       "<key>finishParticleSize</key><real>1</real><key>startColorAlpha</key><real>1</real>"
                       "<key>startColorRed</key><real>1</real><key>finishColorGreen</key><real>0.5</real>"
                       "<key>positionType</key><integer>0</integer>"
                       "<key>textureFileName</key><string>spark.png</string>\n</dict></plist>\n";
    list();  // the texture
    resfix::writeFile(assets_ + "moving.plist", text);
    ParticleSystemCommon* fast = ParticleSystemCommon::create(assets_ + "moving.plist");
    auto* plain = new testsupport::PlainParticles<ParticleSystemCommon>();
    ASSERT_TRUE(plain->initWithFile(assets_ + "moving.plist"));
    plain->autorelease();
    ASSERT_NE(fast, nullptr);
    RenderGroup* groups[2] = {RenderGroup::create(40), RenderGroup::create(40)};
    ParticleSystemQuad* systems[2] = {fast, plain};
    for (int k = 0; k < 2; ++k) {
        // Angle and life vary at random, so both systems need the same random start to emit the
        // same particles; any difference in the records then comes from the drawing path.
        systems[k]->setRandomStart(5);
        systems[k]->setPosition(200, 150);
        groups[k]->setScale(1.5f);
        groups[k]->addChild(systems[k]);
        root_->addChild(groups[k]);
    }
    // Draws one group by itself, so each record holds the output of a single system.
    auto recordOf = [&](int k) { return testsupport::drawFrame(view_, groups[k]); };
    for (int step = 0; step < 24; ++step) {
        for (int k = 0; k < 2; ++k) {
            // The group and the system both move at each step, so particles are emitted at
            // changing places while the view scrolls.
            groups[k]->setPosition(-13.0f * step, -4.0f * step);  // the view scrolls
            systems[k]->setPosition(200.0f + 5 * step, 150);
        }
        // One update ticks both systems by the same time. The 24 steps make 2 s, longer than the
        // longest life of 1.4 s, so particles also die and get replaced during the comparison.
        Director::getInstance()->getScheduler()->update(1.0f / 12);
        const std::vector<GLRecord> drawn = recordOf(0);
        const std::vector<GLRecord> plainlyDrawn = recordOf(1);
        // An empty string means the records match; otherwise the text tells the difference.
        EXPECT_EQ(testsupport::recordsMatch(drawn, plainlyDrawn), "") << "after step " << step;
        if (step == 23) {
            // Two empty records would match as well, so the run has to end with a good number of
            // live particles.
            EXPECT_GT(fast->getParticleCount(), 15);
        }
    }
}

TEST_F(GroupParticles, ABadListGivesNoSystem) {
    LogCapture log;
    // The file exists but is not a property list, while the second path has no file. Both must
    // give null and not a system that was set up halfway.
    resfix::writeFile(assets_ + "bad.plist", "not a list");
    EXPECT_EQ(ParticleSystemCommon::create(assets_ + "bad.plist"), nullptr);
    EXPECT_EQ(ParticleSystemCommon::create(assets_ + "missing.plist"), nullptr);
}

}  // namespace
