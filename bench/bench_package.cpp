// Loading the game's scripts from one enciphered package against loading the
// same files one by one from disk. 200 modules of about 10 KB each (2 MB in
// all); each iteration makes every module available and requires all 200.
// Prints the milliseconds of each way and their ratio.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackageKeys.h"
#include "UtilEx.h"
#include "Xxtea.h"
#include "ZipFileEx.h"
#include "base/CCScriptSupport.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "scripting/CCLuaEngine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kModules = 200;
constexpr size_t kModuleBytes = 10 * 1024;

std::string moduleName(int i) {
    char name[32];
    snprintf(name, sizeof name, "bench/mod%03d", i);
    return name;
}

// Source of the kind the game ships: a module table with many small
// functions, with varied names and texts so that it compresses like real
// code (a few times, not a hundredfold).
std::string moduleSource(int i) {
    static const char* const kWords[] = {"player", "target", "skill", "buff",  "item",  "quest", "npc",
                                         "map",    "zone",   "guild", "chat",  "mail",  "shop",  "bag",
                                         "equip",  "pet",    "mount", "team",  "rank",  "task",  "timer"};
    uint32_t x = 2463534242u + static_cast<uint32_t>(i) * 7919u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    auto word = [&] { return std::string(kWords[next() % (sizeof kWords / sizeof *kWords)]); };
    std::string s = "local M = {}\nM.name = \"" + moduleName(i) + "\"\n";
    for (int f = 0; s.size() < kModuleBytes; ++f) {
        std::string a = word(), b = word(), c = word();
        s += "function M.f" + std::to_string(f) + "(" + a + "Count, " + b + "Id)\n  local " + c + "List = {}\n" +
             "  for i = 1, " + a + "Count do " + c + "List[i] = i * " + b + "Id + " + std::to_string(next() % 9973) +
             " end\n  if #" + c + "List > " + std::to_string(next() % 7) + " then return " + c + "List[1] + #" + c +
             "List end\n  M.last = \"" + word() + " " + word() + " " + std::to_string(next()) + "\"\n  return " +
             std::to_string(next() % 1000 + 1) + "\nend\n";
    }
    return s + "return M\n";
}

struct Fixture {
    std::string root;     // holds scripts/ and scripts.pkg
    std::string package;  // absolute path
    size_t totalBytes = 0;
    size_t packageBytes = 0;  // the zip archive inside the package

    Fixture() {
        char tmpl[] = "/tmp/bench-package-XXXXXX";
        root = std::string(mkdtemp(tmpl)) + "/";
        package = root + "scripts.pkg";
        std::string zipPath = root + "scripts.zip";
        zipFile z = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < kModules; ++i) {
            std::string name = moduleName(i), src = moduleSource(i);
            totalBytes += src.size();
            fs::create_directories(fs::path(root + "scripts/" + name).parent_path());
            std::ofstream(root + "scripts/" + name + ".lua", std::ios::binary) << src;
            std::string entry = name;
            for (char& c : entry)
                if (c == '/') c = '.';
            zip_fileinfo info{};
            zipOpenNewFileInZip64(z, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(z, src.data(), static_cast<unsigned>(src.size()));
            zipCloseFileInZip(z);
        }
        zipClose(z, nullptr);

        std::ifstream in(zipPath, std::ios::binary);
        std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t length = 0;
        unsigned char* cipher =
            resource::xxteaEncrypt(reinterpret_cast<const unsigned char*>(zip.data()), zip.size(),
                                   reinterpret_cast<const unsigned char*>(resource::packageKey()), &length);
        std::ofstream out(package, std::ios::binary);
        out.write(resource::packageSign(), resource::kPackageSignSize);
        out.write(reinterpret_cast<const char*>(cipher), static_cast<std::streamsize>(length));
        free(cipher);
        packageBytes = zip.size();
        fs::remove(zipPath);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

lua_State* freshState() {
    cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    engine->installScriptLoader();
    return engine->getLuaStack()->getLuaState();
}

const char kRequireAll[] =
    "for i = 0, 199 do local m = require(string.format('bench/mod%03d', i)) assert(m.f1(4, 2) ~= nil) end";

// Forget the loaded modules (and, for the package, their registration) so the
// next iteration does all the work again.
const char kForget[] =
    "for i = 0, 199 do local n = string.format('bench/mod%03d', i) package.loaded[n] = nil "
    "package.preload[n] = nil end";

void run(lua_State* L, const char* code, benchmark::State& state) {
    if (luaL_dostring(L, code) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
    }
}

void BM_PackageLoadAndRequire(benchmark::State& state) {
    Fixture& f = fixture();
    lua_State* L = freshState();
    for (auto _ : state) {
        if (!UtilEx::loadScript(f.package)) state.SkipWithError("loadScript failed");
        run(L, kRequireAll, state);
        state.PauseTiming();
        run(L, kForget, state);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.totalBytes));
}

void BM_DiskFilesRequire(benchmark::State& state) {
    Fixture& f = fixture();
    lua_State* L = freshState();
    cocos2d::FileUtils::getInstance()->setSearchPaths({f.root + "scripts"});
    for (auto _ : state) {
        run(L, kRequireAll, state);
        state.PauseTiming();
        run(L, kForget, state);
        cocos2d::FileUtils::getInstance()->purgeCachedEntries();  // each start resolves afresh
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.totalBytes));
}

// Only the package's own cost: read, decipher, index.
void BM_OpenPackage(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<ZipFileEx> zip(UtilEx::openPackage(f.package, resource::packageSign(), resource::packageKey()));
        if (!zip) state.SkipWithError("openPackage failed");
        benchmark::DoNotOptimize(zip.get());
    }
}

BENCHMARK(BM_PackageLoadAndRequire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskFilesRequire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

// Adds the ratio of the two ways once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // A single run, or the median of repeated ones.
            bool single = r.run_type == Run::RT_Iteration && r.iterations > 0 && r.repetitions <= 1;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!single && !median) continue;
            double ms = r.GetAdjustedRealTime();  // in the benchmark's unit
            if (r.run_name.function_name == "BM_PackageLoadAndRequire") package_ = ms;
            if (r.run_name.function_name == "BM_DiskFilesRequire") disk_ = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (package_ > 0 && disk_ > 0)
            printf("\n%d modules, %.2f MB of source in a %.2f MB package: package %.2f ms, disk files %.2f ms, "
                   "package/disk = %.2f\n",
                   kModules, static_cast<double>(fixture().totalBytes) / (1024.0 * 1024.0),
                   static_cast<double>(fixture().packageBytes) / (1024.0 * 1024.0), package_, disk_, package_ / disk_);
    }

private:
    double package_ = 0, disk_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // The log stays out of the working folder and the figures.
    cocos2d::logdetail::setLogFilePathForTesting("/dev/null");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    benchmark::Shutdown();
    return 0;
}
