// HttpUploader against the local server's PUT sink.
#include "http_test_support.h"

using namespace httptest;

namespace {

// Sends files from a scratch folder through HttpUploader to the local test server and compares
// what the callback reports with what the server stored. SetUp creates and retains the uploader
// and points its callback at the calls list; a test then queues uploads with addRequest and runs
// frames through waitCalls until enough callbacks are in. The query part of a URL steers the
// server's answer, such as its status or the length of its reply. The stored helper reads the file
// the server wrote, so the transfer and the report about it are checked apart.
class HttpUpload : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        // A fatal assertion in the base SetUp just returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        u_ = HttpUploader::create();
        ASSERT_NE(u_, nullptr);
        u_->retain();
        u_->setCallback(calls_.upload());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp stopped early, and u_ is still null then.
        if (u_) u_->release();
        HttpTest::TearDown();
    }

    // Returns once at least n calls are in. A test that needs exactly n runs some more frames and
    // checks the size afterwards.
    bool waitCalls(size_t n) {
        return framesUntil([&] { return calls_.size() >= n; });
    }

    std::string stored(const std::string& name) const { return readRaw(Server::get().file("uploads/" + name)); }

    HttpUploader* u_ = nullptr;
    Calls calls_;
};

// Captures what the process writes to standard output meanwhile.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string& path) : _path(path) {
        // Text buffered earlier must go to the old output, not into the file.
        fflush(stdout);
        _saved = dup(1);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 1);
        ::close(fd);
    }
    std::string finish() {
        // Flushed while descriptor 1 is still the file; later, the buffered text would go to the
        // restored output and be missing from the result.
        fflush(stdout);
        dup2(_saved, 1);
        ::close(_saved);
        _saved = -1;
        return readRaw(_path);
    }
    // When a fatal assertion leaves the test before finish(), this puts standard output back.
    ~StdoutCapture() {
        if (_saved >= 0) finish();
        unlink(_path.c_str());
    }

private:
    std::string _path;
    int _saved = -1;
};

}  // namespace

TEST_F(HttpUpload, TheServerReceivesExactlyTheFilesBytes) {
    const std::string bytes = noise(300000, 5);
    writeRaw(at("src.bin"), bytes);
    ASSERT_TRUE(u_->addRequest(url("/put/exact.bin?status=200"), at("src.bin"), 30));
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].url, url("/put/exact.bin?status=200"));
    EXPECT_EQ(calls_[0].second, at("src.bin"));
    EXPECT_EQ(calls_[0].size, 300000);
    EXPECT_EQ(calls_[0].body, "stored 300000");
    EXPECT_EQ(stored("exact.bin"), bytes);
}

TEST_F(HttpUpload, AnyFinalAnswerBelowFourHundredIsASuccess) {
    // 300 and 399 without a Location stay the final answer.
    writeRaw(at("small.bin"), "twelve bytes");
    struct Row {
        const char* code;
        // The file's 12 bytes on success, -1 from status 400 up.
        int size;
        const char* reply;  // what reaches the handler
    };
    const Row rows[] = {
        {"200", 12, "stored 12"}, {"201", 12, "stored 12"}, {"204", 12, ""},         {"300", 12, "stored 12"},
        {"399", 12, "stored 12"}, {"400", -1, "stored 12"}, {"404", -1, "stored 12"}, {"500", -1, "stored 12"},
    };
    // The URLs differ, so all eight uploads can be under way together and may end in any order.
    // The loop below therefore finds each call by the last three characters of its URL, "404" for
    // /put/s404?status=404.
    for (const Row& row : rows)
        ASSERT_TRUE(u_->addRequest(url(std::string("/put/s") + row.code + "?status=" + row.code), at("small.bin"), 30));
    ASSERT_TRUE(waitCalls(std::size(rows)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        auto call = std::find_if(calls_.list.begin(), calls_.list.end(), [&](const Call& c) {
            return c.url.size() >= 3 && c.url.compare(c.url.size() - 3, 3, row.code) == 0;
        });
        ASSERT_NE(call, calls_.list.end());
        EXPECT_EQ(call->size, row.size);
        // A refusal's reply body still reaches the handler.
        EXPECT_EQ(call->body, row.reply);
        EXPECT_EQ(stored(std::string("s") + row.code), "twelve bytes");
    }
}

TEST_F(HttpUpload, AnEmptyFileUploadsWithSizeZero) {
    writeRaw(at("empty.bin"), "");
    ASSERT_TRUE(u_->addRequest(url("/put/empty.bin"), at("empty.bin"), 30));
    ASSERT_TRUE(waitCalls(1));
    // Zero is a success here; a failure would be -1.
    EXPECT_EQ(calls_[0].size, 0);
    EXPECT_TRUE(exists(Server::get().file("uploads/empty.bin")));
    EXPECT_EQ(stored("empty.bin"), "");
}

TEST_F(HttpUpload, AMissingFileOrAFolderGivesFalseAndNoCallback) {
    EXPECT_FALSE(u_->addRequest(url("/put/missing"), at("no-such-file"), 30));
    EXPECT_FALSE(u_->addRequest(url("/put/folder"), dir_, 30));
    // Gives a wrongly queued callback time to show up before the count is checked.
    frames(30);
    EXPECT_EQ(calls_.size(), 0u);
}

TEST_F(HttpUpload, TheReplyIsKeptUpTo64KiBAndNeverPrinted) {
    writeRaw(at("src.bin"), "payload");
    const std::string out = at("stdout.txt");
    std::string printed;
    {
        StdoutCapture capture(out);
        ASSERT_TRUE(u_->addRequest(url("/put/reply.bin?status=200&reply=200000"), at("src.bin"), 30));
        ASSERT_TRUE(u_->addRequest(url("/put/reply2.bin?status=201"), at("src.bin"), 30));
        // Not asserted here, because GoogleTest's failure message would go into the captured file;
        // the count is checked after the capture has ended.
        waitCalls(2);
        printed = capture.finish();
    }
    ASSERT_EQ(calls_.size(), 2u);
    for (const Call& c : calls_.list) {
        EXPECT_EQ(c.size, 7);
        if (c.url.find("reply=") != std::string::npos) {
            // The server is asked for 200000 bytes, and just the first kMaxResponse of them may
            // arrive.
            EXPECT_EQ(c.body.size(), HttpUploader::kMaxResponse);
            EXPECT_EQ(c.body, pattern(HttpUploader::kMaxResponse));
        } else {
            EXPECT_EQ(c.body, "stored 7");
        }
    }
    EXPECT_EQ(printed.find("stored 7"), std::string::npos);
    EXPECT_EQ(printed.find(pattern(64)), std::string::npos);
}

TEST_F(HttpUpload, ASecondRequestForAnUrlBeingUploadedStartsNothing) {
    writeRaw(at("a.bin"), noise(1000, 6));
    writeRaw(at("b.bin"), noise(2000, 7));
    ASSERT_TRUE(u_->addRequest(url("/put/dup.bin"), at("a.bin"), 30));
    // True although nothing new starts: the result does not tell whether this call began an
    // upload.
    ASSERT_TRUE(u_->addRequest(url("/put/dup.bin"), at("b.bin"), 30));
    ASSERT_TRUE(waitCalls(1));
    frames(30);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].second, at("a.bin"));
    EXPECT_EQ(stored("dup.bin"), noise(1000, 6));
}

TEST_F(HttpUpload, DelRequestCancelsWithoutACallbackAndTotalsStay) {
    // Large enough that it is still being sent a few frames in.
    writeRaw(at("big.bin"), noise(40 * 1024 * 1024, 8));
    const std::string u = url("/put/cancel.bin");
    ASSERT_TRUE(u_->addRequest(u, at("big.bin"), 30));
    // Also ends when a callback is in, so an upload that was too quick fails at the next line with
    // a clear message.
    ASSERT_TRUE(framesUntil([&] { return u_->getUploadSize() > 0.0 || !calls_.list.empty(); }));
    ASSERT_EQ(calls_.size(), 0u) << "finished before it could be cancelled";
    const double size = u_->getUploadSize();
    const double speed = u_->getUploadSpeed();
    u_->delRequest(u);
    frames(30);
    EXPECT_EQ(calls_.size(), 0u);
    EXPECT_EQ(u_->getUploadSize(), size);
    EXPECT_EQ(u_->getUploadSpeed(), speed);
}

TEST_F(HttpUpload, ARedirectSendsTheFileAgainToTheNewPlace) {
    // 307 keeps the method and body; the body is read a second time from the file.
    writeRaw(at("src.bin"), noise(5000, 9));
    ASSERT_TRUE(u_->addRequest(url("/redirect307?to=/put/moved.bin"), at("src.bin"), 30));
    ASSERT_TRUE(waitCalls(1));
    // The size is that of the file, 5000, and not a sum over the two requests.
    EXPECT_EQ(calls_[0].size, 5000);
    EXPECT_EQ(stored("moved.bin"), noise(5000, 9));
}
