// The resource manager's loading half: shared loads, the per-frame budget,
// idle unscheduling, sheet use counts and clearing, and teardown.
#include "resource_mgr_support.h"

#include <functional>
#include <set>

#include "renderer/CCTexture2D.h"
#include "support/LogCapture.h"

using namespace cocos2d;
using resfix::Frame;
using resfix::Heard;
using resfix::png;
using resfix::sheet;
using testsupport::LogCapture;

namespace {

class ResourceMgrLoads : public resfix::ResourceMgrTest {};

// Textures carry the tags 0 to 99 and sheets 100 to 199. All the requests are made before the
// first frame, so the loads overlap.
TEST_F(ResourceMgrLoads, TwoHundredLoadsEachCallOnceOnTheMainThread) {
    for (int i = 0; i < 100; ++i) {
        asset("t/" + std::to_string(i) + ".png", png(2, 2));
        asset("s/" + std::to_string(i) + ".sheet", sheet(png(2, 2), {{"f" + std::to_string(i)}}));
    }
    std::vector<Heard> heard;
    for (int i = 0; i < 100; ++i) {
        mgr()->asyncLoadTexture("t/" + std::to_string(i) + ".png", record(heard, i));
        mgr()->asyncLoadPlist("s/" + std::to_string(i) + ".sheet", record(heard, 100 + i));
    }
    EXPECT_TRUE(mgr()->isScheduled());
    ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; }));
    ASSERT_EQ(heard.size(), 200u);
    // A count of 200 could hide one callback called twice and another never; 200 different tags as
    // well rule that out.
    std::set<int> tags;
    for (const Heard& h : heard) {
        tags.insert(h.tag);
        EXPECT_TRUE(h.ok) << h.path;
        EXPECT_NE(h.texture, nullptr) << h.path;
        EXPECT_TRUE(h.onMainThread);
        // The callback gets the very texture that is cached under its path, not a copy.
        EXPECT_EQ(mgr()->getCachedTexture(h.path), h.texture);
    }
    EXPECT_EQ(tags.size(), 200u) << "each callback exactly once";
    SpriteFrame* f = frameNamed("f42");
    ASSERT_NE(f, nullptr) << "the sheet's frames are registered";
    EXPECT_EQ(f->getTexture(), mgr()->getCachedTexture("s/42.sheet"));
    // One caller asked for this sheet, so it has one use.
    EXPECT_EQ(mgr()->getPlistInfo("s/7.sheet")->useCount, 1);
}

TEST_F(ResourceMgrLoads, CallersOfOnePathShareOneLoadAndAnAbortRemovesOnlyThatCaller) {
    asset("a.sheet", sheet(png(4, 4), {{"a1"}, {"a2"}}));
    std::vector<Heard> heard;
    unsigned first = mgr()->asyncLoadPlist("a.sheet", record(heard, 1));
    unsigned second = mgr()->asyncLoadPlist("a.sheet", record(heard, 2));
    unsigned third = mgr()->asyncLoadTexture("a.sheet", record(heard, 3));  // joins the sheet load
    // Handles are numbered in one sequence for sheet and texture requests alike.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    mgr()->abortAsyncLoad("a.sheet", 999);     // unknown handle
    mgr()->abortAsyncLoad("other.png", first);  // unknown path
    // An abort needs both the path and the handle to match, so neither call above removed a
    // caller.
    EXPECT_EQ(mgr()->getWaitingCount("a.sheet"), 3u);
    mgr()->abortAsyncLoad("a.sheet", first);
    EXPECT_EQ(mgr()->getWaitingCount("a.sheet"), 2u);
    ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; }));
    EXPECT_EQ(mgr()->getFileReads(), 1) << "one read for every caller";
    ASSERT_EQ(heard.size(), 2u);
    // The remaining callers are served in the order of their requests.
    EXPECT_EQ(heard[0].tag, 2);
    EXPECT_EQ(heard[1].tag, 3);
    EXPECT_TRUE(heard[0].ok && heard[1].ok);
    EXPECT_EQ(heard[0].texture, heard[1].texture);
    // Tag 3 asked for a texture but joined a sheet load, and it holds a use like tag 2. The
    // aborted caller holds none.
    EXPECT_EQ(mgr()->getPlistInfo("a.sheet")->useCount, 2) << "each completed caller holds one use";
}

TEST_F(ResourceMgrLoads, MissingFileFailsQuietlyAndACachedTextureNeedsNoLoader) {
    LogCapture log;
    std::vector<Heard> heard;
    auto* image = new Image();
    std::string bytes = png(2, 2);
    ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<ssize_t>(bytes.size())));
    asset("cached.png", bytes);
    // The cache keeps the texture under the name that is requested below, so the image can be
    // released right after.
    Texture2D* cached = Director::getInstance()->getTextureCache()->addImage(image, "cached.png");
    image->release();

    mgr()->asyncLoadTexture("cached.png", record(heard, 1));
    EXPECT_FALSE(mgr()->hasLoaderThreads()) << "a cached texture is answered without the disk";
    // Even a cached texture is not handed over inside the request. The answer waits in the result
    // queue for the next frame, so a caller can rely on its callback running later.
    EXPECT_EQ(mgr()->getResultQueueSize(), 1u);
    frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].ok);
    EXPECT_EQ(heard[0].texture, cached);

    mgr()->asyncLoadTexture("nowhere/missing.png", record(heard, 2));
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].path, "nowhere/missing.png");
    EXPECT_FALSE(heard[1].ok);
    EXPECT_EQ(heard[1].texture, nullptr);
    // A file that is not found does not count as a read.
    EXPECT_EQ(mgr()->getFileReads(), 0);
    // The manager itself logs nothing about a missing file; the caller learns of it through ok.
    EXPECT_EQ(log.text().find("ResourceMgr::"), std::string::npos) << log.text();
}

// ---- the per-frame budget -------------------------------------------------

struct BudgetCase {
    const char* label;
    int count;
    int side;     // square pictures of this side; 0: textures already cached
    bool abortFirst;
    std::vector<int> perFrame;  // completions per frame, once every result is back
};
// GoogleTest finds this through the namespace of the type and prints the label; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.label; }

class ResourceMgrBudget : public resfix::ResourceMgrTest, public ::testing::WithParamInterface<BudgetCase> {};

// Lets every result come back before the first frame, so the budget alone decides how many
// complete in each frame and the speed of the loader threads has no part in it. A 512 by 512
// picture with one caller costs 256 + 9 + 1 = 266, which is above 265, so it ends its frame alone.
TEST_P(ResourceMgrBudget, CompletionsPerFrame) {
    const BudgetCase& c = GetParam();
    std::vector<Heard> heard;
    std::string bytes = png(c.side > 0 ? c.side : 2, c.side > 0 ? c.side : 2);
    for (int i = 0; i < c.count; ++i) {
        std::string name = "b" + std::to_string(i) + ".png";
        asset(name, bytes);
        // With the texture already cached, only the callers cost anything: 9 + 1 = 10. Ten of them
        // come to 100, far below 265, so it is the limit of ten completions that leaves the
        // eleventh for the next frame.
        if (c.side == 0) {
            auto* image = new Image();
            ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 static_cast<ssize_t>(bytes.size())));
            Director::getInstance()->getTextureCache()->addImage(image, name);
            image->release();
        }
    }
    // One at a time, so the results queue up in request order.
    for (int i = 0; i < c.count; ++i) {
        unsigned handle = mgr()->asyncLoadTexture("b" + std::to_string(i) + ".png", record(heard, i));
        // The load still comes back, but without callers it costs only its texture: 256 for a side
        // of 512. That is not above 265, so the next picture completes in the same frame and takes
        // the sum to 522.
        if (i == 0 && c.abortFirst) mgr()->abortAsyncLoad("b0.png", handle);
        // No frame runs in this loop, so the results pile up until all of them are there.
        waitResults(static_cast<size_t>(i + 1));
    }
    std::vector<int> perFrame;
    int before = mgr()->getPendingCount();
    // The bound of 50 frames ends the loop if loads never complete; the comparison below then
    // fails instead of the test hanging.
    while (mgr()->getPendingCount() > 0 && perFrame.size() < 50) {
        frame();
        // The drop in the pending count is the number of completions in this frame. For pictures
        // of side 256, at 64 + 10 = 74 each, three make 222 and the fourth takes the sum to 296,
        // so the drop is 4.
        perFrame.push_back(before - mgr()->getPendingCount());
        before = mgr()->getPendingCount();
    }
    EXPECT_EQ(perFrame, c.perFrame);
}

// Cost: max(1, w * h / 1024) for a texture made from a picture, 9 for having
// callers and 1 per callback; a frame stops after the completion that takes
// the sum above 265, and after 10 completions.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceMgrBudget,
    ::testing::Values(BudgetCase{"elevenCachedTake10Then1", 11, 0, false, {10, 1}},
                      BudgetCase{"four256InOneFrame", 6, 256, false, {4, 2}},
                      BudgetCase{"one512Alone", 2, 512, false, {1, 1}},
                      BudgetCase{"one1024Alone", 2, 1024, false, {1, 1}},
                      BudgetCase{"a512WithoutCallersLeavesRoom", 3, 512, true, {2, 1}},
                      BudgetCase{"tinyPicturesCostOneEach", 12, 2, false, {10, 2}}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.label); });

TEST_F(ResourceMgrLoads, IdleUpdateUnschedulesAfterTenSecondsAndTheNextRequestSchedulesIt) {
    asset("i.png", png(2, 2));
    std::vector<Heard> heard;
    mgr()->asyncLoadTexture("i.png", record(heard));
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 1; }));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Nine idle seconds are too few, and the one after the loop makes ten.
    for (int i = 0; i < 9; ++i) {
        frame(1.0f);
        EXPECT_TRUE(mgr()->isScheduled()) << "after " << i + 1 << " idle seconds";
    }
    frame(1.0f);
    EXPECT_FALSE(mgr()->isScheduled());
    // The manager's own flag and the scheduler are both asked, as a flag out of step with the
    // scheduler would leave later requests without an update.
    EXPECT_FALSE(scheduler->isScheduled("ResourceMgr::update", mgr()));
    mgr()->asyncLoadTexture("i.png", record(heard));
    EXPECT_TRUE(mgr()->isScheduled());
    EXPECT_TRUE(scheduler->isScheduled("ResourceMgr::update", mgr()));
    // The second request must be answered too, not merely scheduled.
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 2; }));
}

// ---- sheets ---------------------------------------------------------------

class ResourceMgrSheets : public resfix::ResourceMgrTest {
protected:
    // Loads one sheet and leaves one use on it, which the test has to release before the sheet can
    // be cleared. It waits for the callback before returning, since the callback writes into a
    // local vector. The function returns nothing because GoogleTest's fatal assertions require
    // that.
    void loadAsync(const std::string& path) {
        std::vector<Heard> heard;
        mgr()->asyncLoadPlist(path, record(heard));
        ASSERT_TRUE(framesUntil([&] { return heard.size() == 1; }));
        ASSERT_TRUE(heard[0].ok);
    }
};

TEST_F(ResourceMgrSheets, ReleaseNeverGoesBelowZeroAndStampsOnlyWhenAsked) {
    asset("r.sheet", sheet(png(4, 4), {{"r1"}}));
    mgr()->releasePlist("r.sheet");  // unknown: nothing
    ASSERT_TRUE(mgr()->loadPlist("r.sheet"));
    // The second load adds a use without another read, so the sheet now has two.
    ASSERT_TRUE(mgr()->loadPlist("r.sheet"));
    PlistInfo* info = mgr()->getPlistInfo("r.sheet");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->useCount, 2);
    EXPECT_EQ(mgr()->getFileReads(), 1) << "a loaded sheet only gains a user";
    gameClock = 12.5;
    // Three uses are given back where only two exist, and the count stops at 0. The false leaves
    // the release time alone.
    mgr()->releasePlist("r.sheet", 3, false);
    EXPECT_EQ(info->useCount, 0);
    EXPECT_EQ(info->lastRelease, 0.0);
    // With no use left the count stays at 0, but the release time is still set.
    mgr()->releasePlist("r.sheet");
    EXPECT_EQ(info->useCount, 0);
    EXPECT_EQ(info->lastRelease, 12.5);
    mgr()->clearUnused(false);
    EXPECT_FALSE(info->loaded);
    // The clock moves on so that a new stamp would show as 30 instead of 12.5.
    gameClock = 30;
    mgr()->releasePlist("r.sheet");  // not loaded: nothing
    EXPECT_EQ(info->lastRelease, 12.5);
}

TEST_F(ResourceMgrSheets, ClearUnusedHonoursTheDelayOnTheGlobalClock) {
    asset("old.sheet", sheet(png(4, 4), {{"old1"}}));
    asset("new.sheet", sheet(png(4, 4), {{"new1"}}));
    asset("held.sheet", sheet(png(4, 4), {{"held1"}}));
    loadAsync("old.sheet");
    loadAsync("new.sheet");
    // This sheet is never released. Its one use must keep it through both kinds of clearing.
    loadAsync("held.sheet");
    mgr()->setDelayClearTime(60);
    gameClock = 10;
    mgr()->releasePlist("old.sheet");
    gameClock = 50;
    mgr()->releasePlist("new.sheet");
    // old.sheet was released at 10 and new.sheet at 50, so with a delay of 60 neither may go yet.
    gameClock = 69.9;
    mgr()->clearUnused(true);
    EXPECT_TRUE(mgr()->getPlistInfo("old.sheet")->loaded) << "released 59.9 s ago";
    EXPECT_NE(frameNamed("old1"), nullptr);
    // Exactly 60 seconds after the release is enough, so the limit itself counts as passed.
    // new.sheet is at 20 seconds and stays.
    gameClock = 70;
    mgr()->clearUnused(true);
    EXPECT_FALSE(mgr()->getPlistInfo("old.sheet")->loaded) << "released 60 s ago";
    EXPECT_EQ(mgr()->getCachedTexture("old.sheet"), nullptr);
    EXPECT_EQ(frameNamed("old1"), nullptr);
    EXPECT_TRUE(mgr()->getPlistInfo("new.sheet")->loaded);
    EXPECT_NE(mgr()->getCachedTexture("new.sheet"), nullptr);
    mgr()->clearUnused(false);
    EXPECT_FALSE(mgr()->getPlistInfo("new.sheet")->loaded) << "without the delay at once";
    EXPECT_EQ(mgr()->getCachedTexture("new.sheet"), nullptr);
    EXPECT_EQ(frameNamed("new1"), nullptr);
    EXPECT_TRUE(mgr()->getPlistInfo("held.sheet")->loaded) << "a sheet with a user stays";
    EXPECT_NE(frameNamed("held1"), nullptr);
    EXPECT_NE(mgr()->getCachedTexture("held.sheet"), nullptr);
}

TEST_F(ResourceMgrSheets, ALaterLoadDecodesAgainButKeepsTheParsedTable) {
    asset("k.sheet", sheet(png(4, 4), {{"k1"}, {"k2"}}));
    loadAsync("k.sheet");
    // The pointer is kept to show that clearing leaves the info in place: it only drops the
    // texture and the frames and marks the sheet as not loaded.
    PlistInfo* info = mgr()->getPlistInfo("k.sheet");
    mgr()->releasePlist("k.sheet");
    mgr()->clearUnused(false);
    ASSERT_FALSE(info->loaded);
    EXPECT_EQ(frameNamed("k2"), nullptr);
    // The file now names other frames: a second parse would show them.
    asset("k.sheet", sheet(png(8, 8), {{"x1"}}));
    ASSERT_TRUE(mgr()->loadPlist("k.sheet"));
    // The same object as before, so pointers to an info stay good across clearing and loading
    // again.
    EXPECT_EQ(mgr()->getPlistInfo("k.sheet"), info);
    ASSERT_EQ(info->frames.size(), 2u);
    EXPECT_EQ(info->frames[0].name, "k1");
    EXPECT_TRUE(info->loaded);
    EXPECT_NE(frameNamed("k1"), nullptr);
    EXPECT_EQ(frameNamed("x1"), nullptr) << "the table was not parsed again";
    // One read for each load: the table is kept, but the picture has to come from the file again.
    EXPECT_EQ(mgr()->getFileReads(), 2);
    Texture2D* t = mgr()->getCachedTexture("k.sheet");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 8) << "the picture is read and decoded again";

    // The same once more through the asynchronous path, which must also reuse the table it finds.
    mgr()->releasePlist("k.sheet");
    mgr()->clearUnused(false);
    loadAsync("k.sheet");
    EXPECT_EQ(mgr()->getPlistInfo("k.sheet"), info);
    EXPECT_EQ(info->frames[1].name, "k2");
}

TEST_F(ResourceMgrSheets, ASynchronousLoadDuringAPendingOneKeepsOneInfoWithTheSummedCount) {
    asset("p.sheet", sheet(png(4, 4), {{"p1"}}));
    std::vector<Heard> heard;
    mgr()->asyncLoadPlist("p.sheet", record(heard));
    // The result is back but no frame has run, so the request is still pending when the
    // synchronous load below comes in.
    waitResults(1);
    ASSERT_TRUE(mgr()->loadPlist("p.sheet"));
    PlistInfo* sync = mgr()->getPlistInfo("p.sheet");
    EXPECT_EQ(sync->useCount, 1);
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 1; }));
    // Looked up anew, as the completed request could have put another info in place of the first.
    PlistInfo* info = mgr()->getPlistInfo("p.sheet");
    ASSERT_NE(info, nullptr);
    // One use from the synchronous load and one from the callback. Replacing the info on
    // completion would lose the first.
    EXPECT_EQ(info->useCount, 2);
    EXPECT_TRUE(info->loaded);
}

TEST_F(ResourceMgrSheets, APlainPictureIsNoSheet) {
    LogCapture log;
    asset("plain.png", png(4, 4));
    std::vector<Heard> heard;
    mgr()->asyncLoadPlist("plain.png", record(heard));
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 1; }));
    EXPECT_FALSE(heard[0].ok);
    EXPECT_EQ(heard[0].texture, nullptr);
    EXPECT_EQ(mgr()->getCachedTexture("plain.png"), nullptr) << "no texture is added";
    EXPECT_EQ(mgr()->getPlistInfo("plain.png"), nullptr);
    EXPECT_NE(log.text().find("ResourceMgr::asyncLoadCallBack plist_info null path:plain.png"), std::string::npos);

    // The synchronous loads fail in three different ways, each with its own log line: a picture
    // without a table, a file that is not there, and a good table with a picture that does not
    // decode.
    EXPECT_FALSE(mgr()->loadPlist("plain.png"));
    EXPECT_FALSE(mgr()->loadPlist("absent.sheet"));
    asset("broken.sheet", sheet("not a picture at all", {{"b1"}}));
    EXPECT_FALSE(mgr()->loadPlist("broken.sheet"));
    const std::string text = log.text();
    EXPECT_NE(text.find("ResourceMgr::loadPlist parsePlistBufLen fail! plain.png"), std::string::npos);
    EXPECT_NE(text.find("ResourceMgr::loadPlist readFile fail! absent.sheet"), std::string::npos);
    EXPECT_NE(text.find("ResourceMgr::loadPlist initWithImageData fail! broken.sheet"), std::string::npos);

    // A picture that does not decode on a loader thread fails the same way.
    asset("bad.png", "\x89PNG\r\n\x1a\nnot really");
    // The data begins with the PNG signature, so it looks like a picture and fails only when it is
    // decoded.
    mgr()->asyncLoadTexture("bad.png", record(heard));
    ASSERT_TRUE(framesUntil([&] { return heard.size() == 2; }));
    EXPECT_FALSE(heard[1].ok);
    EXPECT_NE(log.text().find("ResourceMgr::asyncLoadFunc initWithImageData fail! bad.png"), std::string::npos);
}

// ---- teardown -------------------------------------------------------------

TEST_F(ResourceMgrLoads, DestroyWithLoadsQueuedJoinsAndCallsNobody) {
    for (int i = 0; i < 60; ++i) asset("q" + std::to_string(i) + ".png", png(64, 64));
    int calls = 0;
    for (int i = 0; i < 60; ++i)
        mgr()->asyncLoadTexture("q" + std::to_string(i) + ".png", [&](const std::string&, bool, Texture2D*) { ++calls; });
    frame();
    // How many loads the single frame completed depends on the threads, so the number is noted
    // rather than assumed.
    int before = calls;
    ResourceMgr::destroyInstance();
    // Asks without creating. getInstance() would make a new manager here.
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr);
    // An update left in the scheduler, or a result left in a queue, would call back in one of
    // these frames.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(calls, before);
}

TEST_F(ResourceMgrLoads, DestroyFromALoadCallbackWaitsForTheEndOfTheUpdate) {
    asset("d.png", png(2, 2));
    asset("e.png", png(2, 2));
    std::vector<Heard> heard;
    int later = 0;
    // Destroys the manager while its update is still running through the callers of this path. The
    // object has to last until the update ends, or the rest of that loop would work on freed
    // memory.
    mgr()->asyncLoadTexture("d.png", [&](const std::string& p, bool ok, Texture2D* t) {
        heard.push_back({p, ok, t});
        ResourceMgr::destroyInstance();
    });
    // Shares the load of the first caller, so it is next in line when the manager is destroyed.
    mgr()->asyncLoadTexture("d.png", [&](const std::string&, bool, Texture2D*) { ++later; });
    waitResults(1);
    mgr()->asyncLoadTexture("e.png", [&](const std::string&, bool, Texture2D*) { ++later; });
    // Both results are now queued for one frame. The destruction in the first has to silence the
    // second caller of d.png as well as the load of e.png.
    waitResults(2);
    frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(later, 0) << "nobody hears of a load after the manager stopped";
    frame();
    EXPECT_EQ(later, 0);
    // A new manager starts clean.
    mgr()->asyncLoadTexture("e.png", [&](const std::string&, bool ok, Texture2D*) { later += ok ? 1 : 100; });
    ASSERT_TRUE(framesUntil([&] { return later > 0; }));
    // A success adds 1 and a failure 100, so exactly 1 means a single good answer.
    EXPECT_EQ(later, 1);
}

// ---- callbacks that reach back into the manager ---------------------------

// Three callers of one path; the first one's callback does something to the
// manager or the caches while the others are still to be called. A picture
// enters the texture cache after the request (as a synchronous load would
// put it there), so the texture the callers of a picture get is held by the
// cache alone. A sheet's callers each hold one use of it.
struct ReentryCase {
    const char* label;
    const char* path;  // "r.png" (a texture load) or "r.sheet" (a sheet load)
    // `record(tag)` makes a callback that records what it heard under tag.
    std::function<void(const std::string& path, const std::vector<unsigned>& handles,
                       const std::function<ResourceMgr::LoadCallback(int)>& record)>
        inFirst;
    std::vector<int> heardTags;  // in order, once everything has completed
};
void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.label; }

class ResourceMgrReentry : public resfix::ResourceMgrTest, public ::testing::WithParamInterface<ReentryCase> {};

// The first caller records tag 1 and then runs the action of the case; callers 2 and 3 record what
// they heard and read from the texture they were given. The order of the tags shows who was called
// and when.
TEST_P(ResourceMgrReentry, LaterCallersAndLoadsAreSound) {
    const ReentryCase& c = GetParam();
    const std::string path = c.path;
    const bool isSheet = path == "r.sheet";
    asset("r.png", png(2, 2));
    asset("r.sheet", sheet(png(2, 2), {{"r1"}}));
    asset("o.png", png(2, 2));
    std::vector<Heard> heard;
    std::vector<int> widths;
    // The first callback holds a reference to this vector and is made while it is empty. It runs
    // only in a frame, after all three handles are in, so the cases may use h[1] and h[2].
    std::vector<unsigned> handles;
    auto recordTag = [&](int tag) { return record(heard, tag); };
    auto load = [&](const ResourceMgr::LoadCallback& callback) {
        return isSheet ? mgr()->asyncLoadPlist(path, callback) : mgr()->asyncLoadTexture(path, callback);
    };
    handles.push_back(load([&](const std::string& p, bool ok, Texture2D* t) {
        heard.push_back({p, ok, t, 1, true});
        c.inFirst(path, handles, recordTag);
    }));
    // The tag is captured by value because the loop variable is gone when the callback runs.
    for (int tag : {2, 3})
        handles.push_back(load([&, tag](const std::string& p, bool ok, Texture2D* t) {
            heard.push_back({p, ok, t, tag, true});
            widths.push_back(t ? t->getPixelsWide() : -1);  // the texture must still be alive
        }));
    // Three callers share one load, so there is one result to wait for.
    waitResults(1);
    if (!isSheet) {
        const std::string bytes = png(2, 2);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<ssize_t>(bytes.size())));
        Director::getInstance()->getTextureCache()->addImage(image, path);
        image->release();
        // Drops the references that still wait in the autorelease pool. Otherwise the pool would
        // keep the texture alive, and the case that empties the cache would prove nothing.
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ASSERT_TRUE(framesUntil([&] {
        // Asked afresh on every turn, because a callback may have destroyed the manager or put a
        // new one in its place.
        ResourceMgr* m = ResourceMgr::getInstanceIfCreated();
        return heard.size() >= c.heardTags.size() && m && m->getPendingCount() == 0;
    }));
    // Extra frames, so that a callback that comes once too often gets its chance to show.
    for (int i = 0; i < 3; ++i) frame();
    std::vector<int> tags;
    int callersOfPath = 0;
    for (const Heard& h : heard) {
        tags.push_back(h.tag);
        EXPECT_TRUE(h.ok) << h.tag;
        // Loads of o.png are left out, since they hold no use of the sheet.
        if (h.path == path) ++callersOfPath;
    }
    EXPECT_EQ(tags, c.heardTags);
    for (int w : widths) EXPECT_EQ(w, 2);
    if (isSheet) {
        // Two uses when one caller was aborted, and four when the first callback asked for the
        // sheet again.
        EXPECT_EQ(mgr()->getPlistInfo(path)->useCount, callersOfPath) << "one use a caller";
    }
}

// The labels become parts of test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceMgrReentry,
    ::testing::Values(
        ReentryCase{"abortsALaterCallerOfItsPath", "r.png",
                    [](const std::string& path, const std::vector<unsigned>& h, auto&) {
                        // h[1] belongs to tag 2, which is next in line. It must not be called
                        // although its load has already completed.
                        ResourceMgr::getInstance()->abortAsyncLoad(path, h[1]);
                    },
                    {1, 3}},
        ReentryCase{"abortsALaterCallerOfItsSheet", "r.sheet",
                    [](const std::string& path, const std::vector<unsigned>& h, auto&) {
                        ResourceMgr::getInstance()->abortAsyncLoad(path, h[1]);
                    },
                    {1, 3}},
        ReentryCase{"abortsItselfAndUnknownHandles", "r.sheet",
                    [](const std::string& path, const std::vector<unsigned>& h, auto&) {
                        // The caller that is running aborts itself, which must neither upset the
                        // loop nor take back its use. h[2] is a real handle given with the wrong
                        // path, so tag 3 is still called.
                        ResourceMgr::getInstance()->abortAsyncLoad(path, h[0]);
                        ResourceMgr::getInstance()->abortAsyncLoad(path, 0);
                        ResourceMgr::getInstance()->abortAsyncLoad("o.png", h[2]);
                    },
                    {1, 2, 3}},
        ReentryCase{"emptiesTheTextureCache", "r.png",
                    [](const std::string&, const std::vector<unsigned>&, auto&) {
                        // Takes away the cache's reference, the last one outside the manager. The
                        // manager has to hold the texture itself until the last caller is served.
                        Director::getInstance()->getTextureCache()->removeAllTextures();
                    },
                    {1, 2, 3}},
        ReentryCase{"startsLoadsOfItsPathAndAnother", "r.sheet",
                    [](const std::string& path, const std::vector<unsigned>&, auto& record) {
                        // The new caller of the same path must be heard after tags 2 and 3, not
                        // squeezed in between them.
                        ResourceMgr::getInstance()->asyncLoadPlist(path, record(10));
                        ResourceMgr::getInstance()->asyncLoadTexture("o.png", record(11));
                    },
                    {1, 2, 3, 10, 11}},
        ReentryCase{"destroysTheManagerAndLoadsOnANewOne", "r.png",
                    [](const std::string&, const std::vector<unsigned>&, auto& record) {
                        // Tags 2 and 3 belong to the old manager and are never called. The next
                        // getInstance() gives a new one, whose load must complete although the old
                        // update is still on the stack.
                        ResourceMgr::destroyInstance();
                        ResourceMgr::getInstance()->asyncLoadTexture("o.png", record(11));
                    },
                    {1, 11}}),
    [](const ::testing::TestParamInfo<ReentryCase>& info) { return std::string(info.param.label); });

}  // namespace
