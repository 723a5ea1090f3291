// Task lifetime and the per-frame HttpManager pass.
#include "http_test_support.h"

using namespace httptest;
using cocos2d::Ref;

namespace {

// A task that only counts its ticks and its own end.
class CountingTask : public HttpTask {
public:
    CountingTask(int* ticks, int* deaths) : _ticks(ticks), _deaths(deaths) {}
    ~CountingTask() override { ++*_deaths; }
    void update() override { ++*_ticks; }

private:
    int* _ticks;
    int* _deaths;
};

class HttpManagerPass : public HttpTest {};

}  // namespace

TEST_F(HttpManagerPass, AnUnretainedTaskIsReleasedByThePassAfterItsFrameAndLoggedOnce) {
    const int32_t before = Ref::getReferenceTotal();
    HttpDownloader* d = HttpDownloader::create();
    ASSERT_NE(d, nullptr);
    const std::string address = addressText(d);
    HttpManager* manager = HttpManager::getInstance();
    EXPECT_TRUE(manager->contains(d));
    EXPECT_EQ(d->getReferenceCount(), 2u);  // the autorelease pool's and the list's

    manager->release();  // the pass of the frame that made it: still held by the pool
    EXPECT_TRUE(manager->contains(d));
    endFrame();
    EXPECT_EQ(d->getReferenceCount(), 1u);

    manager->release();  // the next pass drops it
    EXPECT_FALSE(manager->contains(d));
    EXPECT_EQ(Ref::getReferenceTotal(), before);
    frames(3);

    const std::string text = log_.text();
    EXPECT_EQ(countOf(text, "HttpDownloader:create " + address), 1u);
    EXPECT_EQ(countOf(text, "HttpManager:release " + address), 1u);
}

TEST_F(HttpManagerPass, EachCreateLogsItsClassAndListsTheTaskOnce) {
    HttpRequester* r = HttpRequester::create();
    HttpUploader* u = HttpUploader::create();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(HttpManager::getInstance()->size(), 2u);
    EXPECT_EQ(u->getReferenceCount(), 2u);
    const std::string text = log_.text();
    EXPECT_EQ(countOf(text, "HttpRequester:create " + addressText(r)), 1u);
    EXPECT_EQ(countOf(text, "HttpUploader:create " + addressText(u)), 1u);
    frames(2);
    EXPECT_EQ(HttpManager::getInstance()->size(), 0u);
}

TEST_F(HttpManagerPass, PlainConstructedTasksAreNotListed) {
    // The uploader included: only create() lists a task.
    auto* d = new HttpDownloader();
    auto* r = new HttpRequester();
    auto* u = new HttpUploader();
    EXPECT_EQ(HttpManager::getInstance()->size(), 0u);
    EXPECT_EQ(u->getReferenceCount(), 1u);
    d->release();
    r->release();
    u->release();
}

TEST_F(HttpManagerPass, ARetainedTaskIsTickedEveryFrameAndNeverReleased) {
    int ticks = 0, deaths = 0;
    auto* task = new CountingTask(&ticks, &deaths);
    HttpManager::getInstance()->add(task);  // the list's reference
    // `task`'s own reference stands for the script's retain.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(countOf(log_.text(), "HttpManager:release"), 0u);

    task->release();  // the script lets go
    frame();
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(countOf(log_.text(), "HttpManager:release " + addressText(task)), 1u);
}

TEST_F(HttpManagerPass, ARetainedDownloaderFinishesThroughThePassAlone) {
    writeRaw(Server::get().file("lifetime.bin"), noise(5000, 1));
    HttpDownloader* d = HttpDownloader::create();
    ASSERT_NE(d, nullptr);
    d->retain();
    Calls calls;
    d->setCallback(calls.download());
    ASSERT_TRUE(d->addRequest(url("/files/lifetime.bin"), "", 0));
    EXPECT_TRUE(framesUntil([&] { return calls.size() == 1; }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size, 5000);
    EXPECT_TRUE(HttpManager::getInstance()->contains(d));
    d->release();
}

TEST_F(HttpManagerPass, UpdateFromTheScriptsAndThePassInOneFrameBothTick) {
    int ticks = 0, deaths = 0;
    auto* task = new CountingTask(&ticks, &deaths);
    HttpManager::getInstance()->add(task);
    task->update();
    frame();
    EXPECT_EQ(ticks, 2);
    task->release();
    frame();  // gone before `deaths` goes out of scope
    EXPECT_EQ(deaths, 1);
}

TEST_F(HttpManagerPass, DestroyInstanceReleasesEveryEntryAndTwiceIsHarmless) {
    int ticks = 0, deaths = 0;
    auto* kept = new CountingTask(&ticks, &deaths);
    auto* dropped = new CountingTask(&ticks, &deaths);
    HttpManager::getInstance()->add(kept);
    HttpManager::getInstance()->add(dropped);
    dropped->release();  // only the list holds it now
    HttpManager::destroyInstance();
    EXPECT_FALSE(HttpManager::hasInstance());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    HttpManager::destroyInstance();
    EXPECT_FALSE(HttpManager::hasInstance());
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(HttpManagerPass, DestroyInstanceWithoutAListDoesNothing) {
    HttpManager::destroyInstance();
    EXPECT_FALSE(HttpManager::hasInstance());
    HttpManager::destroyInstance();
    EXPECT_FALSE(HttpManager::hasInstance());
}

// A handler tearing the manager down from inside the pass: the pass finishes
// its walk over the live list, then the list goes.
TEST_F(HttpManagerPass, DestroyInstanceFromInsideThePassTakesEffectWhenThePassEnds) {
    int ticks = 0, deaths = 0;
    auto* first = new CountingTask(&ticks, &deaths);
    auto* second = new CountingTask(&ticks, &deaths);
    HttpManager::getInstance()->add(first);
    HttpManager::getInstance()->add(second);
    struct Destroyer : HttpTask {
        int* ticks;
        explicit Destroyer(int* t) : ticks(t) {}
        void update() override {
            ++*ticks;
            HttpManager::destroyInstance();
            EXPECT_TRUE(HttpManager::hasInstance());  // still walking
        }
    };
    auto* destroyer = new Destroyer(&ticks);
    HttpManager* manager = HttpManager::getInstance();
    manager->add(destroyer);
    // Order in the list: first, second, destroyer; add one more behind it.
    auto* last = new CountingTask(&ticks, &deaths);
    manager->add(last);

    manager->release();
    EXPECT_EQ(ticks, 4);  // the walk went on to the end
    EXPECT_FALSE(HttpManager::hasInstance());
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    first->release();
    second->release();
    destroyer->release();
    last->release();
    EXPECT_EQ(deaths, 3);
}

TEST_F(HttpManagerPass, APassStartedFromInsideThePassDoesNothing) {
    int ticks = 0;
    struct Nester : HttpTask {
        int* ticks;
        explicit Nester(int* t) : ticks(t) {}
        void update() override {
            ++*ticks;
            HttpManager::getInstance()->release();
        }
    };
    auto* a = new Nester(&ticks);
    auto* b = new Nester(&ticks);
    HttpManager::getInstance()->add(a);
    HttpManager::getInstance()->add(b);
    HttpManager::getInstance()->release();
    EXPECT_EQ(ticks, 2);
    a->release();
    b->release();
}

TEST_F(HttpManagerPass, ATaskCreatedByAHandlerDuringThePassIsListed) {
    int ticks = 0;
    struct Maker : HttpTask {
        int* ticks;
        HttpDownloader* made = nullptr;
        explicit Maker(int* t) : ticks(t) {}
        void update() override {
            ++*ticks;
            if (!made) made = HttpDownloader::create();
        }
    };
    auto* maker = new Maker(&ticks);
    HttpManager::getInstance()->add(maker);
    frame();
    ASSERT_NE(maker->made, nullptr);
    EXPECT_TRUE(HttpManager::getInstance()->contains(maker->made));
    EXPECT_EQ(HttpManager::getInstance()->size(), 2u);
    frame();  // the new one, unretained, goes on the pass after its frame
    EXPECT_EQ(HttpManager::getInstance()->size(), 1u);
    maker->release();
}

TEST_F(HttpManagerPass, GlobalInitCanBeCalledAgain) {
    EXPECT_TRUE(HttpManager::globalInit());
    EXPECT_TRUE(HttpManager::globalInit());
}

TEST_F(HttpManagerPass, AnIdleTaskHasNoTotalsAndTicksQuietly) {
    HttpDownloader d;  // the tick's own hold and release leave its count at 1
    d.update();
    EXPECT_EQ(d.getDownloadSize(), 0.0);
    EXPECT_EQ(d.getDownloadSpeed(), 0.0);
    EXPECT_EQ(d.getSelectTimeout(), 1);
    HttpTask base;
    base.update();
}
