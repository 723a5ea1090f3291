// The application's per-frame update, restart and cleanup rotation, driven
// frame by frame against a real Lua world.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AdapterToLua.h"
#include "app/AppDelegate.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "net/GameNetManager.h"
#include "net/MsgHandler.h"
#include "os/CrashDump.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"
#include "resource/HttpDownloader.h"
#include "resource/HttpTask.h"
#include "resource/ResourceMgr.h"
#include "scene/AnimateInfo.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "scripting/tolua_fix.h"

using namespace cocos2d;

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a list
// without lines.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The "[LUA] ..." messages of the log, in order.
std::vector<std::string> luaLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // The marker is seven characters long, the tab and the space included, so the text kept
        // starts right after it. Lines without the marker are dropped.
        auto pos = line.find("\t[LUA] ");
        if (pos != std::string::npos) out.push_back(line.substr(pos + 7));
    }
    return out;
}

// Gives each test its own directory with a one-line main.lua, its own log file and a new
// AppDelegate. Tests read what Lua printed back from that log, so the first "main loaded" in each
// expected list comes from initScript in SetUp, and each later one from a restart.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dorv-lifecycle-XXXXXX";
        // mkdtemp writes the generated name into its argument, which is why the template is a
        // local array and not a literal.
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/scripts").c_str(), 0755);
        // The temporary stream closes at the end of the statement, so the script is on disk before
        // initScript looks for it.
        std::ofstream(dir_ + "/scripts/main.lua") << "print('main loaded')\n";
        logPath_ = dir_ + "/test.log";
        // The log and the search path must both be set before initScript, which loads main.lua and
        // logs its first line.
        logdetail::setLogFilePathForTesting(logPath_.c_str());
        FileUtils::getInstance()->setSearchPaths({dir_});
        // The flag is global, so a request left by another test would otherwise restart this one
        // on its first frame.
        restartRequested = false;
        // Every test starts from the same clock, whatever an earlier one left.
        savedClock_ = gameClock;
        gameClock = 0.0;
        app_ = new AppDelegate();
        ASSERT_TRUE(app_->initScript());
    }

    void TearDown() override {
        delete app_;
        gameClock = savedClock_;
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // The log is pointed away from the directory before the directory is deleted.
        logdetail::setLogFilePathForTesting("./dorv.log");
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    // Makes `code` (a Lua function expression) a handler id of the current state.
    int handler(const std::string& code) {
        LuaEngine* engine = LuaEngine::getInstance();
        // The function goes through a global so that it can be fetched onto the stack and
        // referenced. The reference keeps it alive when the next call overwrites __h. Ids belong
        // to the current Lua state, so a test needs new ones after a restart.
        engine->executeString(("__h = " + code).c_str());
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "__h");
        int id = toluafix_ref_function(L, -1, 0);
        // Takes the function off again, leaving the stack as it was found.
        lua_pop(L, 1);
        return id;
    }

    void installHandlers() {
        // Each handler prints a line of its own, so the log shows which ran, in what order and
        // with what delta.
        AdapterToLua::getInstance()->setUpdateHandler(handler("function(dt) print('update ' .. dt) end"));
        AdapterToLua::getInstance()->setStopHandler(handler("function() print('stop') end"));
    }

    std::vector<std::string> lines() { return luaLines(readFile(logPath_)); }

    // A 2 x 2 texture in the director's cache under `key`, held by the cache alone.
    static Texture2D* cachedTexture(const std::string& key) {
        // Four bytes for each of the four pixels.
        const unsigned char px[16] = {};
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(px, sizeof(px), 2, 2, 8));
        Texture2D* t = Director::getInstance()->getTextureCache()->addImage(image, key);
        image->release();
        // Drains pending autoreleases so that later reference counts show real holders. It
        // releases everything else in the current pool too, so a caller must retain what it wants
        // to keep beforehand.
        PoolManager::getInstance()->getCurrentPool()->clear();
        return t;
    }

    std::string dir_;
    std::string logPath_;
    double savedClock_ = 0;
    AppDelegate* app_ = nullptr;
};

TEST_F(Lifecycle, UpdateAdvancesTheClockAndCallsTheHandlerWithTheDelta) {
    installHandlers();
    double before = gameClock;
    app_->update(0.25f);
    app_->update(0.5f);
    // Both deltas are exact in binary, so the sum can be compared without rounding trouble and the
    // handler prints them as written.
    EXPECT_DOUBLE_EQ(gameClock, before + 0.75);
    EXPECT_EQ(lines(), (std::vector<std::string>{"main loaded", "update 0.25", "update 0.5"}));
}

TEST_F(Lifecycle, RestartRunsOnTheNextFrameInOrderAndSkipsTheUpdateHandler) {
    installHandlers();
    LuaEngine::getInstance()->executeString("survivor = 1");

    AdapterToLua::restart();
    AdapterToLua::restart();  // a second request in the same frame is the same restart
    // A cleanup step is due on this frame, so its absence shows.
    gameClock = 10.0;
    // The counter is global and carries on from test to test, so checks compare it with an earlier
    // reading and not with a fixed number.
    int rotation = cleanupRotation;
    app_->update(0.5f);

    EXPECT_DOUBLE_EQ(gameClock, 10.5);  // the clock still advances
    EXPECT_EQ(cleanupRotation, rotation);
    EXPECT_FALSE(restartRequested);
    // A single "stop" shows that the two requests made one restart, its place before the second
    // "main loaded" shows the order, and the lack of an "update" line shows that the handler was
    // skipped.
    EXPECT_EQ(lines(), (std::vector<std::string>{"main loaded", "stop", "main loaded"}));
    // A fresh world: old globals gone, handlers cleared.
    EXPECT_EQ(AdapterToLua::getInstance()->getUpdateHandler(), 0);
    EXPECT_EQ(AdapterToLua::getInstance()->getStopHandler(), 0);
    // The comparison is true in a new Lua state, and executeString hands that back as 1.
    EXPECT_EQ(LuaEngine::getInstance()->executeString("return survivor == nil"), 1);

    app_->update(0.5f);  // no second restart
    // Still three lines: the restart cleared the update handler, so this frame prints nothing.
    EXPECT_EQ(lines().size(), 3u);
    EXPECT_EQ(cleanupRotation, rotation + 1) << "the step that was due runs on the next frame";
}

// What the stop handler found of the services the restart tears down.
struct ServicesSeen {
    bool http = false, codec = false, net = false, handlers = false;
};
ServicesSeen s_seenByStop;
int s_probeObject;  // the address a handler is registered under

// Looks without creating: each getInstance call is reached after a check that the instance exists.
// The codec counts as present if it still carries the 0x1234 set by the test, which a new one
// would not.
ServicesSeen servicesNow(HttpTask* task) {
    ServicesSeen seen;
    seen.http = HttpManager::hasInstance() && HttpManager::getInstance()->contains(task);
    seen.codec = MsgHandler::getInstanceIfCreated() && MsgHandler::getInstanceIfCreated()->GetSendMsgType() == 0x1234;
    seen.net = GameNetManager::getInstanceIfCreated() != nullptr;
    seen.handlers = ScriptHandlerMgr::getInstanceIfCreated() &&
                    ScriptHandlerMgr::getInstanceIfCreated()->getObjectHandler(&s_probeObject,
                                                                             ScriptHandlerMgr::HandlerType::NODE) != 0;
    return seen;
}

HttpTask* s_probeTask = nullptr;

// Lua calls this with nothing but its state, so the task and the result travel through file-level
// variables. Returning 0 means no Lua results.
int probeServices(lua_State*) {
    s_seenByStop = servicesNow(s_probeTask);
    return 0;
}

TEST_F(Lifecycle, RestartDestroysTheServicesAfterTheStopHandlerAndTheNextWorldMakesThemAnew) {
    // Creating the task is enough to put it in the manager's list; the check of before.http below
    // depends on that.
    HttpDownloader* task = HttpDownloader::create();
    ASSERT_NE(task, nullptr);
    // Keeps the task readable after the manager has dropped it, so its count can be checked.
    task->retain();
    s_probeTask = task;
    MsgHandler::getInstance()->SetSendMsgType(0x1234);
    GameNetManager::getInstance();
    ScriptHandlerMgr::getInstance()->addObjectHandler(&s_probeObject, handler("function() end"),
                                                      ScriptHandlerMgr::HandlerType::NODE);
    const ServicesSeen before = servicesNow(task);
    ASSERT_TRUE(before.http && before.codec && before.net && before.handlers);
    // Taken as a baseline, so the later check is about the one reference lost, whoever else holds
    // the task.
    const unsigned int held = task->getReferenceCount();
    // Registered in the state that is about to be replaced; the stop handler looks the name up
    // when it runs, while that state still exists.
    lua_register(LuaEngine::getInstance()->getLuaStack()->getLuaState(), "probeServices", probeServices);
    AdapterToLua::getInstance()->setStopHandler(handler("function() probeServices() end"));
    // Cleared so that a true reading afterwards can come from nowhere but the stop handler.
    s_seenByStop = ServicesSeen();

    AdapterToLua::restart();
    app_->update(0.1f);

    EXPECT_TRUE(s_seenByStop.http && s_seenByStop.codec && s_seenByStop.net && s_seenByStop.handlers)
        << "the stop handler runs while they all still stand";
    // These checks must come before the getInstance calls further down, which would create the
    // services again.
    EXPECT_FALSE(HttpManager::hasInstance());
    EXPECT_EQ(MsgHandler::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(GameNetManager::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(ScriptHandlerMgr::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(task->getReferenceCount(), held - 1) << "the task list let its task go";
    // The next world's first use makes each one afresh, without the old state.
    EXPECT_EQ(HttpManager::getInstance()->size(), 0u);
    EXPECT_EQ(MsgHandler::getInstance()->GetSendMsgType(), 0);
    EXPECT_NE(GameNetManager::getInstance(), nullptr);
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(&s_probeObject, ScriptHandlerMgr::HandlerType::NODE),
              0);
    // Cleared before the release so the static does not keep pointing at a freed task.
    s_probeTask = nullptr;
    task->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(Lifecycle, RestartRequestedByTheStopHandlerRunsOnTheFollowingFrame) {
    // A request made while the restart runs belongs to the next frame,
    // because the flag is cleared before the stop handler is called.
    AdapterToLua::getInstance()->setStopHandler(handler("function() print('stop') end"));
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_FALSE(restartRequested);
    AdapterToLua::restart();  // what a stop handler's request does
    // The first restart cleared the handlers and replaced the Lua state, so a new handler is made
    // in the new state. Its different text tells the two restarts apart in the log.
    AdapterToLua::getInstance()->setStopHandler(handler("function() print('stop again') end"));
    app_->update(0.1f);
    EXPECT_EQ(lines(), (std::vector<std::string>{"main loaded", "stop", "main loaded", "stop again", "main loaded"}));
}

TEST_F(Lifecycle, DataCacheSurvivesRestart) {
    // The value is stored on the adapter and not in the Lua state, which is why replacing that
    // state leaves it in place.
    AdapterToLua::getInstance()->setDataCache("account", "alice");
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_EQ(AdapterToLua::getInstance()->getDataCache("account"), "alice");
    EXPECT_EQ(AdapterToLua::getInstance()->getDataCache("unknown"), "");
}

TEST_F(Lifecycle, RestartRemovesEveryRenderGroupAndKeepsTheView) {
    GameScene* scene = GameScene::create();
    scene->retain();
    // The restart reaches the scene through this global. The scene, the child and the group are
    // retained so they can be examined after the groups are removed.
    currentGameScene = scene;
    Node* child = Node::create();
    child->retain();
    scene->addChildToRenderGroup(child, GRQ_SCENE_OBJ);
    scene->addChildToRenderGroup(Node::create(), GRQ_UI);
    RenderGroup* group = scene->getRenderGroup(GRQ_SCENE_OBJ);
    group->retain();
    scene->setWorldSize(Size(2000, 1000));
    // The view lies within the world: 30 + 960 is below 2000 and 40 + 640 is below 1000.
    scene->SetViewRect(Rect(30, 40, 960, 640));
    scene->setCameraScale(2);
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_EQ(scene->getChildrenCount(), 0);
    EXPECT_EQ(scene->getRenderGroup(GRQ_SCENE_OBJ), nullptr);
    EXPECT_EQ(group->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), group);  // the group went with its nodes
    EXPECT_EQ(scene->getWorldSize(), Size(2000, 1000));
    EXPECT_TRUE(scene->GetViewRect().equals(Rect(30, 40, 960, 640)));
    EXPECT_EQ(scene->getCameraScale(), 2);
    // The next script world makes its groups afresh, at the kept view.
    RenderGroup* again = scene->ensureRenderGroup(GRQ_SCENE_OBJ);
    ASSERT_NE(again, nullptr);
    // The old group is still retained here, so its address cannot have been reused and the
    // comparison is meaningful.
    EXPECT_NE(again, group);
    // A group sits at the negated view origin, so (30, 40) gives (-30, -40); the camera scale of 2
    // does not enter into it.
    EXPECT_EQ(again->getPosition(), Vec2(-30, -40));
    group->release();
    child->release();
    // Reset before the release so the global never points at a freed scene.
    currentGameScene = nullptr;
    scene->release();
}

TEST_F(Lifecycle, RestartRemovesAllTextures) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* held = cachedTexture("restart/held");
    held->retain();  // a holder outside the cache keeps its texture
    // The pointer is not kept, because the cache is the sole holder and the restart frees this
    // texture.
    cachedTexture("restart/alone");
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_EQ(cache->getTextureForKeyEx("restart/held"), nullptr);
    EXPECT_EQ(cache->getTextureForKeyEx("restart/alone"), nullptr);
    // The one reference left is the test's own retain, so the cache has given up its share.
    EXPECT_EQ(held->getReferenceCount(), 1u);
    held->release();
}

TEST_F(Lifecycle, RestartDropsTheSpriteFramesAndTheParsedSheets) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    Texture2D* t = cachedTexture("restart/frames");
    SpriteFrame* frame = SpriteFrame::createWithTexture(t, Rect(0, 0, 1, 1));
    frame->retain();
    frames->addSpriteFrame(frame, "restart/frame");
    // With the pool drained, the frame is held by the test and the frame cache, so a count of 1
    // after the restart means the cache let go.
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::ofstream(dir_ + "/s.plist") << "<plist><dict><key>v</key><integer>1</integer></dict></plist>";
    // This read puts the parsed sheet in the cache. The file then changes to 2, a value that can
    // be seen after the restart only if the cached copy was dropped.
    EXPECT_EQ(frames->getCachedPlistValueMap("s.plist")["v"].asInt(), 1);
    std::ofstream(dir_ + "/s.plist") << "<plist><dict><key>v</key><integer>2</integer></dict></plist>";
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_EQ(frames->getSpriteFrameByName("restart/frame"), nullptr);
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    EXPECT_EQ(frames->getCachedPlistValueMap("s.plist")["v"].asInt(), 2);  // read afresh
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKeyEx("restart/frames"), nullptr);
    frame->release();
    // The frame cache outlives the test, so the sheet parsed from this directory is removed from
    // it.
    frames->clearPlistValueMap();
}

TEST_F(Lifecycle, EveryThirdCleanupStepClearsDatedTextures) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    double start = gameClock;
    gameClock = 1000.0;  // far past any texture's last use plus the delay
    cachedTexture("cleanup/idle");
    // Steps run one per 1.5-second frame; find the one that reaches the textures.
    bool seen = false;
    for (int i = 0; i < 3 && !seen; ++i) {
        // Read before the update, which advances the counter. Starting at 4, for example, the
        // steps are 1 and then 2, and the texture goes on the second frame; three frames cover
        // every remainder.
        const int step = cleanupRotation % 3;
        app_->update(1.5f);
        seen = cache->getTextureForKeyEx("cleanup/idle") == nullptr;
        EXPECT_EQ(seen, step == 2) << "step " << step;
    }
    EXPECT_TRUE(seen);
    gameClock = start;
}

TEST_F(Lifecycle, CleanupRotationStartsStrictlyAfterOneSecond) {
    // Quarter seconds add up exactly, so the clock can sit on the boundary.
    double start = gameClock;
    gameClock = 0.0;
    AppDelegate* app = app_;
    int rotation = cleanupRotation;
    // Four quarters bring the clock to exactly 1.0, one second after the cleanup time of 0 that a
    // new delegate starts with.
    for (int i = 0; i < 4; ++i) app->update(0.25f);
    EXPECT_DOUBLE_EQ(gameClock, 1.0);
    EXPECT_EQ(cleanupRotation, rotation) << "a clock equal to the last cleanup plus 1.0 runs no step";
    app->update(0.25f);
    EXPECT_EQ(cleanupRotation, rotation + 1);
    EXPECT_DOUBLE_EQ(app->getLastCleanupTime(), 1.25);
    // The next step is measured from the frame the last one ran on.
    for (int i = 0; i < 4; ++i) app->update(0.25f);
    // The last step ran at 1.25, so the clock is now at 2.25, exactly one second later, and
    // nothing is due. Counting from 1.0 would already have run a step here; the next quarter, at
    // 2.5, does.
    EXPECT_EQ(cleanupRotation, rotation + 1);
    app->update(0.25f);
    EXPECT_EQ(cleanupRotation, rotation + 2);
    gameClock = start;
}

// Does nothing when called; its address is what the test recognises.
void sentinelHandler(int) {}

TEST_F(Lifecycle, ShutdownUndoesEachStepOfTheLaunchAndDestroysEveryService) {
    // The filter the process had before launch, standing in for any other.
    struct sigaction sentinel = {}, original = {}, seen = {};
    sentinel.sa_handler = sentinelHandler;
    // Installed before the crash handler, so this is the action the crash handler finds and must
    // put back. The process's real one is kept in original.
    ASSERT_EQ(sigaction(SIGSEGV, &sentinel, &original), 0);
    ASSERT_TRUE(os::installCrashHandler());  // what the launch does first
    // A null new action makes sigaction report the current one without changing it.
    sigaction(SIGSEGV, nullptr, &seen);
    ASSERT_NE(seen.sa_handler, sentinelHandler);

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->scheduleUpdate(app_, 0, false);
    // Each service is created here so that Shutdown has something to destroy and the null checks
    // below mean something.
    HttpManager::getInstance();
    MsgHandler::getInstance();
    GameNetManager::getInstance();
    AnimateInfoCache::getInstance();
    ResourceMgr::getInstance();
    AdapterToLua::getInstance()->setDataCache("k", "v");
    // TearDown still deletes the delegate afterwards, so Shutdown has to leave the object itself
    // fit for deletion.
    app_->Shutdown();

    sigaction(SIGSEGV, nullptr, &seen);
    EXPECT_FALSE(os::crashHandlerInstalled());
    EXPECT_EQ(seen.sa_handler, sentinelHandler) << "the previous crash filter is back";
    EXPECT_FALSE(scheduler->isScheduledUpdate(app_));
    EXPECT_FALSE(HttpManager::hasInstance());
    EXPECT_EQ(MsgHandler::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(GameNetManager::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(AnimateInfoCache::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(AdapterToLua::getInstance()->getDataCache("k"), "") << "a new adapter, its cache empty";
    // Puts the process's own action back, so the sentinel does not stay in force for later tests.
    sigaction(SIGSEGV, &original, nullptr);
}

}  // namespace
