// HttpDownloader against the local server.
#include <sys/resource.h>

#include "http_test_support.h"

using namespace httptest;

namespace {

// Drives one HttpDownloader against the local server and checks both what its callbacks report and
// what is left on disk. A typical test puts bytes in the server's folder, calls addRequest, then
// runs frames until enough calls have gathered in calls_. An empty target path asks for the body
// in memory; with a path the body goes to that file and the callback's body is empty. A size of -1
// reports failure, which keeps it apart from an empty body of size 0. calls_ is not cleared during
// a test, so later waits pass a running total.
class HttpDownload : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the setup would go on with no server or work folder.
        if (HasFatalFailure()) return;
        d_ = HttpDownloader::create();
        ASSERT_NE(d_, nullptr);
        // frame() clears the autorelease pool, so the test holds a reference of its own for as
        // long as it uses d_.
        d_->retain();  // as a script keeps its task
        d_->setCallback(calls_.download());
    }
    void TearDown() override {
        // d_ is still null when SetUp stopped early. The reference is given back before the base
        // class destroys the manager and clears the pool.
        if (d_) d_->release();
        HttpTest::TearDown();
    }

    // True once at least n calls have arrived, false if framesUntil reaches its frame or time
    // bound first. More than n may be there, so tests that need an exact count check it
    // separately.
    bool waitCalls(size_t n) {
        return framesUntil([&] { return calls_.size() >= n; });
    }

    HttpDownloader* d_ = nullptr;
    // The installed callback keeps a pointer to this object, so it has to live as long as the task
    // can call back.
    Calls calls_;
};

}  // namespace

TEST_F(HttpDownload, ToAFileInAMissingFolderWithItsSize) {
    const std::string bytes = noise(100000, 2);
    writeRaw(Server::get().file("blob.bin"), bytes);
    const std::string target = at("new/deeper/blob.bin");
    ASSERT_TRUE(d_->addRequest(url("/files/blob.bin"), target, 30));
    ASSERT_TRUE(waitCalls(1));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].url, url("/files/blob.bin"));
    EXPECT_EQ(calls_[0].second, target);
    EXPECT_EQ(calls_[0].body, "");
    EXPECT_EQ(calls_[0].size, 100000);
    EXPECT_EQ(readRaw(target), bytes);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(listDir(at("new/deeper")), std::vector<std::string>{"blob.bin"});
}

TEST_F(HttpDownload, ToMemoryWithItsSize) {
    const std::string bytes = noise(70000, 3);
    writeRaw(Server::get().file("mem.bin"), bytes);
    ASSERT_TRUE(d_->addRequest(url("/files/mem.bin"), "", 0));
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].second, "");
    EXPECT_EQ(calls_[0].size, 70000);
    EXPECT_EQ(calls_[0].body, bytes);
}

TEST_F(HttpDownload, AnEmptyBodyIsASuccessOfSizeZero) {
    writeRaw(Server::get().file("empty.bin"), "");
    ASSERT_TRUE(d_->addRequest(url("/files/empty.bin"), "", 0));
    // Requests are matched by URL, as the duplicate test below shows, so the query makes this a
    // second download rather than a repeat of the first.
    ASSERT_TRUE(d_->addRequest(url("/files/empty.bin?file"), at("empty.bin"), 0));
    ASSERT_TRUE(waitCalls(2));
    EXPECT_EQ(calls_[0].size, 0);
    EXPECT_EQ(calls_[1].size, 0);
    EXPECT_TRUE(exists(at("empty.bin")));
}

TEST_F(HttpDownload, NotFoundAndServerErrorGiveMinusOne) {
    ASSERT_TRUE(d_->addRequest(url("/status/404"), "", 0));
    ASSERT_TRUE(d_->addRequest(url("/status/500"), at("err/500.bin"), 0));
    ASSERT_TRUE(waitCalls(2));
    for (const Call& c : calls_.list) {
        EXPECT_EQ(c.size, -1) << c.url;
        EXPECT_EQ(c.body, "") << c.url;  // the error page is not handed on
    }
    EXPECT_FALSE(exists(at("err/500.bin")));
    // listDir also gives an empty list for a folder it cannot open, so this holds whether or not
    // the folder was made; it rules out a leftover partial file.
    EXPECT_EQ(listDir(at("err")), std::vector<std::string>{});
}

TEST_F(HttpDownload, ARedirectIsFollowed) {
    writeRaw(Server::get().file("moved.bin"), "moved here");
    ASSERT_TRUE(d_->addRequest(url("/redirect?to=/files/moved.bin"), "", 0));
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, 10);
    EXPECT_EQ(calls_[0].body, "moved here");
}

TEST_F(HttpDownload, ADuplicateRequestGivesOneCallbackAndKeepsTheFirstPath) {
    const std::string u = url("/slow?bytes=8192&ms=20");
    ASSERT_TRUE(d_->addRequest(u, at("first.bin"), 30));
    frame();
    // Same URL with another target: the call still returns true, but the request adds no download
    // of its own.
    ASSERT_TRUE(d_->addRequest(u, at("second.bin"), 5));
    ASSERT_TRUE(waitCalls(1));
    // waitCalls stops at the first call, so these extra frames give a wrong second one time to
    // show up.
    frames(50);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].second, at("first.bin"));
    EXPECT_EQ(calls_[0].size, 8192);
    EXPECT_EQ(readRaw(at("first.bin")), pattern(8192));
    EXPECT_FALSE(exists(at("second.bin")));
}

TEST_F(HttpDownload, AnExistingFileSurvivesAFailedDownload) {
    const std::string target = at("keep.bin");
    writeRaw(target, "old content");
    ASSERT_TRUE(d_->addRequest(url("/status/500"), target, 0));
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, -1);
    EXPECT_EQ(readRaw(target), "old content");

    // A server that closes mid-body, after some bytes did arrive.
    ASSERT_TRUE(d_->addRequest(url("/close"), target, 0));
    ASSERT_TRUE(waitCalls(2));
    EXPECT_EQ(calls_[1].size, -1);
    EXPECT_EQ(readRaw(target), "old content");
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"keep.bin"});

    // And a good download replaces it whole.
    writeRaw(Server::get().file("fresh.bin"), "fresh");
    ASSERT_TRUE(d_->addRequest(url("/files/fresh.bin"), target, 0));
    ASSERT_TRUE(waitCalls(3));
    EXPECT_EQ(calls_[2].size, 5);
    // The new body is 5 bytes and the old one 11, so writing over the start of the old file would
    // leave a tail and fail here.
    EXPECT_EQ(readRaw(target), "fresh");
}

TEST_F(HttpDownload, TheTargetIsNotTouchedBeforeTheDownloadEnds) {
    const std::string target = at("slow.bin");
    writeRaw(target, "old content");
    ASSERT_TRUE(d_->addRequest(url("/slow?bytes=8192&ms=20"), target, 30));
    frames(20);
    EXPECT_EQ(readRaw(target), "old content");
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(readRaw(target), pattern(8192));
}

TEST_F(HttpDownload, AShortWriteFailsTheTransferAndKeepsTheOldFile) {
    // Written before the limit is lowered, since 200000 bytes would not fit under it either. The
    // server is a process of its own and keeps its own limit.
    writeRaw(Server::get().file("large.bin"), noise(200000, 4));
    const std::string target = at("short.bin");
    writeRaw(target, "old content");

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write reports an error the downloader can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 50000;  // files may not grow past this: the download's writes come up short
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // Results are kept in variables rather than asserted here, because a failing ASSERT would
    // return with the tight limit and the ignored signal still in place for later tests. If the
    // request does not start, the wait is skipped.
    bool started = d_->addRequest(url("/files/large.bin"), target, 30);
    bool finished = started && waitCalls(1);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(started);
    ASSERT_TRUE(finished);
    EXPECT_EQ(calls_[0].size, -1);
    EXPECT_EQ(readRaw(target), "old content");
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"short.bin"});
}

TEST_F(HttpDownload, DelRequestCancelsWithoutACallbackAndKeepsTheLastTotals) {
    const std::string target = at("cancel.bin");
    writeRaw(target, "old content");
    const std::string u = url("/slow?bytes=200000&ms=5");
    ASSERT_TRUE(d_->addRequest(u, target, 30));
    // Waits for counted progress, so the cancel hits a transfer under way and the saved totals are
    // not just zeros.
    ASSERT_TRUE(framesUntil([&] { return d_->getDownloadSize() > 0.0; }));
    const double size = d_->getDownloadSize();
    const double speed = d_->getDownloadSpeed();
    d_->delRequest(u);
    frames(20);
    EXPECT_EQ(calls_.size(), 0u);
    // Exact comparison of doubles is right here: the values must be left alone, not computed
    // again.
    EXPECT_EQ(d_->getDownloadSize(), size);
    EXPECT_EQ(d_->getDownloadSpeed(), speed);
    EXPECT_EQ(readRaw(target), "old content");
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"cancel.bin"});
    d_->delRequest(u);  // gone already: nothing happens
    d_->delRequest(url("/never"));
}

TEST_F(HttpDownload, SeveralAtOnceEachWithItsOwnCallback) {
    for (int i = 0; i < 8; ++i) writeRaw(Server::get().file("many" + std::to_string(i)), noise(3000 + i, 10 + i));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(d_->addRequest(url("/files/many" + std::to_string(i)), at("many/" + std::to_string(i)), 30));
    ASSERT_TRUE(waitCalls(8));
    for (const Call& c : calls_.list) {
        // Calls may come in any order, so the index is read back from the last digit of the URL,
        // which works for fewer than ten files. For many5 that gives 3005 bytes made with salt 15.
        std::string n = c.url.substr(c.url.size() - 1);
        EXPECT_EQ(c.size, 3000 + std::stoi(n));
        EXPECT_EQ(readRaw(at("many/" + n)), noise(3000 + std::stoi(n), 10 + std::stoi(n)));
    }
}

TEST_F(HttpDownload, AnUnopenableTargetGivesFalseAndNoCallback) {
    writeRaw(at("plainfile"), "x");
    // A folder that cannot be made, because a file sits where it should be.
    EXPECT_FALSE(d_->addRequest(url("/files/blob.bin"), at("plainfile/sub/x.bin"), 0));
    // The refusal came straight from addRequest; these frames show that no late callback follows
    // it.
    frames(20);
    EXPECT_EQ(calls_.size(), 0u);
}

TEST_F(HttpDownload, ANewCallbackReplacesTheOld) {
    writeRaw(Server::get().file("cb.bin"), "cb");
    // The callback points into this local, so it must not run after the test body ends. The wait
    // below sees the only request finish first.
    Calls other;
    EXPECT_TRUE(d_->setCallback(other.download()));
    ASSERT_TRUE(d_->addRequest(url("/files/cb.bin"), "", 0));
    ASSERT_TRUE(framesUntil([&] { return other.size() == 1; }));
    EXPECT_EQ(calls_.size(), 0u);
}

TEST_F(HttpDownload, WithoutACallbackTheDownloadStillHappens) {
    writeRaw(Server::get().file("nocb.bin"), "quiet");
    d_->setCallback(nullptr);
    ASSERT_TRUE(d_->addRequest(url("/files/nocb.bin"), at("nocb.bin"), 0));
    // With no callback to count, the target's appearance marks the end, as the file is put in
    // place only when the download is done.
    ASSERT_TRUE(framesUntil([&] { return exists(at("nocb.bin")); }));
    EXPECT_EQ(readRaw(at("nocb.bin")), "quiet");
}

TEST_F(HttpDownload, StalePartialFilesInTheTargetsFolderAreRemovedFirst) {
    // A process that has ended, as one killed midway through a download.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    // _exit skips exit handlers and static destructors; a plain exit in the child could run the
    // Server destructor and remove the folder the parent still uses.
    if (gone == 0) _exit(0);
    // Until it is reaped, an ended child still holds its process id and would look alive.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // Builds name.pid.n.part, so process 1234 with number 3 gives target.bin.1234.3.part.
    auto part = [](const std::string& name, long pid, int n) {
        return name + "." + std::to_string(pid) + "." + std::to_string(n) + ".part";
    };
    writeRaw(Server::get().file("fresh.bin"), "fresh");
    // Every stale partial file in the folder goes with the first download into it.
    const std::vector<std::string> stale = {part("target.bin", gone, 3), part("other.bin", gone, 1)};
    const std::vector<std::string> kept = {
        part("target.bin", getppid(), 1),                 // a live process's download
        part("target.bin", getpid(), 99),                 // this process's own
        "target.bin." + std::to_string(gone) + ".part",   // not a name downloads make
        part("", gone, 1),                                 // nor this
        "target.bin.old",
    };
    for (const std::string& k : stale) writeRaw(at(k), "half");
    for (const std::string& k : kept) writeRaw(at(k), "keep");
    ASSERT_TRUE(d_->addRequest(url("/files/fresh.bin"), at("target.bin"), 10));
    // Checked before any frame runs, so the clearing has to happen inside addRequest itself.
    for (const std::string& k : stale) EXPECT_FALSE(exists(at(k))) << k;
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, 5);
    std::vector<std::string> expected = kept;
    expected.push_back("target.bin");
    // listDir returns sorted names, so the expected list is sorted to match. The exact match also
    // shows that this download left no partial file of its own.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listDir(dir_), expected);
    for (const std::string& k : stale)
        EXPECT_NE(log_.text().find("removed the stale partial file " + dir_ + "/" + k), std::string::npos)
            << log_.text();
}

TEST_F(HttpDownload, BodiesAroundTheReceiveBufferArriveWholeToFilesAndMemory) {
    // The downloader reads up to 512 KiB at a time and writes files unbuffered:
    // bodies just under, at and over that, and one of many reads, arrive byte
    // for byte, into a folder that is there, one that is not yet, and memory.
    const size_t kBuffer = 512 * 1024;
    // In bytes: 1, 524287, 524288, 524289 and 3145735, the last being six full buffers and 7 bytes
    // more.
    const std::vector<size_t> sizes = {1, kBuffer - 1, kBuffer, kBuffer + 1, 6 * kBuffer + 7};
    for (size_t i = 0; i < sizes.size(); ++i)
        writeRaw(Server::get().file("around" + std::to_string(i)), noise(sizes[i], 40 + static_cast<unsigned>(i)));
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string u = url("/files/around" + std::to_string(i));
        ASSERT_TRUE(d_->addRequest(u, at("around" + std::to_string(i)), 30));
        // The query strings make three distinct URLs for each file, so none is dropped as a
        // duplicate and 15 calls are due in all.
        ASSERT_TRUE(d_->addRequest(u + "?fresh", at("fresh" + std::to_string(i) + "/sub/file"), 30));
        ASSERT_TRUE(d_->addRequest(u + "?memory", "", 30));
    }
    ASSERT_TRUE(waitCalls(3 * sizes.size()));
    ASSERT_EQ(calls_.size(), 3 * sizes.size());
    for (const Call& c : calls_.list) {
        // Skips the 7 characters of "/around"; stoul then stops at the query, so "2?memory" gives
        // index 2.
        const std::string tail = c.url.substr(c.url.find("/around") + 7);
        const size_t i = static_cast<size_t>(std::stoul(tail));
        const std::string bytes = noise(sizes[i], 40 + static_cast<unsigned>(i));
        EXPECT_EQ(c.size, static_cast<int>(sizes[i])) << c.url;
        // An empty path marks a memory download. Comparing inside EXPECT_TRUE keeps a mismatch
        // from printing megabytes of binary data.
        if (c.second.empty())
            EXPECT_TRUE(c.body == bytes) << c.url;
        else
            EXPECT_TRUE(readRaw(c.second) == bytes) << c.url;
    }
}
