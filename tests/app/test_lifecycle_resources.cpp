// Where the resource manager and the animation cache sit in the
// application's cleanup rotation, restart and shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "2d/CCSpriteFrameCache.h"
#include "app/AdapterToLua.h"
#include "app/AppDelegate.h"
#include "base/CCAutoreleasePool.h"
#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "engine/image_fixtures.h"
#include "platform/CCFileUtils.h"
#include "resource/ResourceMgr.h"
#include "scene/AnimateInfo.h"
#include "scripting/CCLuaEngine.h"

using namespace cocos2d;

namespace {

std::string sheetBytes(const std::string& frame) {
    imagefixtures::PngLayout layout;
    layout.width = layout.height = 4;
    layout.colorType = PNG_COLOR_TYPE_RGBA;
    layout.rows.assign(4, std::vector<uint8_t>(16, 0x40));
    std::string table = "frames\n" + frame + "|0|0|2|2|0|0|2|2|0\n\n";
    char trailer[16];
    snprintf(trailer, sizeof trailer, "%08zX____", table.size());
    return imagefixtures::encodePng(layout) + table + trailer;
}

class LifecycleResources : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dorv-lifecycle-res-XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/scripts").c_str(), 0755);
        std::ofstream(dir_ + "/scripts/main.lua") << "print('main loaded')\n";
        std::ofstream(dir_ + "/a.sheet", std::ios::binary) << sheetBytes("lr_a");
        for (int i = 0; i < 40; ++i)
            std::ofstream(dir_ + "/q" + std::to_string(i) + ".sheet", std::ios::binary) << sheetBytes("lr_q");
        logPath_ = dir_ + "/test.log";
        logdetail::setLogFilePathForTesting(logPath_.c_str());
        FileUtils::getInstance()->setSearchPaths({dir_});
        restartRequested = false;
        savedClock_ = gameClock;
        app_ = new AppDelegate();
        ASSERT_TRUE(app_->initScript());
    }
    void TearDown() override {
        delete app_;
        AnimateInfoCache::destroyInstance();
        ResourceMgr::destroyInstance();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        gameClock = savedClock_;
        logdetail::setLogFilePathForTesting("./dorv.log");
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    std::string dir_;
    std::string logPath_;
    double savedClock_ = 0;
    AppDelegate* app_ = nullptr;
};

TEST_F(LifecycleResources, RotationSlotOneClearsUnusedSheets) {
    ResourceMgr* mgr = ResourceMgr::getInstance();
    mgr->setDelayClearTime(0);
    ASSERT_TRUE(mgr->loadPlist("a.sheet"));
    mgr->releasePlist("a.sheet");
    bool seen = false;
    for (int i = 0; i < 3 && !seen; ++i) {
        const int slot = cleanupRotation % 3;
        app_->update(1.5f);
        seen = !mgr->getPlistInfo("a.sheet")->loaded;
        EXPECT_EQ(seen, slot == 1) << "slot " << slot;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("lr_a"), nullptr);
}

TEST_F(LifecycleResources, RestartDestroysTheManagerAndDropsItsPendingLoadsUnheard) {
    ResourceMgr* mgr = ResourceMgr::getInstance();
    int calls = 0;
    for (int i = 0; i < 40; ++i)
        mgr->asyncLoadPlist("q" + std::to_string(i) + ".sheet", [&](const std::string&, bool, Texture2D*) { ++calls; });
    AdapterToLua::restart();
    app_->update(0.1f);
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr) << "none until the new scripts ask for one";
    for (int i = 0; i < 3; ++i) {
        app_->update(0.1f);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("lr_q"), nullptr);
}

TEST_F(LifecycleResources, ShutdownDestroysTheManager) {
    ResourceMgr::getInstance()->asyncLoadPlist("a.sheet", nullptr);
    delete app_;  // runs the shutdown
    app_ = nullptr;
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr);
}

// Notes whether the resource manager still exists when the info is freed.
class ProbeInfo : public AnimateInfo {
public:
    ProbeInfo(const std::string& sheet, int* state) : AnimateInfo(sheet), _state(state) {}
    ~ProbeInfo() override { *_state = ResourceMgr::getInstanceIfCreated() ? 1 : 2; }

private:
    int* _state;
};

TEST_F(LifecycleResources, RotationSlotZeroClearsUnusedAnimations) {
    AnimateInfoCache* cache = AnimateInfoCache::getInstance();
    cache->setDelayClearTime(0);
    int freed = 0;
    ASSERT_TRUE(cache->add("walk", new ProbeInfo("a.sheet", &freed)));
    for (int i = 0; i < 3; ++i) {
        const int slot = cleanupRotation % 3;
        app_->update(1.5f);
        EXPECT_EQ(cache->get("walk") == nullptr, slot == 0 || freed) << "slot " << slot;
    }
    EXPECT_NE(freed, 0);
}

TEST_F(LifecycleResources, RestartAndShutdownFreeTheAnimationsWhileTheManagerStillTakesTheirSheetsBack) {
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "shutdown");
        ResourceMgr* mgr = ResourceMgr::getInstance();
        ASSERT_TRUE(mgr->loadPlist("a.sheet"));
        int freed = 0;
        ASSERT_TRUE(AnimateInfoCache::getInstance()->add("walk", new ProbeInfo("a.sheet", &freed)));
        if (restart) {
            AdapterToLua::restart();
            app_->update(0.1f);
        } else {
            delete app_;
            app_ = nullptr;
        }
        EXPECT_EQ(freed, 1) << "freed before the manager went";
        EXPECT_EQ(AnimateInfoCache::getInstanceIfCreated(), nullptr);
        EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr) << "no second manager made by the teardown";
    }
}

}  // namespace
