#pragma once
// Shared by the resource manager's tests: picture and sheet fixtures, a data
// folder of the test's own (it sits beside the executable, so its users take
// turns on a lock), and a frame driver that never sleeps.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ResourceMgr.h"
#include "UtilEx.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "engine/image_fixtures.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCTextureCache.h"

namespace resfix {

namespace fs = std::filesystem;

inline std::string png(int w, int h) {
    imagefixtures::PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.colorType = PNG_COLOR_TYPE_RGBA;
    layout.rows.assign(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w) * 4, 0x7f));
    return imagefixtures::encodePng(layout);
}

// One frame line of a sheet's table.
struct Frame {
    std::string name;
    int x = 0, y = 0, w = 1, h = 1;
};

// A picture with its frame table and trailer appended.
inline std::string sheet(const std::string& image, const std::vector<Frame>& frames) {
    std::string table = "frames\n";
    for (const Frame& f : frames) {
        char line[256];
        snprintf(line, sizeof line, "%s|%d|%d|%d|%d|0|0|%d|%d|0\n", f.name.c_str(), f.x, f.y, f.w, f.h, f.w, f.h);
        table += line;
    }
    table += "\n";
    char trailer[16];
    snprintf(trailer, sizeof trailer, "%08zX____", table.size());
    return image + table + trailer;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

inline std::string exeDir() {
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    return exe.substr(0, exe.rfind('/') + 1);
}

inline size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// What one load callback heard.
struct Heard {
    std::string path;
    bool ok = false;
    cocos2d::Texture2D* texture = nullptr;
    int tag = 0;
    bool onMainThread = false;
};

// A search path of assets and the data folder of its own; every process-wide
// thing the tests change is given back.
class ResourceMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        lockFd_ = open(exeDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(lockFd_, 0);
        ASSERT_EQ(flock(lockFd_, LOCK_EX), 0);
        data_ = UtilEx::getDataPath();
        fs::remove_all(data_);
        fs::create_directories(data_ + "main/data");
        char tmpl[] = "/tmp/dorv-resmgr-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        assets_ = std::string(tmpl) + "/";
        savedPaths_ = cocos2d::FileUtils::getInstance()->getSearchPaths();
        cocos2d::FileUtils::getInstance()->setSearchPaths({data_ + "main/data", assets_});
        savedClock_ = cocos2d::gameClock;
        cocos2d::Director::getInstance();
        main_ = std::this_thread::get_id();
    }
    void TearDown() override {
        ResourceMgr::destroyInstance();
        cocos2d::SpriteFrameCache::getInstance()->removeSpriteFrames();
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        if (auto* cache = cocos2d::Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        cocos2d::FileUtils::getInstance()->setSearchPaths(savedPaths_);
        cocos2d::FileUtils::getInstance()->purgeCachedEntries();
        cocos2d::gameClock = savedClock_;
        std::error_code ec;
        fs::remove_all(assets_, ec);
        fs::remove_all(data_, ec);
        if (lockFd_ >= 0) close(lockFd_);
    }

    static cocos2d::SpriteFrame* frameNamed(const std::string& name) {
        return cocos2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    ResourceMgr* mgr() { return ResourceMgr::getInstance(); }
    void asset(const std::string& rel, const std::string& bytes) { writeFile(assets_ + rel, bytes); }

    // One engine frame with a chosen dt: the scheduler's tick, then the pool.
    static void frame(float dt = 1.0f / 60) {
        cocos2d::Director::getInstance()->getScheduler()->update(dt);
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Waits (yielding, never sleeping) until `done`, with a generous guard
    // against a hang; not a measurement.
    static bool waitFor(const std::function<bool()>& done, int seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    bool framesUntil(const std::function<bool()>& done, int seconds = 60) {
        return waitFor(
            [&] {
                if (done()) return true;
                frame();
                return done();
            },
            seconds);
    }
    // Every load the loaders have is back on the result queue.
    void waitResults(size_t n) {
        ASSERT_TRUE(waitFor([&] { return mgr()->getResultQueueSize() >= n; }));
    }

    ResourceMgr::LoadCallback record(std::vector<Heard>& out, int tag = 0) {
        return [this, &out, tag](const std::string& p, bool ok, cocos2d::Texture2D* t) {
            out.push_back({p, ok, t, tag, std::this_thread::get_id() == main_});
        };
    }

    int lockFd_ = -1;
    std::string data_;
    std::string assets_;
    std::vector<std::string> savedPaths_;
    double savedClock_ = 0;
    std::thread::id main_;
};

}  // namespace resfix
