#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "2d/CCNode.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCRef.h"
#include "base/CCScriptSupport.h"
#include "base/CCVector.h"
#include "base/ccLog.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"
#include "support/LogCapture.h"

using cocos2d::PoolManager;
using cocos2d::Ref;
using cocos2d::Vector;

namespace {

using testsupport::LogCapture;

// Counts its own destruction, so a test can tell a release from a delete.
class Probe : public Ref {
public:
    explicit Probe(int* deaths = nullptr) : _deaths(deaths) {}
    ~Probe() override {
        if (_deaths) ++*_deaths;
    }

private:
    int* _deaths;
};

// Sends the log to a file of this test's own for as long as it lives.
TEST(Ref, AnOverReleaseWhileAnAutoreleaseIsPendingFreesTheObjectOnce) {
    LogCapture capture;
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->autorelease();
    p->release();  // one release too many: the pool still names it
    EXPECT_EQ(deaths, 1);
    PoolManager::getInstance()->getCurrentPool()->clear();  // must not touch it again
    EXPECT_EQ(deaths, 1);
    EXPECT_NE(capture.text().find("still in an autorelease pool"), std::string::npos);
}

TEST(Ref, AnOverReleaseOfAnObjectPendingTwiceFreesItOnceDuringTheDrain) {
    LogCapture capture;
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->retain();
    p->autorelease();
    p->autorelease();
    p->release();  // one too many: the pool owes two releases of a count of 1
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(capture.text().find("reference count should be greater than 0"), std::string::npos);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 0u);
}

// A script gives back only what it took: native holders (here one standing
// for a dispatch that holds the object across a listener) keep theirs.
TEST(Ref, AScriptReleasesAndAutoreleasesOnlyAgainstItsOwnRetains) {
    LogCapture capture;
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->retain();
    p->releaseFromScript();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    EXPECT_NE(capture.text().find("Ref::release refused: object " + std::to_string(p->_ID) +
                                  " holds no retain of the script's own"),
              std::string::npos)
        << capture.text();
    const size_t pooled = PoolManager::getInstance()->getCurrentPool()->size();
    EXPECT_EQ(p->autoreleaseFromScript(), p);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), pooled);
    EXPECT_NE(capture.text().find("Ref::autorelease refused: object "), std::string::npos);

    p->retainFromScript();
    p->retainFromScript();
    EXPECT_EQ(p->getScriptRetainCount(), 2u);
    p->releaseFromScript();
    p->autoreleaseFromScript();  // the second one, given back at the drain
    p->releaseFromScript();      // none left
    EXPECT_EQ(p->getReferenceCount(), 3u);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    EXPECT_EQ(p->getScriptRetainCount(), 0u);
    p->release();
    p->release();
    EXPECT_EQ(deaths, 1);
}

// Counts its own destruction, as Probe does, among nodes.
class NodeProbe : public cocos2d::Node {
public:
    explicit NodeProbe(int* deaths) : _deaths(deaths) {}
    ~NodeProbe() override { ++*_deaths; }

private:
    int* _deaths;
};

// A widget's listener releasing its own widget, which its parent holds and the
// dispatch holds for the listener's length, through the script bindings. The
// release through cc.Ref's table reaches the node's own rule too.
TEST(Ref, AScriptCannotReleaseANodeHeldByItsParentAndADispatchAcrossAListener) {
    LogCapture capture;
    auto* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    int deaths = 0;
    auto* parent = new cocos2d::Node();
    auto* node = new NodeProbe(&deaths);
    parent->addChild(node);
    node->release();  // the parent's alone now
    object_to_luaval<cocos2d::Node>(L, "cc.Node", node);
    lua_setglobal(L, "n");

    node->retain();  // the dispatch's hold
    engine->executeString("n:release() cc.Ref.release(n) n:release() n:removeFromParent()");
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_NE(capture.text().find("Node::release refused: node " + std::to_string(node->_ID) +
                                  " is held by its parent and the release is not the script's own"),
              std::string::npos)
        << capture.text();
    node->release();  // the dispatch lets go: freed once, after the listener
    EXPECT_EQ(deaths, 1);

    // A script's own retain is its to give back, once.
    auto* kept = new cocos2d::Node();
    parent->addChild(kept);
    kept->release();
    object_to_luaval<cocos2d::Node>(L, "cc.Node", kept);
    lua_setglobal(L, "k");
    engine->executeString("k:retain() k:release() k:release() count = k:getReferenceCount()");
    lua_getglobal(L, "count");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_settop(L, 0);
    parent->release();
    cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST(Ref, ObjectsMadeAndFreedOnAnotherThreadNeverTouchThePool) {
    // The main thread's pool holds entries while a loader thread frees its own
    // objects: under the thread sanitizer a look into the pool would race.
    std::vector<Probe*> pending;
    for (int i = 0; i < 100; ++i) {
        pending.push_back(new Probe());
        pending.back()->autorelease();
    }
    int deaths = 0;
    std::thread loader([&deaths] {
        for (int i = 0; i < 1000; ++i) (new Probe(&deaths))->release();
    });
    for (int i = 0; i < 1000; ++i) {
        Probe* q = new Probe();
        q->autorelease();
        PoolManager::getInstance()->getCurrentPool()->removeObject(q);
        q->release();
    }
    loader.join();
    EXPECT_EQ(deaths, 1000);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Ref, AFreshObjectAndItsRetainCountTowardTheTotalUntilTheLastRelease) {
    int deaths = 0;
    const int32_t before = Ref::getReferenceTotal();
    Probe* p = new Probe(&deaths);
    EXPECT_EQ(Ref::getReferenceTotal(), before + 1);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    EXPECT_EQ(Ref::getReferenceTotal(), before + 2);

    p->release();
    EXPECT_EQ(Ref::getReferenceTotal(), before + 1);
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(Ref::getReferenceTotal(), before);
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, DeletingAnObjectDirectlyTakesAllItsCountsOffTheTotal) {
    int deaths = 0;
    const int32_t before = Ref::getReferenceTotal();
    Probe* p = new Probe(&deaths);
    p->retain();
    p->retain();
    EXPECT_EQ(Ref::getReferenceTotal(), before + 3);
    delete p;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Ref::getReferenceTotal(), before);
}

TEST(Ref, DrainingThePoolReleasesAnAutoreleasedObjectOnce) {
    auto* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();  // whatever earlier tests left, so only ours is counted below
    int deaths = 0;
    Probe* kept = new Probe(&deaths);
    kept->retain();
    kept->autorelease();
    Probe* dropped = new Probe(&deaths);
    dropped->autorelease();
    EXPECT_TRUE(pool->contains(kept));
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(dropped));

    const int32_t before = Ref::getReferenceTotal();
    pool->clear();
    EXPECT_EQ(Ref::getReferenceTotal(), before - 2);
    EXPECT_EQ(deaths, 1);  // only the object nobody retained
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FALSE(pool->contains(kept));

    pool->clear();  // a second drain does not release it again
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(Ref, ObjectIdsStrictlyIncreaseAndAreUniqueAcrossThreads) {
    std::vector<Probe*> made;
    for (int i = 0; i < 5; ++i) made.push_back(new Probe());
    for (size_t i = 1; i < made.size(); ++i) EXPECT_GT(made[i]->_ID, made[i - 1]->_ID);
    for (Probe* p : made) p->release();

    // Loader threads make and free objects too: no id twice, and the total
    // comes back to where it was.
    const int32_t before = Ref::getReferenceTotal();
    constexpr int kThreads = 4, kObjects = 1000;
    std::vector<std::vector<unsigned int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kObjects; ++i) {
                Probe* p = new Probe();
                p->retain();
                ids[static_cast<size_t>(t)].push_back(p->_ID);
                p->release();
                p->release();
            }
        });
    for (auto& th : threads) th.join();
    std::set<unsigned int> unique;
    for (auto& list : ids) {
        for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i], list[i - 1]);
        unique.insert(list.begin(), list.end());
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kObjects));
    EXPECT_EQ(Ref::getReferenceTotal(), before);
}

TEST(RefVector, HoldsOneReferenceOnEachElement) {
    int deaths = 0;
    Probe* a = new Probe(&deaths);
    Probe* b = new Probe(&deaths);
    Probe* c = new Probe(&deaths);
    {
        Vector<Probe*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(c);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(v.size(), 3u);

        v.erase(1);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_EQ(v.at(1), c);

        v.eraseObject(c);
        EXPECT_EQ(c->getReferenceCount(), 1u);
        v.eraseObject(c);  // not held any more: no second release
        EXPECT_EQ(c->getReferenceCount(), 1u);

        {
            Vector<Probe*> copy(v);
            EXPECT_EQ(a->getReferenceCount(), 3u);
        }
        EXPECT_EQ(a->getReferenceCount(), 2u);

        v.clear();
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(a->getReferenceCount(), 1u);

        v.pushBack(b);
        v.pushBack(c);
        Vector<Probe*> other;
        other.pushBack(a);
        v = std::move(other);  // what v held is released, a is now held by v alone
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_EQ(c->getReferenceCount(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 2u);
    }
    // Destruction released a.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    a->release();
    b->release();
    c->release();
    EXPECT_EQ(deaths, 3);
}

TEST(RefVector, TheLastReferenceHeldByAVectorDeletesOnErase) {
    int deaths = 0;
    Vector<Probe*> v;
    Probe* p = new Probe(&deaths);
    v.pushBack(p);
    p->release();  // the vector owns it now
    EXPECT_EQ(deaths, 0);
    v.erase(0);
    EXPECT_EQ(deaths, 1);
}

struct OutOfRange {
    const char* name;
    ssize_t index;
};

void PrintTo(const OutOfRange& c, std::ostream* os) { *os << c.name; }

class RefVectorOutOfRange : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(RefVectorOutOfRange, AtGivesNullAndEraseDoesNothingButBothLog) {
    LogCapture capture;
    Probe* a = new Probe();
    Probe* b = new Probe();
    Vector<Probe*> v;
    v.pushBack(a);
    v.pushBack(b);
    const ssize_t index = GetParam().index;

    EXPECT_EQ(v.at(index), nullptr);
    v.erase(index);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.at(0), a);
    EXPECT_EQ(v.at(1), b);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);

    const std::string text = capture.text();
    const std::string idx = std::to_string(index);
    EXPECT_NE(text.find("\tVector::at index " + idx + " out of range (size 2)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tVector::erase index " + idx + " out of range (size 2)\n"), std::string::npos) << text;
    v.clear();
    a->release();
    b->release();
}

INSTANTIATE_TEST_SUITE_P(Ref, RefVectorOutOfRange,
                         ::testing::Values(OutOfRange{"OnePastTheEnd", 2}, OutOfRange{"FarPastTheEnd", 1000},
                                           OutOfRange{"Negative", -1}),
                         [](const ::testing::TestParamInfo<OutOfRange>& info) {
                             return std::string(info.param.name);
                         });

TEST(RefVector, AnEmptyVectorAnswersNullAndLogs) {
    LogCapture capture;
    Vector<Probe*> v;
    EXPECT_EQ(v.at(0), nullptr);
    EXPECT_EQ(v.front(), nullptr);
    EXPECT_EQ(v.back(), nullptr);
    v.erase(0);
    EXPECT_NE(capture.text().find("\tVector::erase index 0 out of range (size 0)\n"), std::string::npos);
}

}  // namespace
