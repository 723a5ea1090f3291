// HttpRequester against the local server.
#include <set>

#include "http_test_support.h"

using namespace httptest;

namespace {

// Gives each test a fresh requester, kept alive by a retain and ticked by the manager's pass, with
// its answers collected in calls_.
class HttpRequest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        r_ = HttpRequester::create();
        ASSERT_NE(r_, nullptr);
        r_->retain();
        r_->setCallback(calls_.request());
    }
    void TearDown() override {
        // The pointer is still null when SetUp stopped early.
        if (r_) r_->release();
        HttpTest::TearDown();
    }

    // Gives false when the wait runs out. More than n answers may have come, so tests that need an
    // exact count check it themselves.
    bool waitCalls(size_t n) {
        return framesUntil([&] { return calls_.size() >= n; });
    }

    HttpRequester* r_ = nullptr;
    Calls calls_;
};

// 64 lines of 45 characters make 2,880 bytes, the decoded size that the gzip test expects.
const std::string kGzipText = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "The quick brown fox jumps over the lazy dog.\n";
    return s;
}();

const std::string kNulBody = [] {
    // The length 12 is spelled out because a string built from the bare literal would end at the
    // first NUL, after "abc".
    std::string s("abc\0def\0\0ghi", 12);
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += '\0';
    return s;
}();

}  // namespace

TEST_F(HttpRequest, ParamsAreEscapedAndAppendedWithoutASeparator) {
    const std::string base = url("/echo?q=");
    int id = r_->addRequest(base, "a=1&b=2", 10);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(waitCalls(1));
    // The callback gets the URL and the params as they were passed in, not the joined and escaped
    // address that was sent.
    EXPECT_EQ(calls_[0].url, base);
    EXPECT_EQ(calls_[0].second, "a=1&b=2");
    // "=" becomes %3D and "&" becomes %26, so the params arrive as one value: 2 characters of "q="
    // and 13 of escaped text make 15.
    EXPECT_EQ(calls_[0].body, "q=a%3D1%26b%3D2");
    EXPECT_EQ(calls_[0].size, 15);
    EXPECT_EQ(calls_[0].id, id);
}

TEST_F(HttpRequest, EveryCharacterOutsideTheUnreservedSetIsEscaped) {
    ASSERT_GE(r_->addRequest(url("/echo?"), "Az09-._~ /?#%+", 10), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].body, "Az09-._~%20%2F%3F%23%25%2B");
}

TEST_F(HttpRequest, EmptyParamsSendTheUrlUnchanged) {
    ASSERT_GE(r_->addRequest(url("/echo?x=1&y=two"), "", 10), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].body, "x=1&y=two");
    EXPECT_EQ(calls_[0].second, "");
}

TEST_F(HttpRequest, IdsCountFromOneAndTellTwoRequestsForOneUrlApart) {
    const std::string u = url("/echo?same");
    int a = r_->addRequest(u, "", 10);
    int b = r_->addRequest(u, "", 10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    ASSERT_TRUE(waitCalls(2));
    // A set, because the two answers may come in either order.
    std::set<int> ids{calls_[0].id, calls_[1].id};
    EXPECT_EQ(ids, (std::set<int>{a, b}));
    for (const Call& c : calls_.list) {
        EXPECT_EQ(c.url, u);
        EXPECT_EQ(c.body, "same");
    }
}

TEST_F(HttpRequest, TheSeventeenthPendingRequestGivesMinusOne) {
    const std::string u = url("/slow?bytes=2048&ms=100");
    std::vector<int> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(r_->addRequest(u, "", 30));
    for (int id : ids) EXPECT_GE(id, 0);
    EXPECT_EQ(r_->addRequest(u, "", 30), -1);
    // The limit counts all pending requests of the task together, so a different URL is refused as
    // well.
    EXPECT_EQ(r_->addRequest(url("/echo?other"), "", 30), -1);
    ASSERT_TRUE(waitCalls(1));
    // One has finished (its record went in the same tick): room for another.
    int more = r_->addRequest(url("/echo?more"), "", 30);
    EXPECT_GE(more, 0);
    // 16 accepted at first and one added later make 17.
    ASSERT_TRUE(waitCalls(17));
    frames(20);
    EXPECT_EQ(calls_.size(), 17u);  // the refused ones never call back
    for (const Call& c : calls_.list) EXPECT_GE(c.size, 0) << c.url;
}

TEST_F(HttpRequest, AResponseWithNulBytesArrivesWhole) {
    ASSERT_GE(r_->addRequest(url("/nul"), "", 10), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, static_cast<int>(kNulBody.size()));
    EXPECT_EQ(calls_[0].body, kNulBody);
}

TEST_F(HttpRequest, GzipArrivesDecoded) {
    ASSERT_GE(r_->addRequest(url("/gzip"), "", 10), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].body, kGzipText);
    EXPECT_EQ(calls_[0].size, static_cast<int>(kGzipText.size()));
}

TEST_F(HttpRequest, ErrorsGiveAnEmptyResponseAndMinusOneWithTheirId) {
    int a = r_->addRequest(url("/status/404"), "", 10);
    int b = r_->addRequest(url("/status/500"), "p", 10);
    ASSERT_TRUE(waitCalls(2));
    for (const Call& c : calls_.list) {
        EXPECT_EQ(c.size, -1);
        EXPECT_EQ(c.body, "");
        EXPECT_TRUE(c.id == a || c.id == b);
    }
}

TEST_F(HttpRequest, AServerThatClosesMidBodyFailsTheRequest) {
    ASSERT_GE(r_->addRequest(url("/close"), "", 10), 0);
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, -1);
    EXPECT_EQ(calls_[0].body, "");
}

TEST_F(HttpRequest, ARefusedServerFailsWithACallback) {
    // Port 1 on the loopback: nothing listens there.
    ASSERT_GE(r_->addRequest("http://127.0.0.1:1/", "", 10), 0);
    // addRequest accepts the URL, since the failed connection is only found out during later ticks
    // and is reported through the callback.
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(calls_[0].size, -1);
}
