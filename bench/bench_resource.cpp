// 500 sprite-sheet files (a 256 x 256 PNG and 64 frames each) loaded through
// the resource manager's loader threads while headless frames run back to
// back: the wall time until every load has completed and the longest frame
// meanwhile. The peer loads the same files one after another on the main
// thread (the synchronous loadPlist). Every round starts from empty caches,
// with the files warm in the page cache for both.
//
//   build/bin/bench_resource [rounds]
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "platform/CCFileUtils.h"
#include "renderer/CCTextureCache.h"
#include "resource/ResourceMgr.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSheets = 500;
// 64 frames of 32 x 32 in 8 columns and 8 rows fill the 256 x 256 picture exactly. sheetFile
// writes the 8 and the 32 as literals, so kFrames and kSide can't change without it.
constexpr int kFrames = 64;
constexpr int kSide = 256;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// libpng hands over the encoded stream in pieces, so each call appends to the string that
// picture() registered as the io pointer.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A picture with some structure, so it compresses like a real sheet.
std::string picture() {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(kSide * 4);
    unsigned x = 2463534242u;
    for (int y = 0; y < kSide; ++y) {
        for (int i = 0; i < kSide; ++i) {
            // Xorshift with a fixed, non-zero seed: every run gets the same bytes, while a zero
            // state would stay zero for good.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            png_byte* p = &row[static_cast<size_t>(i) * 4];
            p[0] = static_cast<png_byte>((i * 3 + y) & 0xFF);
            p[1] = static_cast<png_byte>((i ^ y) & 0xFF);
            // Six bits of noise (0 to 63) keep the rows from compressing to almost nothing.
            p[2] = static_cast<png_byte>(x & 0x3F);
            // Alpha is a checkerboard of 32-pixel cells, the size of a frame: at i = 40, y = 0 the
            // sum 1 + 0 is odd, so that cell is opaque, and the top left one is clear.
            p[3] = static_cast<png_byte>(((i / 32 + y / 32) & 1) ? 255 : 0);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Lays out one file as PNG, text table, trailer. The index in each frame name keeps names distinct
// across sheets, which share one frame cache. Frame 10 of sheet 7 becomes s007_f10 at x = 64, y =
// 32, with 1 in the last field because 10 is a multiple of 5.
std::string sheetFile(const std::string& image, int index) {
    std::string table = "frames\n";
    char line[128];
    for (int f = 0; f < kFrames; ++f) {
        snprintf(line, sizeof line, "s%03d_f%02d|%d|%d|32|32|0|0|32|32|%d\n", index, f, (f % 8) * 32, (f / 8) * 32,
                 f % 5 == 0);
        table += line;
    }
    table += "\n";
    char trailer[16];
    // The size covers the table with its heading and closing blank line, but not the PNG; 100
    // bytes would give 00000064____, 12 characters in all.
    snprintf(trailer, sizeof trailer, "%08zX____", table.size());
    return image + table + trailer;
}

std::string name(int i) { return "sheets/" + std::to_string(i) + ".sheet"; }

void emptyCaches() {
    ResourceMgr::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Director::getInstance()->getTextureCache()->removeAllTextures();
    // Comes last, to drop the references the autorelease pool still holds after the caches have
    // let go.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void frame(float dt) {
    Director::getInstance()->getScheduler()->update(dt);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Times are in seconds and become milliseconds only when printed. One frame can complete several
// loads, so busyFrames may be well below kSheets.
struct AsyncRun {
    double wall = 0;
    double worstFrame = 0;
    long frames = 0;
    long busyFrames = 0;  // frames that completed at least one load
    double busySeconds = 0;
    int failed = 0;
};

AsyncRun runAsync() {
    AsyncRun r;
    int done = 0;
    // Started before getInstance, here and in runSync, so the cost of setting up the manager after
    // emptyCaches counts for both.
    Clock::time_point t0 = Clock::now();
    ResourceMgr* mgr = ResourceMgr::getInstance();
    for (int i = 0; i < kSheets; ++i)
        mgr->asyncLoadPlist(name(i), [&](const std::string&, bool ok, Texture2D*) {
            ++done;
            if (!ok) ++r.failed;
        });
    // Ends only when each request has called back once, failed ones included; a callback that
    // never came would keep it spinning.
    while (done < kSheets) {
        int before = done;
        Clock::time_point f0 = Clock::now();
        frame(1.0f / 60);
        double took = seconds(f0, Clock::now());
        r.worstFrame = std::max(r.worstFrame, took);
        ++r.frames;
        if (done > before) {
            ++r.busyFrames;
            r.busySeconds += took;
        }
    }
    r.wall = seconds(t0, Clock::now());
    return r;
}

// Adds to the caller's failure count without resetting it, so main can sum over rounds.
double runSync(int* failed) {
    Clock::time_point t0 = Clock::now();
    ResourceMgr* mgr = ResourceMgr::getInstance();
    for (int i = 0; i < kSheets; ++i)
        if (!mgr->loadPlist(name(i))) ++*failed;
    PoolManager::getInstance()->getCurrentPool()->clear();
    return seconds(t0, Clock::now());
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; with an even
// count it returns the upper middle value, v[2] of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/dorv-bench-resource-XXXXXX";
    if (!mkdtemp(tmpl)) {
        fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    std::string dir = std::string(tmpl) + "/";
    mkdir((dir + "sheets").c_str(), 0755);
    std::string image = picture();
    for (int i = 0; i < kSheets; ++i) {
        std::ofstream out(dir + name(i), std::ios::binary);
        // Every sheet carries the same PNG; only the frame names differ.
        out << sheetFile(image, i);
    }
    FileUtils::getInstance()->setSearchPaths({dir});
    Director::getInstance();

    printf("%d sheets, %d x %d PNG (%zu bytes) and %d frames each; seconds\n", kSheets, kSide, kSide, image.size(),
           kFrames);
    printf("  async  asyncLoadPlist of all, headless frames back to back until every callback ran\n");
    printf("  sync   loadPlist of each in turn on the main thread (the peer)\n");
    printf("  busy   frames that completed loads, and their mean time, ms\n");
    printf("  worst  the longest frame of the async run, ms\n");
    printf("%-6s %10s %14s %10s %10s\n", "round", "async", "busy (mean)", "worst", "sync");
    std::vector<double> asyncTimes, syncTimes, worsts;
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        emptyCaches();
        AsyncRun a = runAsync();
        failed += a.failed;
        // Without this second emptying the synchronous run would find the sheets the async run had
        // just loaded.
        emptyCaches();
        double s = runSync(&failed);
        asyncTimes.push_back(a.wall);
        syncTimes.push_back(s);
        worsts.push_back(a.worstFrame);
        printf("%-6d %10.3f %5ld (%6.2f) %10.2f %10.3f\n", r + 1, a.wall, a.busyFrames,
               a.busyFrames ? a.busySeconds / a.busyFrames * 1000.0 : 0.0, a.worstFrame * 1000.0, s);
    }
    emptyCaches();
    double ma = median(asyncTimes), ms = median(syncTimes);
    // With 1 s async and 2 s sync this prints 0.50x and 2.00.
    printf("ours (async) %.3f s, peer (sync) %.3f s, ratio %.2fx time (peer / ours %.2f)\n", ma, ms, ma / ms, ms / ma);
    printf("worst frame during the async load %.2f ms (median of the rounds' worst %.2f ms)\n",
           *std::max_element(worsts.begin(), worsts.end()) * 1000.0, median(worsts) * 1000.0);
    if (failed) printf("FAILED loads: %d\n", failed);
    std::string cmd = "rm -rf '" + dir + "'";
    // A failed removal only warns; the exit status depends on the loads alone.
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
    return failed ? 1 : 0;
}
