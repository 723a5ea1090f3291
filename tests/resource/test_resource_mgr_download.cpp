// The resource manager's download half against the local HTTP server, and
// the resource version list.
#include "resource_mgr_support.h"

#include <algorithm>
#include <map>

#include "http/http_test_support.h"
#include "lib/common/Settings.h"
#include "package_fixtures.h"
#include "support/LogCapture.h"

using namespace cocos2d;
using resfix::Heard;
using resfix::png;
using testsupport::LogCapture;

namespace {

// ---- the version list text ------------------------------------------------

std::string entry(const std::string& name, int v) {
    // The text names a file as "data/res/...", while the parsed key drops the "data/" part.
    // entry("b.png", 2) gives ["data/res/b.png"]={v=2,m="0"}, and a line feed, and is expected
    // back as "res/b.png" with version 2. The comma after the number matters to the parser, as the
    // case without one shows.
    return "[\"data/res/" + name + "\"]={v=" + std::to_string(v) + ",m=\"0\"},\n";
}

// One input text and the entries that must come out of it. GoogleTest builds the test's name from
// the label, so a label has to be unique in the suite and made of letters and digits.
struct ListCase {
    const char* label;
    std::string text;
    std::map<std::string, int> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase. Without it a failure would print the bytes of the struct instead of the label.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

class VersionListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(VersionListParse, Entries) {
    const ListCase& c = GetParam();
    // The parser writes zeros into the buffer it reads, so each case hands it a private, writable
    // copy. The copy has no terminating zero, and the parser learns the end from the size alone.
    std::vector<char> text(c.text.begin(), c.text.end());
    ResourceMgr::ResVersionList list;
    ResourceMgr::parseResVersionList(text.data(), text.size(), list);
    // Building the expected list from the map's range gives both sides the same type, so a
    // missing, an extra and a wrongly numbered entry all fail this one comparison.
    EXPECT_EQ(list, (ResourceMgr::ResVersionList(c.expected.begin(), c.expected.end())));
}

// Yields n entries between a header and a closing line. Both are needed: the parser skips the
// first line and does not read the last, so without them the entries at the two ends would be
// lost.
std::string manyLines(int n) {
    std::string s = "return {\n";
    for (int i = 0; i < n; ++i) s += entry("m" + std::to_string(i), i);
    return s + "}\n";
}

// The parser drops the first line whatever it holds, so cases put this one in front to keep their
// first real entry. headerLineIsSkipped leaves it out and loses a.png.
const std::string kHead = "return {\n";

// Several cases sit on either side of a limit. A line of 11 characters ends the parse, while one
// of 12 is passed over. In "]=v1" the 'v' stands two characters before the line feed and ends the
// parse; in "]v=5" it stands three before and 5 is read. Ending loses every later entry, skipping
// loses just that line, which is why b.png is missing from some results and present in others.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionListParse,
    ::testing::Values(
        ListCase{"readsEntries", kHead + entry("ui/bg.png", 12) + entry("b.png", 2) + "}\n",
                 {{"res/ui/bg.png", 12}, {"res/b.png", 2}}},
        ListCase{"headerLineIsSkipped", entry("a.png", 1) + entry("b.png", 2) + "}\n", {{"res/b.png", 2}}},
        ListCase{"lastLineIsNeverRead", kHead + entry("a.png", 1), {}},
        ListCase{"lastLineWithoutLineFeedIsNeverRead", kHead + entry("a.png", 1) + entry("b.png", 2) + "}",
                 {{"res/a.png", 1}, {"res/b.png", 2}}},
        ListCase{"shortLineEndsTheParse", kHead + entry("a.png", 1) + "]\n" + entry("b.png", 2) + "}\n",
                 {{"res/a.png", 1}}},
        ListCase{"elevenCharactersEnd", kHead + entry("a.png", 1) + "12345678901\n" + entry("b.png", 2) + "}\n",
                 {{"res/a.png", 1}}},
        ListCase{"twelveCharactersAreSkipped",
                 kHead + entry("a.png", 1) + "123456789012\n" + entry("b.png", 2) + "}\n",
                 {{"res/a.png", 1}, {"res/b.png", 2}}},
        ListCase{"emptyLineEnds", kHead + entry("a.png", 1) + "\n" + entry("b.png", 2) + "}\n", {{"res/a.png", 1}}},
        ListCase{"otherPrefixIsSkipped", kHead + "[\"data/img/x.png\"]={v=3,},\n" + entry("b.png", 2) + "}\n",
                 {{"res/b.png", 2}}},
        ListCase{"bracketPastTheLineFeedEnds", kHead + "[\"data/res/c.png\"={v=1,},\n" + entry("b.png", 2) + "}\n",
                 {}},
        ListCase{"vTwoBeforeTheLineFeedEnds", kHead + "[\"data/res/c.png\"]=v1\n" + entry("b.png", 2) + "}\n", {}},
        ListCase{"vThreeBeforeTheLineFeedReads", kHead + "[\"data/res/c.png\"]v=5\n}\n", {{"res/c.png", 5}}},
        ListCase{"laterDuplicateReplaces", kHead + entry("a.png", 1) + entry("a.png", 9) + "}\n", {{"res/a.png", 9}}},
        // The comma after an entry's 'v' is zeroed wherever it lies; an entry
        // without one zeroes the next line's, whose line-feed search then
        // stops at that zero and ends the parse.
        ListCase{"entryWithoutCommaLosesTheNextLine",
                 kHead + "[\"data/res/a.png\"]v=4\n" + entry("b.png", 2) + entry("c.png", 3) + "}\n",
                 {{"res/a.png", 4}}},
        ListCase{"noLineFeedNoEntries", "[\"data/res/a.png\"]={v=1,}", {}},
        ListCase{"empty", std::string(1, '\n'), {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

TEST(VersionListParseLimit, AtMostTenThousandLinesAreExamined) {
    // 10001 entries run from m0 to m10000. The header does not count towards the limit, so m9999
    // is the ten thousandth and last one read. The closing line comes after m10000, so it is the
    // limit that drops m10000 and not the rule about the last line.
    std::string text = manyLines(10001);
    std::vector<char> bytes(text.begin(), text.end());
    ResourceMgr::ResVersionList list;
    ResourceMgr::parseResVersionList(bytes.data(), bytes.size(), list);
    EXPECT_EQ(list.size(), 10000u);
    EXPECT_EQ(list.count("res/m9999"), 1u);
    EXPECT_EQ(list.count("res/m10000"), 0u);
}

// ---- the version list file ------------------------------------------------

class ResourceMgrVersionList : public resfix::ResourceMgrTest {
protected:
    // A zip made by the package tool from a text in the list's line format.
    void writeList(const std::string& zipPath, const std::string& text) {
        // The same scratch text is overwritten on each call, which works because the tool has
        // packed it into the zip before the helper returns.
        std::string txt = assets_ + "list.txt";
        resfix::writeFile(txt, text);
        std::filesystem::create_directories(std::filesystem::path(zipPath).parent_path());
        // A fatal assertion leaves just the function it stands in. If the tool fails, the calling
        // test still goes on and its version checks fail as well.
        ASSERT_EQ(fixtures::runTool({"--plain", txt, zipPath}), 0);
    }
};

// Covers three managers in turn: one that finds no list, one that reads the list under main, and
// one that has to use the fallback. The steps depend on each other, since each list file stays on
// disk for the next manager.
TEST_F(ResourceMgrVersionList, ReadOncePerManagerFromMainOrTheFallback) {
    LogCapture log;
    EXPECT_EQ(mgr()->getResVersion("res/a.png"), 0) << "no list anywhere";
    writeList(data_ + "main/list.zip", kHead + entry("a.png", 3) + entry("b.png", 4) + "}\n");
    EXPECT_EQ(mgr()->getResVersion("res/a.png"), 0) << "not read again after a failure";
    EXPECT_EQ(log.text().find("initResVersion"), std::string::npos);

    // A manager remembers its attempt to read the list, even a failed one, so the file written
    // above is seen by a new instance only.
    ResourceMgr::destroyInstance();
    EXPECT_EQ(mgr()->getResVersion("res/a.png"), 3);
    EXPECT_EQ(mgr()->getResVersion("res/b.png"), 4);
    EXPECT_EQ(mgr()->getResVersion("res/unlisted.png"), 0);
    // Three lookups and one log line show that the list was read once and then answered from
    // memory.
    EXPECT_EQ(resfix::countOf(log.text(), "initResVersion succ, size:2"), 1u);

    // An empty list in the data folder falls back to ../../version/list.zip.
    ResourceMgr::destroyInstance();
    writeList(data_ + "main/list.zip", "");
    // The fallback path is relative to the working directory. From w/a/b/ the two parent steps
    // lead to w/, so the list has to lie in w/version/list.zip.
    std::string work = assets_ + "w/a/b/";
    std::filesystem::create_directories(work);
    writeList(assets_ + "w/version/list.zip", kHead + entry("a.png", 8) + "}\n");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(work.c_str()), 0);
    // The lookup has to happen while the working directory is changed. That directory belongs to
    // the whole process, so it is put back before the result is checked.
    int version = mgr()->getResVersion("res/a.png");
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(version, 8);
    EXPECT_EQ(resfix::countOf(log.text(), "initResVersion succ, size:1"), 1u);
}

// ---- downloads --------------------------------------------------------------

class ResourceMgrDownload : public resfix::ResourceMgrTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then HTTP, before a test can start a transfer. A fatal
        // failure in SetUp makes GoogleTest skip the test body, so no test waits on a server that
        // is not there.
        resfix::ResourceMgrTest::SetUp();
        HttpManager::globalInit();
        ASSERT_TRUE(httptest::Server::get().ok()) << "the local HTTP server did not start";
    }
    // A file the server has under `rel`; returns its bytes.
    std::string serve(const std::string& rel, const std::string& bytes) {
        resfix::writeFile(httptest::Server::get().file(rel), bytes);
        return bytes;
    }
    // The route comes first in the address and the resource path follows it. With base("res/") the
    // path res/dl1/a.png is requested as /res/res/dl1/a.png, where the first "res" is the server's
    // route and the second belongs to the file.
    std::string base(const std::string& route) { return httptest::Server::get().url("/" + route); }
    // Returns the body the server answers with, or an empty string if none came before the wait
    // gave up. The callback writes to locals by reference, so the downloader is ticked and
    // released before they go out of scope.
    std::string ask(const std::string& what) {
        std::string out;
        std::string url = httptest::Server::get().url("/" + what);
        // A plain fetch through a downloader of its own, ticked here.
        auto* d = new HttpDownloader();
        bool done = false;
        d->setCallback([&](const std::string&, const std::string&, const std::string& body, int) {
            out = body;
            done = true;
        });
        d->addRequest(url, "", 10);
        waitFor([&] {
            d->update();
            return done;
        });
        d->release();
        return out;
    }
    // Gives the requests the server logged for a route, one per element and in the log's order. An
    // element is the address after the route, query included, such as "res/dl1/a.png?v=7". An
    // empty answer gives an empty vector.
    std::vector<std::string> requests(const std::string& route) {
        std::vector<std::string> lines;
        std::string text = ask("requests/" + route);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // Runs frames until at least n results are in the vector. The vector is not cleared between
    // calls, so n is the total since the start of the test, not the number still expected.
    bool untilHeard(std::vector<Heard>& heard, size_t n) {
        return framesUntil([&] { return heard.size() >= n; });
    }
};

TEST_F(ResourceMgrDownload, MissingFileIsFetchedWithItsVersionPlacedAndLoaded) {
    LogCapture log;
    {
        std::string txt = assets_ + "list.txt";
        // Only a.png is listed, so the test sees both a listed version and the default. The list
        // has to be in place before the manager first looks up a version, because it is not read a
        // second time.
        resfix::writeFile(txt, kHead + entry("dl1/a.png", 7) + "}\n");
        ASSERT_EQ(fixtures::runTool({"--plain", txt, data_ + "main/list.zip"}), 0);
    }
    std::string a = serve("res/dl1/a.png", png(4, 4));
    std::string b = serve("res/dl1/b.png", png(2, 2));
    // Passed without the final slash on purpose: the getter on the next line must return it with
    // one, or the path would run into the route.
    mgr()->setDownloadUrl(base("res"));
    EXPECT_EQ(mgr()->getDownloadUrl(), base("res/"));
    std::vector<Heard> heard;
    mgr()->asyncLoadTexture("res/dl1/a.png", record(heard, 1));
    mgr()->asyncLoadTexture("res/dl1/b.png", record(heard, 2));
    ASSERT_TRUE(untilHeard(heard, 2));
    for (const Heard& h : heard) {
        EXPECT_TRUE(h.ok) << h.path;
        EXPECT_NE(h.texture, nullptr);
        EXPECT_TRUE(h.onMainThread);
    }
    std::vector<std::string> seen = requests("res");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "res/dl1/a.png?v=7"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "res/dl1/b.png?v=0"), seen.end()) << "unlisted: version 0";
    EXPECT_EQ(httptest::readRaw(data_ + "main/data/res/dl1/a.png"), a);
    EXPECT_EQ(httptest::readRaw(data_ + "main/data/res/dl1/b.png"), b);
    // Comparing the whole listing, and not just testing that the two files exist, is what catches
    // a stray temporary file.
    EXPECT_EQ(httptest::listDir(data_ + "main/data/res/dl1"), (std::vector<std::string>{"a.png", "b.png"}))
        << "no temporary file is left beside them";
    EXPECT_TRUE(httptest::listDir(data_ + "temp/data/res/dl1").empty()) << "the transfer's file is removed";
    const std::string text = log.text();
    EXPECT_NE(text.find("ResourceMgr::download succ:res/dl1/a.png, size:" + std::to_string(a.size())),
              std::string::npos);
    EXPECT_NE(text.find("initResVersion succ, size:1"), std::string::npos);
}

TEST_F(ResourceMgrDownload, AtMostTwoTransfersRunAtOnce) {
    std::vector<Heard> heard;
    for (int i = 0; i < 5; ++i) serve("res/dl2/" + std::to_string(i) + ".png", png(2, 2));
    // The slow route keeps transfers open long enough to overlap. With quick answers the server
    // might see one at a time and the limit would go untested.
    mgr()->setDownloadUrl(base("slowfile/150/"));
    for (int i = 0; i < 5; ++i) mgr()->asyncLoadTexture("res/dl2/" + std::to_string(i) + ".png", record(heard, i));
    ASSERT_TRUE(untilHeard(heard, 5));
    for (const Heard& h : heard) EXPECT_TRUE(h.ok) << h.path;
    // The server reports the highest number of transfers it had open together. "2" says both that
    // no third one joined and that two really ran side by side.
    EXPECT_EQ(ask("maxactive/slowfile"), "2");
    EXPECT_EQ(requests("slowfile").size(), 5u);
}

TEST_F(ResourceMgrDownload, ARetryGoesToTheBackOfTheQueue) {
    std::vector<Heard> heard;
    for (const char* n : {"a", "b", "c"}) serve(std::string("res/dl3/") + n + ".png", png(2, 2));
    // The first answers fail slowly, so c surely waits in the queue (its
    // loader thread may lag under load) before a and b fail and retry.
    mgr()->setDownloadUrl(base("slowflaky/1/"));
    for (const char* n : {"a", "b", "c"}) mgr()->asyncLoadTexture(std::string("res/dl3/") + n + ".png", record(heard));
    ASSERT_TRUE(untilHeard(heard, 3));
    std::vector<std::string> seen = requests("slowflaky");
    // Three files, each failing once and then succeeding, make six requests.
    ASSERT_EQ(seen.size(), 6u);
    // Finds the position of the nth request for a file, counted from 1, or -1 if there were fewer.
    // If the log reads a, b, c, a, b, c, then at("c", 1) is 2 and at("a", 2) is 3. A retry put at
    // the front of the queue would come before c and turn the order round.
    auto at = [&](const std::string& name, int nth) {
        int k = 0;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == "res/dl3/" + name + ".png?v=0" && ++k == nth) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("c", 1), at("a", 2)) << "c was queued before a's retry";
    EXPECT_LT(at("c", 1), at("b", 2));
}

// failedTimesLogged counts the ", times:N" lines, which appear for failures that are followed by
// another try. The fifth failure logs a line without a number, so a path that fails for good still
// has four here.
struct AttemptCase {
    const char* label;
    std::string route;  // the server route every request of the path goes through
    bool succeeds;
    int failedTimesLogged;
};
void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.label; }

// The fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base.
class ResourceMgrAttempts : public ResourceMgrDownload, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(ResourceMgrAttempts, FiveTransfersAtMost) {
    const AttemptCase& c = GetParam();
    LogCapture log;
    const std::string rel = std::string("res/dl4/") + c.label + ".png";
    serve(rel, png(2, 2));
    mgr()->setDownloadUrl(base(c.route));
    std::vector<Heard> heard;
    mgr()->asyncLoadTexture(rel, record(heard, 1));
    // The same path is asked for twice while the first request is open. Both callbacks must be
    // called, yet each failure line below is expected once, so the two requests share one series
    // of transfers.
    mgr()->asyncLoadTexture(rel, record(heard, 2));
    ASSERT_TRUE(untilHeard(heard, 2));
    for (const Heard& h : heard) {
        EXPECT_EQ(h.path, rel);
        EXPECT_EQ(h.ok, c.succeeds);
        EXPECT_EQ(h.texture != nullptr, c.succeeds);
    }
    const std::string text = log.text();
    // With flaky/4/ the transfers fail as times 1 to 4 and the fifth succeeds. With flaky/5/ the
    // same four lines appear and the fifth failure is the final one.
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:" + rel + ", times:" + std::to_string(t) + "\n"),
                  t <= c.failedTimesLogged ? 1u : 0u)
            << t;
    // The line feed in the search text keeps this from matching the ", times:N" lines, which start
    // with the same words.
    EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:" + rel + "\n"), c.succeeds ? 0u : 1u);
    EXPECT_EQ(resfix::exists(data_ + "main/data/" + rel), c.succeeds);
    EXPECT_TRUE(httptest::listDir(data_ + "main/data/res/dl4").size() == (c.succeeds ? 1u : 0u))
        << "nothing partial under main/data";
}

// An empty body and a truncated one count as failed transfers just like a missing file, and use up
// the same five tries. In notFound the route adds a folder, "missing", under which the file was
// not placed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceMgrAttempts,
    ::testing::Values(AttemptCase{"failsFourTimes", "flaky/4/", true, 4},
                      AttemptCase{"failsFiveTimes", "flaky/5/", false, 4},
                      AttemptCase{"notFound", "res/missing/", false, 4},
                      AttemptCase{"emptyBody", "empty/", false, 4},
                      AttemptCase{"truncatedBody", "truncate/", false, 4}),
    [](const ::testing::TestParamInfo<AttemptCase>& info) { return std::string(info.param.label); });

TEST_F(ResourceMgrDownload, PathsLeavingTheDataFolderAreRefusedAtTheDownloadStep) {
    LogCapture log;
    mgr()->setDownloadUrl(base("res/"));
    std::vector<Heard> heard;
    // The first path steps back out of res and then once more, out of the data folder. The last
    // has a zero byte inside, so its length of 11 is given explicitly; built from the literal
    // alone, the string would end at "res/a".
    const std::vector<std::string> refused = {"res/../../escape.png", "../up.png",
                                              std::string("res/a\0b.png", 11)};
    for (const std::string& p : refused) mgr()->asyncLoadTexture(p, record(heard));
    ASSERT_TRUE(untilHeard(heard, refused.size()));
    for (const Heard& h : heard) {
        EXPECT_FALSE(h.ok);
        EXPECT_EQ(h.texture, nullptr);
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("ResourceMgr::addDownload refused path:res/../../escape.png"), std::string::npos);
    EXPECT_NE(text.find("ResourceMgr::addDownload refused path:../up.png"), std::string::npos);
    // The path with the zero byte is checked through this count, as its name is not searched for
    // by itself.
    EXPECT_EQ(resfix::countOf(text, "ResourceMgr::addDownload refused path:"), 3u);
    // This has to be checked before the next load, which is a valid path and starts the download
    // thread.
    EXPECT_FALSE(mgr()->hasDownloadThread()) << "nothing was fetched";
    // A name with a dot that is no parent step is fetched as usual.
    serve("res/dl5/a..b.png", png(2, 2));
    mgr()->asyncLoadTexture("res/dl5/a..b.png", record(heard));
    ASSERT_TRUE(untilHeard(heard, refused.size() + 1));
    EXPECT_TRUE(heard.back().ok);
}

TEST_F(ResourceMgrDownload, ARefusedRequestIsAFailedTransferThatHoldsNoSlot) {
    LogCapture log;
    mgr()->setDownloadUrl("ftp://127.0.0.1/");  // the downloader takes http and https only
    std::vector<Heard> heard;
    // Three files against two slots: if a refusal kept its slot, the first two would hold both and
    // the third would not be heard. The log lines for 2.png then show that it went through all its
    // tries.
    for (int i = 0; i < 3; ++i) mgr()->asyncLoadTexture("res/dl8/" + std::to_string(i) + ".png", record(heard));
    ASSERT_TRUE(untilHeard(heard, 3)) << "refusals must not use up the two transfer slots";
    for (const Heard& h : heard) EXPECT_FALSE(h.ok);
    const std::string text = log.text();
    EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:res/dl8/2.png, times:4\n"), 1u);
    EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:res/dl8/2.png\n"), 1u);
}

TEST_F(ResourceMgrDownload, DownloadUrlSlashAndSwitchingOff) {
    mgr()->setDownloadUrl("http://127.0.0.1:1/base/");
    EXPECT_EQ(mgr()->getDownloadUrl(), "http://127.0.0.1:1/base/");
    // Both forms end with exactly one slash: a missing one is added and a present one is not
    // doubled. An empty address stays empty, because that is the value that switches downloading
    // off.
    mgr()->setDownloadUrl("http://127.0.0.1:1/base");
    EXPECT_EQ(mgr()->getDownloadUrl(), "http://127.0.0.1:1/base/");
    mgr()->setDownloadUrl("");
    EXPECT_EQ(mgr()->getDownloadUrl(), "");
    std::vector<Heard> heard;
    mgr()->asyncLoadTexture("res/never/here.png", record(heard));
    ASSERT_TRUE(untilHeard(heard, 1));
    EXPECT_FALSE(heard[0].ok);
    EXPECT_FALSE(mgr()->hasDownloadThread()) << "missing files fail at once without a transfer";
}

// Run under ThreadSanitizer: the URL is shared with the download thread.
TEST_F(ResourceMgrDownload, UrlChangesWhileTransfersRun) {
    for (int i = 0; i < 6; ++i) serve("res/dl6/" + std::to_string(i) + ".png", png(2, 2));
    mgr()->setDownloadUrl(base("slowfile/20/"));
    std::vector<Heard> heard;
    for (int i = 0; i < 6; ++i) mgr()->asyncLoadTexture("res/dl6/" + std::to_string(i) + ".png", record(heard));
    int flip = 0;
    ASSERT_TRUE(framesUntil([&] {
        // Each poll writes the address again, in turn without and with the final slash. Both forms
        // come to the same address once the slash is added, so every transfer must still succeed
        // whichever one it reads.
        mgr()->setDownloadUrl(base(++flip % 2 ? "slowfile/20" : "slowfile/20/"));
        return heard.size() == 6;
    }));
    for (const Heard& h : heard) EXPECT_TRUE(h.ok) << h.path;
}

TEST_F(ResourceMgrDownload, DestroyWithTransfersInFlightJoinsAndCallsNobody) {
    for (int i = 0; i < 5; ++i) serve("res/dl7/" + std::to_string(i) + ".png", png(2, 2));
    asset("local.png", png(2, 2));
    mgr()->setDownloadUrl(base("slowfile/3000/"));
    int calls = 0;
    for (int i = 0; i < 5; ++i)
        mgr()->asyncLoadTexture("res/dl7/" + std::to_string(i) + ".png",
                                [&](const std::string&, bool, Texture2D*) { ++calls; });
    // This file is local and needs no transfer, so its result may be ready, though not yet
    // delivered, when the manager is destroyed. Its callback must stay silent too.
    mgr()->asyncLoadTexture("local.png", [&](const std::string&, bool, Texture2D*) { ++calls; });
    // Destroying at once might come before the first transfer starts. Waiting until the server has
    // logged a request makes sure that one is really in flight.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& r : requests("slowfile"))
            if (r.find("res/dl7/") == 0) return true;
        return false;
    }));
    ResourceMgr::destroyInstance();
    // Frames after the destruction give anything still queued for the main thread a chance to run,
    // so that a late callback would show up in the count.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(resfix::exists(data_ + "main/data/res/dl7/0.png"));
}

// A download that is whole as far as HTTP can tell, but no resource: a body
// cut short on a connection that ends it by closing, or a page of the server's.
class ResourceMgrDamaged : public ResourceMgrDownload, public ::testing::WithParamInterface<const char*> {};

TEST_P(ResourceMgrDamaged, IsRemovedAndFetchedAgainByTheNextRequest) {
    LogCapture log;
    const std::string route = GetParam();
    const std::string rel = "res/dl10/" + route + ".png";
    const std::string picture = serve(rel, png(32, 32));
    mgr()->setDownloadUrl(base(route + "/"));
    std::vector<Heard> heard;
    mgr()->asyncLoadTexture(rel, record(heard, 1));
    ASSERT_TRUE(untilHeard(heard, 1));
    EXPECT_FALSE(heard[0].ok);
    std::string text = log.text();
    // The transfer itself is reported as a success; the damage shows when the picture is decoded.
    // So the retries of a failed transfer do not apply, and the file has to be deleted after it
    // was already placed.
    EXPECT_NE(text.find("ResourceMgr::download succ:" + rel), std::string::npos) << text;
    EXPECT_NE(text.find("ResourceMgr::asyncLoadFunc initWithImageData fail! " + rel), std::string::npos) << text;
    EXPECT_EQ(resfix::countOf(text, "ResourceMgr::asyncLoadFunc removed damaged download! " + rel + "\n"), 1u) << text;
    EXPECT_FALSE(resfix::exists(data_ + "main/data/" + rel)) << "the damaged file is not kept";

    // The next request, and the next run, ask the server again.
    mgr()->setDownloadUrl(base("res/"));
    // If the damaged file were still there, this request would find it on disk and fail again
    // without asking the server.
    mgr()->asyncLoadTexture(rel, record(heard, 2));
    ASSERT_TRUE(untilHeard(heard, 2));
    EXPECT_TRUE(heard[1].ok);
    EXPECT_EQ(httptest::readRaw(data_ + "main/data/" + rel), picture);
    std::vector<std::string> seen = requests("res");
    // The first request went through the damaging route, so the single entry under "res" is the
    // second request.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), rel + "?v=0"), 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, ResourceMgrDamaged, ::testing::Values("cutclose", "html"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(ResourceMgrDownload, APathWithADotComponentLeavesNoTransferFileBehind) {
    LogCapture log;
    serve("res/dl9/ok5.png", png(2, 2));
    serve("res/dl9/empty.png", png(2, 2));
    std::vector<Heard> heard;
    // Empty bodies: each of the five transfers leaves an empty file to remove.
    mgr()->setDownloadUrl(base("empty/"));
    mgr()->asyncLoadTexture("res/dl9/./empty.png", record(heard));
    ASSERT_TRUE(untilHeard(heard, 1));
    // The address changes after the first path has failed for good, so all of its tries still go
    // to the empty route.
    mgr()->setDownloadUrl(base("res/"));
    mgr()->asyncLoadTexture("res/./dl9/ok5.png", record(heard));
    ASSERT_TRUE(untilHeard(heard, 2));
    EXPECT_FALSE(heard[0].ok);
    EXPECT_TRUE(heard[1].ok);
    // The listing is read without the dot component, so the file asked for as res/./dl9/ok5.png
    // must end up in the plain folder.
    EXPECT_EQ(httptest::listDir(data_ + "main/data/res/dl9"), std::vector<std::string>{"ok5.png"});
    EXPECT_TRUE(httptest::listDir(data_ + "temp/data/res/dl9").empty()) << "the transfers' files are removed";
    // The removal must be given a path that the file helper accepts; a refusal would leave the
    // transfer's file behind and write this line.
    EXPECT_EQ(log.text().find("UtilEx:removeFile refused"), std::string::npos) << log.text();
}

// Bodies past the limit, with and without an announced length: stopped, their
// partial files removed, and failed for good after one transfer.
TEST_F(ResourceMgrDownload, ADownloadLargerThanAnyResourceFailsAtOnceAndLeavesNothing) {
    // The sum is 4563402763, more than 32 bits can hold, hence the LL suffixes. It is checked
    // before the settings below lower the limit to 100000.
    EXPECT_EQ(ResourceMgr::downloadLimit(), (1LL << 26) * 4 + 0xFFFFFFFFLL + 12)
        << "a largest picture at 4 bytes a pixel, the longest table a trailer announces, the trailer";
    LogCapture log;
    const std::string settings = assets_ + "settings.json";
    resfix::writeFile(settings, "{\"resource_download_limit\": 100000}");
    Settings::loadForTesting(settings);
    // One byte over the limit of 100000, the smallest size that must be turned down.
    serve("res/dl11/big.png", httptest::pattern(100001));
    serve("res/dl11/fits.png", png(2, 2));
    std::vector<Heard> heard;
    mgr()->setDownloadUrl(base("endless/"));
    mgr()->asyncLoadTexture("res/dl11/endless.png", record(heard, 1));
    // The outcome is kept and asserted later. A fatal assertion here would leave the test with the
    // low limit still loaded, and later tests would run under it.
    const bool endless = untilHeard(heard, 1);
    mgr()->setDownloadUrl(base("res/"));
    mgr()->asyncLoadTexture("res/dl11/big.png", record(heard, 2));
    mgr()->asyncLoadTexture("res/dl11/fits.png", record(heard, 3));
    const bool rest = untilHeard(heard, 3);
    // Loading a file that was not written drops the limit set above before any check can end the
    // test.
    Settings::loadForTesting(assets_ + "no-settings.json");
    ASSERT_TRUE(endless && rest);
    for (const Heard& h : heard) EXPECT_EQ(h.ok, h.tag == 3) << h.path;
    const std::string text = log.text();
    for (const char* name : {"endless", "big"}) {
        const std::string rel = std::string("res/dl11/") + name + ".png";
        EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:" + rel + ", larger than 100000 bytes"), 1u)
            << text;
        // Other failed transfers log ", times:N" and try again. A body that is too large would be
        // too large again, so no such line may appear.
        EXPECT_EQ(resfix::countOf(text, "ResourceMgr::download fail:" + rel + ", times:"), 0u) << "no retry";
    }
    // One request, against the five that an ordinary failure would cause.
    EXPECT_EQ(ask("hits/endless"), "1");
    std::vector<std::string> seen = requests("res");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "res/dl11/big.png?v=0"), 1);
    EXPECT_EQ(httptest::listDir(data_ + "main/data/res/dl11"), std::vector<std::string>{"fits.png"});
    EXPECT_TRUE(httptest::listDir(data_ + "temp/data/res/dl11").empty()) << "no partial file is left";
}

}  // namespace
