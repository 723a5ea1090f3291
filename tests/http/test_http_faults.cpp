// Bad input, misbehaving servers, and handlers that reach back into their task.
#include <map>

#include "HttpTransfer.h"
#include "http_test_support.h"
#include "lib/common/Settings.h"

using namespace httptest;
using cocos2d::Ref;

namespace {

class HttpFaults : public HttpTest {};

// Returns the server's count for a route, or -1 when the request is refused, fails or brings no
// body. The server is shared between tests, so callers compare two readings instead of trusting
// one total.
int hits(const std::string& route) {
    // Asked with a task of our own, so the count comes from the server.
    HttpRequester r;
    std::string body;
    bool done = false;
    r.setCallback([&](const std::string&, const std::string&, const std::string& b, int, int) {
        body = b;
        done = true;
    });
    // A refused request never calls back, so waiting for done would only run into the wait's
    // limit.
    if (r.addRequest(Server::get().url("/hits/" + route), "", 10) < 0) return -1;
    // This requester is built with the plain constructor and so is not in the manager's list. The
    // second lambda is what ticks it.
    runUntil([&] { return done; }, [&] { r.update(); });
    // The reply has to start with a decimal number, because std::stoi throws on anything else.
    return body.empty() ? -1 : std::stoi(body);
}

}  // namespace

// Refusal happens in addRequest itself: false from the downloader and the uploader, -1 from the
// requester, and no callback later.
TEST_F(HttpFaults, FileAndFtpUrlsAreRefusedByEveryTask) {
    writeRaw(at("local.txt"), "local secret");
    HttpDownloader* d = HttpDownloader::create();
    HttpRequester* r = HttpRequester::create();
    HttpUploader* u = HttpUploader::create();
    ASSERT_TRUE(d && r && u);
    Calls calls;
    d->setCallback(calls.download());
    r->setCallback(calls.request());
    u->setCallback(calls.upload());
    const std::vector<std::string> bad = {"file://" + at("local.txt"), "FILE://" + at("local.txt"),
                                          "ftp://127.0.0.1/x", "ftp.example.com/x", "gopher://127.0.0.1/",
                                          "dict://127.0.0.1/", "not a url at all"};
    for (const std::string& b : bad) {
        EXPECT_FALSE(d->addRequest(b, "", 0)) << b;
        // Asked again with a target path, because the refusal must also come before any file is
        // created.
        EXPECT_FALSE(d->addRequest(b, at("copy.txt"), 0)) << b;
        EXPECT_EQ(r->addRequest(b, "", 0), -1) << b;
        // The file to upload does exist, so the refusal can only be due to the URL.
        EXPECT_FALSE(u->addRequest(b, at("local.txt"), 0)) << b;
    }
    frames(1);  // the pool lets go; the next pass would drop them, so tick them by hand
    for (int i = 0; i < 20; ++i) {
        // The list's reference alone keeps these three unretained tasks alive here. Twenty ticks
        // give a transfer that was started by mistake the chance to call back.
        d->update();
        r->update();
        u->update();
    }
    EXPECT_EQ(calls.size(), 0u);
    EXPECT_FALSE(exists(at("copy.txt")));
    // Listing the whole directory also catches a partial file left under some other name than
    // copy.txt.
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"local.txt"});
}

TEST_F(HttpFaults, ARedirectToAFileUrlIsNotFollowed) {
    writeRaw(at("local.txt"), "local secret");
    HttpDownloader* d = HttpDownloader::create();
    // Without this retain the list would hold the last reference after the first frame, and the
    // next pass would drop the task in mid-transfer.
    d->retain();
    Calls calls;
    d->setCallback(calls.download());
    // The first URL is plain http, so the request is accepted. The refusal of the redirect's
    // target shows up later, as a callback with size -1.
    ASSERT_TRUE(d->addRequest(url("/redirect?to=file://" + at("local.txt")), "", 10));
    ASSERT_TRUE(framesUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].size, -1);
    // Checked apart from the size, so that a failed transfer cannot hand over the file's text
    // either.
    EXPECT_EQ(calls[0].body.find("secret"), std::string::npos);
    d->release();
}

TEST_F(HttpFaults, ARedirectLoopEndsAfterTenRedirects) {
    HttpDownloader* d = HttpDownloader::create();
    d->retain();
    Calls calls;
    d->setCallback(calls.download());
    const int before = hits("loop");
    // A failed reading of -1 would spoil the difference below: 11 new hits on a count of 0 would
    // come out as 11 - (-1) = 12.
    ASSERT_GE(before, 0);
    ASSERT_TRUE(d->addRequest(url("/loop/0"), "", 10));
    ASSERT_TRUE(framesUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].size, -1);
    EXPECT_EQ(hits("loop") - before, 11);  // the first request and ten followed redirects
    d->release();
}

TEST_F(HttpFaults, AStalledServerHitsTheTasksTimeOut) {
    // A limit of 1 second means 11 in all (1 + the 10-second allowance).
    HttpDownloader* d = HttpDownloader::create();
    HttpRequester* r = HttpRequester::create();
    d->retain();
    r->retain();
    Calls calls;
    d->setCallback(calls.download());
    r->setCallback(calls.request());
    const std::string target = at("stalled.bin");
    // The target exists beforehand, to show that a download that fails leaves the old file as it
    // was.
    writeRaw(target, "old content");
    ASSERT_TRUE(d->addRequest(url("/stall"), target, 1));
    ASSERT_GE(r->addRequest(url("/stall"), "", 1), 0);
    // This wait gets limits of its own, since both tasks may need the full 11 seconds before they
    // call back.
    ASSERT_TRUE(framesUntil([&] { return calls.size() == 2; }, 400000, 90));
    for (const Call& c : calls.list) EXPECT_EQ(c.size, -1);
    EXPECT_EQ(readRaw(target), "old content");
    // Size -1 stands for any failure. The log text shows that this one came from the time limit.
    EXPECT_NE(log_.text().find("Timeout was reached"), std::string::npos);
    d->release();
    r->release();
}

TEST_F(HttpFaults, AServerThatClosesMidBodyFailsTheTask) {
    HttpDownloader* d = HttpDownloader::create();
    d->retain();
    Calls calls;
    d->setCallback(calls.download());
    ASSERT_TRUE(d->addRequest(url("/close"), "", 10));
    // Downloads are keyed by URL, so the query makes this a second transfer. The bare "/close"
    // would find the record of the first one and start nothing.
    ASSERT_TRUE(d->addRequest(url("/close?to-file"), at("closed.bin"), 10));
    ASSERT_TRUE(framesUntil([&] { return calls.size() == 2; }));
    for (const Call& c : calls.list) {
        EXPECT_EQ(c.size, -1);
        // Bytes that came in before the connection closed are dropped, not handed over as a short
        // body.
        EXPECT_EQ(c.body, "");
    }
    EXPECT_FALSE(exists(at("closed.bin")));
    d->release();
}

// --- handlers that reach back into their own task ---------------------------

TEST_F(HttpFaults, ATaskReleasedForTheLastTimeInsideItsOwnCallbackGoesAfterTheTick) {
    writeRaw(Server::get().file("last.bin"), "last");
    writeRaw(at("up.bin"), "up");
    const int32_t before = Ref::getReferenceTotal();
    // Made with the plain constructor: the handler's release is the last one.
    auto* d = new HttpDownloader();
    auto* r = new HttpRequester();
    auto* u = new HttpUploader();
    int called = 0;
    d->setCallback([&](const std::string& url, const std::string& path, const std::string& body, int size) {
        ++called;
        // The tick holds a reference of its own while it runs, so this release does not destroy
        // the task under its own callback. The end of the tick does that.
        d->release();
        // Everything handed in is still readable after the release.
        EXPECT_EQ(body + path + url.substr(0, 4) + std::to_string(size), "lasthttp4");
    });
    r->setCallback([&](const std::string& url, const std::string&, const std::string& body, int size, int) {
        ++called;
        r->release();
        // "x" is the echoed query, "http" the start of the URL and 1 the size of the body.
        EXPECT_EQ(body + url.substr(0, 4) + std::to_string(size), "xhttp1");
    });
    u->setCallback([&](const std::string&, const std::string& path, const std::string&, int size) {
        ++called;
        u->release();
        EXPECT_EQ(path, at("up.bin"));
        EXPECT_EQ(size, 2);
    });
    ASSERT_TRUE(d->addRequest(url("/files/last.bin"), "", 10));
    ASSERT_GE(r->addRequest(url("/echo?x"), "", 10), 0);
    ASSERT_TRUE(u->addRequest(url("/put/last.bin"), at("up.bin"), 10));
    // Each task is ticked until its callback has run (and the task is gone).
    bool dDone = false, rDone = false, uDone = false;
    runUntil([&] { return dDone && rDone && uDone; },
             [&] {
                 // The count is compared around each tick, so a task's flag is set in the same
                 // round in which its callback ran. By then the task is destroyed, and one more
                 // update() would use a dead pointer.
                 int was = called;
                 if (!dDone) d->update();
                 if (called != was) dDone = true;
                 was = called;
                 if (!rDone) r->update();
                 if (called != was) rDone = true;
                 was = called;
                 if (!uDone) u->update();
                 if (called != was) uDone = true;
             });
    EXPECT_EQ(called, 3);
    // The total is back at its starting value only if all three tasks were destroyed and nothing
    // else kept a reference.
    EXPECT_EQ(Ref::getReferenceTotal(), before);
}

TEST_F(HttpFaults, DelRequestInsideACallbackOfItsOwnAndAnotherUrl) {
    writeRaw(Server::get().file("quick.bin"), "quick");
    HttpDownloader* d = HttpDownloader::create();
    d->retain();
    const std::string quick = url("/files/quick.bin");
    const std::string slow = url("/slow?bytes=100000&ms=20");
    Calls calls;
    d->setCallback([&](const std::string& u, const std::string& p, const std::string& b, int s) {
        calls.list.push_back({u, p, b, s, 0});
        // The record of the running callback is deleted here while its strings are still in use,
        // so the delete must not free what the handler was given.
        d->delRequest(u);  // its own, already finished
        d->delRequest(slow);
        EXPECT_EQ(u, quick);  // the string it was handed is still alive
    });
    // The slow transfer is added first, so that it is under way when the quick one finishes and
    // its callback cancels it.
    ASSERT_TRUE(d->addRequest(slow, at("slow.bin"), 30));
    ASSERT_TRUE(d->addRequest(quick, "", 30));
    ASSERT_TRUE(framesUntil([&] { return calls.size() >= 1; }));
    // The extra frames leave time for a cancelled transfer to call back after all. The count must
    // still be 1.
    frames(100);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, "quick");
    EXPECT_FALSE(exists(at("slow.bin")));
    // An empty listing means that the cancelled download took its partial file with it, whatever
    // its name was.
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{});
    d->release();
}

// A download or an upload asked for again from inside its own callback finds
// its finished record still in place (until the tick's sweep): true, and
// nothing starts. Requests are not keyed by URL, so a repeated one runs.
TEST_F(HttpFaults, AnUrlAskedForAgainFromItsOwnCallbackStartsNothing) {
    const std::string name = "again.bin";
    writeRaw(Server::get().file(name), "first");
    writeRaw(at("up.bin"), "abc");
    HttpDownloader* d = HttpDownloader::create();
    HttpUploader* u = HttpUploader::create();
    HttpRequester* r = HttpRequester::create();
    d->retain();
    u->retain();
    r->retain();
    const std::string target = at("again.bin");
    Calls downs, ups, reqs;
    d->setCallback([&](const std::string& gotUrl, const std::string& p, const std::string& b, int s) {
        downs.list.push_back({gotUrl, p, b, s, 0});
        // The server's file changes from 5 to 7 bytes before the repeat, so a transfer that did
        // start again would show in both the size and the content.
        writeRaw(Server::get().file(name), "second!");
        EXPECT_TRUE(d->addRequest(gotUrl, p, 10));
        // The URL alone is the key. Another target path does not make this a new download, so
        // elsewhere.bin must never appear.
        EXPECT_TRUE(d->addRequest(gotUrl, at("elsewhere.bin"), 10));
    });
    u->setCallback([&](const std::string& gotUrl, const std::string& p, const std::string& b, int s) {
        ups.list.push_back({gotUrl, p, b, s, 0});
        EXPECT_TRUE(u->addRequest(gotUrl, p, 10));
    });
    r->setCallback([&](const std::string& gotUrl, const std::string& p, const std::string& b, int s, int id) {
        reqs.list.push_back({gotUrl, p, b, s, id});
        // Only the first answer sends a repeat. Without this condition each repeated request would
        // send another, without end.
        if (reqs.size() == 1) {
            EXPECT_GE(r->addRequest(gotUrl, p, 10), 0);
        }
    });
    const int putsBefore = hits("put");
    ASSERT_TRUE(d->addRequest(url("/files/" + name), target, 10));
    ASSERT_TRUE(u->addRequest(url("/put/twice.bin"), at("up.bin"), 10));
    ASSERT_GE(r->addRequest(url("/echo?"), "twice", 10), 0);
    ASSERT_TRUE(framesUntil([&] { return downs.size() >= 1 && ups.size() >= 1 && reqs.size() >= 2; }));
    // These frames would reveal an unwanted repeat, and they also let the sweep remove the
    // finished records before the URL is used again below.
    frames(100);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].size, 5);
    EXPECT_EQ(readRaw(target), "first");
    EXPECT_FALSE(exists(at("elsewhere.bin")));
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].size, 3);
    // The server's own count is needed here, because a second upload that never called back would
    // not show in ups.
    EXPECT_EQ(hits("put") - putsBefore, 1);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].body, "twice");
    EXPECT_NE(reqs[0].id, reqs[1].id);

    // Once the sweep has run, the same URL is a new transfer.
    ASSERT_TRUE(d->addRequest(url("/files/" + name), target, 10));
    // The second callback asks for the same URL again and once more starts nothing, so the count
    // settles at 2.
    ASSERT_TRUE(framesUntil([&] { return downs.size() >= 2; }));
    EXPECT_EQ(downs[1].size, 7);
    EXPECT_EQ(readRaw(target), "second!");
    d->release();
    u->release();
    r->release();
}

TEST_F(HttpFaults, ACallbackMayReplaceItselfAndTickItsTaskAgain) {
    writeRaw(Server::get().file("one.bin"), "1");
    writeRaw(Server::get().file("two.bin"), "22");
    HttpDownloader* d = HttpDownloader::create();
    d->retain();
    Calls later;
    int first = 0;
    d->setCallback([&](const std::string&, const std::string&, const std::string&, int) {
        ++first;
        d->update();  // a nested tick does nothing
        // This replaces the handler that is running at this moment. The lambda and its captures
        // must outlive the swap, because the next line still uses d.
        d->setCallback(later.download());
        d->addRequest(url("/files/two.bin"), "", 10);
    });
    ASSERT_TRUE(d->addRequest(url("/files/one.bin"), "", 10));
    ASSERT_TRUE(framesUntil([&] { return later.size() == 1; }));
    // The answer for two.bin goes to the new handler only, so the old one has run once.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later[0].body, "22");
    d->release();
}

TEST_F(HttpFaults, TheManagerDestroyedFromACallbackInsideThePass) {
    writeRaw(Server::get().file("teardown.bin"), "t");
    HttpDownloader* d = HttpDownloader::create();
    // A second listed task with no request shows that the whole list is let go, not just the task
    // whose callback asked for it.
    HttpDownloader* other = HttpDownloader::create();
    d->retain();
    other->retain();
    int called = 0;
    d->setCallback([&](const std::string&, const std::string&, const std::string&, int) {
        ++called;
        HttpManager::destroyInstance();
        EXPECT_TRUE(HttpManager::getInstance()->contains(d));  // the pass is still walking
    });
    ASSERT_TRUE(d->addRequest(url("/files/teardown.bin"), "", 10));
    ASSERT_TRUE(framesUntil([&] { return called == 1; }));
    // The destruction asked for inside the callback is carried out when the pass ends, so the
    // instance is gone once the frame is over.
    EXPECT_FALSE(HttpManager::hasInstance());
    // One reference is left, the test's own retain. The pool's went at the end of a frame and the
    // list's with the manager.
    EXPECT_EQ(d->getReferenceCount(), 1u);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    d->release();
    other->release();
}

TEST_F(HttpFaults, SixteenPendingAndACallbackMaySendTheNext) {
    HttpRequester* r = HttpRequester::create();
    r->retain();
    Calls calls;
    // addRequest gives an id or -1, so -2 can only mean that the callback never ran.
    int chained = -2;
    r->setCallback([&](const std::string& u, const std::string& p, const std::string& b, int s, int id) {
        calls.list.push_back({u, p, b, s, id});
        // The request that has just finished no longer takes up one of the sixteen places. If it
        // did, this call would give -1.
        if (calls.size() == 1) chained = r->addRequest(url("/echo?chained"), "", 10);
    });
    for (int i = 0; i < 16; ++i) ASSERT_GE(r->addRequest(url("/slow?bytes=1024&ms=50"), "", 10), 0);
    ASSERT_TRUE(framesUntil([&] { return calls.size() >= 17; }));
    EXPECT_GE(chained, 0);
    r->release();
}

// --- bodies kept in memory ----------------------------------------------------

TEST_F(HttpFaults, InMemoryBodiesStopAtTheLimitCountedAfterDecoding) {
    writeRaw(at("settings.json"), "{\"http_memory_body_limit\": 1000}");
    Settings::loadForTesting(at("settings.json"));
    HttpDownloader* d = HttpDownloader::create();
    HttpRequester* r = HttpRequester::create();
    d->retain();
    r->retain();
    Calls downs, reqs;
    d->setCallback(downs.download());
    r->setCallback(reqs.request());
    // Announced sizes past the limit are refused before the body arrives;
    // /gzip sends about 100 bytes that decode to 2,880.
    ASSERT_TRUE(d->addRequest(url("/big?bytes=1000"), "", 10));
    // One byte over the limit fails, while exactly 1000 bytes, asked for above, are accepted.
    ASSERT_TRUE(d->addRequest(url("/big?bytes=1001"), "", 10));
    ASSERT_TRUE(d->addRequest(url("/big?bytes=5000&file"), at("big.bin"), 10));
    const int gzipId = r->addRequest(url("/gzip"), "", 10);
    const int bigId = r->addRequest(url("/big?bytes=5000"), "", 10);
    const int smallId = r->addRequest(url("/big?bytes=900"), "", 10);
    ASSERT_TRUE(gzipId >= 0 && bigId >= 0 && smallId >= 0);
    const bool done = framesUntil([&] { return downs.size() == 3 && reqs.size() == 3; });
    // The settings are global. They go back to the defaults before the ASSERT, which would
    // otherwise leave the small limit in force for later tests.
    Settings::loadForTesting(at("no-settings.json"));
    ASSERT_TRUE(done);

    std::map<std::string, int> downSizes, reqSizes;
    // Transfers may finish in any order, so results are looked up by the tail of the URL, such as
    // "/big?bytes=1001".
    for (const Call& c : downs.list) downSizes[c.url.substr(c.url.find("/big"))] = c.size;
    for (const Call& c : reqs.list) {
        reqSizes[c.url.substr(c.url.rfind('/'))] = c.size;
        if (c.size < 0) {
            EXPECT_EQ(c.body, "");
        }
    }
    EXPECT_EQ(downSizes["/big?bytes=1000"], 1000);
    EXPECT_EQ(downSizes["/big?bytes=1001"], -1);
    EXPECT_EQ(downSizes["/big?bytes=5000&file"], 5000);  // files are not held in memory
    EXPECT_EQ(readRaw(at("big.bin")), pattern(5000));
    EXPECT_EQ(reqSizes["/gzip"], -1);
    EXPECT_EQ(reqSizes["/big?bytes=5000"], -1);
    EXPECT_EQ(reqSizes["/big?bytes=900"], 900);
    // The three are the download of 1001 bytes, the gzip body and the request for 5000 bytes. The
    // 5000 bytes that went to a file are not among them.
    EXPECT_EQ(countOf(log_.text(), "larger than the in-memory limit"), 3u) << log_.text();
    d->release();
    r->release();
}

// --- bodies written to files --------------------------------------------------

TEST_F(HttpFaults, FileBodiesStopAtTheFileLimitAndLeaveNothingBehind) {
    writeRaw(at("settings.json"), "{\"http_file_body_limit\": 100000}");
    Settings::loadForTesting(at("settings.json"));
    writeRaw(at("kept.bin"), "old content");
    HttpDownloader* d = HttpDownloader::create();
    d->retain();
    Calls calls;
    std::map<std::string, bool> atLimit;
    d->setCallback([&](const std::string& u, const std::string& p, const std::string& b, int s) {
        calls.list.push_back({u, p, b, s, 0});
        // Asked inside the callback, while the finished record is still in place. The tick's sweep
        // removes it afterwards.
        atLimit[u.substr(u.rfind('/'))] = d->stoppedAtLimit(u);
    });
    // A body without a length that never ends, one announced past the limit,
    // one exactly at it, and the endless one again over an existing file.
    ASSERT_TRUE(d->addRequest(url("/endless"), at("endless.bin"), 30));
    ASSERT_TRUE(d->addRequest(url("/big?bytes=100001"), at("over.bin"), 30));
    ASSERT_TRUE(d->addRequest(url("/big?bytes=100000"), at("at.bin"), 30));
    // The longer path makes this a separate transfer, as "/endless" is already in use as a key.
    // After the rfind it appears as "/again".
    ASSERT_TRUE(d->addRequest(url("/endless/again"), at("kept.bin"), 30));
    const bool done = framesUntil([&] { return calls.size() == 4; });
    Settings::loadForTesting(at("no-settings.json"));
    ASSERT_TRUE(done);
    std::map<std::string, int> sizes;
    for (const Call& c : calls.list) sizes[c.url.substr(c.url.rfind('/'))] = c.size;
    EXPECT_EQ(sizes, (std::map<std::string, int>{
                         {"/endless", -1}, {"/again", -1}, {"/big?bytes=100001", -1}, {"/big?bytes=100000", 100000}}));
    // This tells a stop at the limit from other failures, which also give -1. A body of exactly
    // 100000 bytes is not a stop.
    EXPECT_EQ(atLimit, (std::map<std::string, bool>{
                           {"/endless", true}, {"/again", true}, {"/big?bytes=100001", true}, {"/big?bytes=100000", false}}));
    EXPECT_EQ(readRaw(at("at.bin")), pattern(100000));
    EXPECT_EQ(readRaw(at("kept.bin")), "old content");
    EXPECT_EQ(listDir(dir_), (std::vector<std::string>{"at.bin", "kept.bin", "settings.json"}))
        << "no partial file is left";
    // Both endless bodies and the announced 100001 bytes each log one line.
    EXPECT_EQ(countOf(log_.text(), "larger than the limit for files, setting http_file_body_limit"), 3u) << log_.text();
    d->release();
}

TEST_F(HttpFaults, TheBodyLimitsAreSettingsWithPositiveValues) {
    const struct {
        const char* key;
        // A pointer to the function rather than a value, because the limit has to be read afresh
        // after every reload.
        long long (*limit)();
        long long byDefault;
    } limits[] = {{"http_memory_body_limit", httpdetail::memoryBodyLimit, 64LL * 1024 * 1024},
                  {"http_file_body_limit", httpdetail::fileBodyLimit, 4LL * 1024 * 1024 * 1024}};
    for (const auto& l : limits) {
        const std::string key = std::string("\"") + l.key + "\": ";
        // A missing key, zero, a negative number and a string all have to fall back to the
        // default.
        for (const std::string& text : {std::string("{}"), "{" + key + "0}", "{" + key + "-5}", "{" + key + "\"big\"}"}) {
            writeRaw(at("settings.json"), text);
            Settings::loadForTesting(at("settings.json"));
            EXPECT_EQ(l.limit(), l.byDefault) << text;
        }
        // This value does not fit in 32 bits, so it would come back changed if the limit passed
        // through an int on the way.
        writeRaw(at("settings.json"), "{" + key + "123456789012}");
        Settings::loadForTesting(at("settings.json"));
        EXPECT_EQ(l.limit(), 123456789012LL) << l.key;
    }
    Settings::loadForTesting(at("no-settings.json"));
}
