// The network service's fan-out and the scripts' facade, with real Lua
// handlers driven by the director's scheduler.
#include <gtest/gtest.h>

#include <string>

#include "NetTestUtil.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "basicnetwork/BasicNetwork.h"
#include "lib/memory/MsgMemPool.h"
#include "net/ClientNetworkCallback.h"
#include "net/GameNetManager.h"
#include "net/GsNetService.h"
#include "net/MsgHandler.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/tolua_fix.h"

using namespace nettest;

namespace {

// Counts callbacks by kind and drops their arguments, so a test can tell how often a listener was
// reached but not for which connection or message.
struct Counter : IEngineNetCallback {
    int accepts = 0, recvs = 0, disconnects = 0, connects = 0;
    void OnAccept(uint16_t, NetID, uint32_t, uint16_t) override { ++accepts; }
    void OnRecv(NetID, uint16_t, uint8_t, const char*, int) override { ++recvs; }
    void OnDisconnect(NetID) override { ++disconnects; }
    void OnConnect(uint8_t, int, NetID, uint32_t, uint16_t) override { ++connects; }
};

}  // namespace

TEST(GsNetService, FansOutToThirtyTwoListenersInOrder) {
    GsNetService* service = GsNetService::getInstance();
    // Only the first 31 of these are ever offered to the service: 30 in the loop, then
    // listeners[30] once the two entries of `twice` have filled the list.
    Counter listeners[33];
    Counter twice;
    for (int i = 0; i < 30; ++i) service->addListener(&listeners[i]);
    service->addListener(&twice);
    service->addListener(&twice);  // no duplicate check: it hears everything twice
    service->addListener(&listeners[30]);  // the 33rd: ignored
    // The count is of registrations, not of distinct objects: 30 from the loop plus 2 for the same
    // `twice` object.
    EXPECT_EQ(service->listenerCount(), 32);
    service->start();

    PeerListener l;
    NetID id = -1;
    ASSERT_TRUE(service->connect("127.0.0.1", l.port(), id, 2000));
    PeerConn peer = l.accept();
    ASSERT_TRUE(peer.sendAll(refFrame(Bytes{1, 0})));
    // The last argument runs the service's update while waiting, since events reach the listeners
    // from inside that call. The body 01 00 is just a message type of 1, low byte first.
    ASSERT_TRUE(waitFor([&] { return listeners[0].recvs == 1; }, 5000, [&] { service->update(); }));
    service->disconnect(id);
    ASSERT_TRUE(waitFor([&] { return listeners[0].disconnects == 1; }, 5000, [&] { service->update(); }));
    // Waiting on the first listener alone is enough: the condition is tested between updates, when
    // the fan-out to the later ones has already finished. Exact counts then also catch an event
    // delivered twice.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(listeners[i].recvs, 1) << i;
        EXPECT_EQ(listeners[i].disconnects, 1) << i;
    }
    EXPECT_EQ(twice.recvs, 2);
    EXPECT_EQ(twice.disconnects, 2);
    EXPECT_EQ(listeners[30].recvs, 0);
    EXPECT_EQ(listeners[30].disconnects, 0);

    // After a stop the events go nowhere; a start attaches the fan-out again.
    service->stop();
    // No listener is added again after this start, so the count reaching 2 below also shows that
    // registrations survive a stop.
    service->start();
    ASSERT_TRUE(service->connect("127.0.0.1", l.port(), id, 2000));
    PeerConn again = l.accept();
    ASSERT_TRUE(again.sendAll(refFrame(Bytes{2, 0})));
    ASSERT_TRUE(waitFor([&] { return listeners[0].recvs == 2; }, 5000, [&] { service->update(); }));
    // The service holds pointers to the counters on this test's stack, so it has to go before they
    // leave scope.
    GsNetService::destroyInstance();
    EXPECT_EQ(GsNetService::getInstanceIfCreated(), nullptr);
}

namespace {

// A Lua state with handlers that log their arguments into the global `events`.
class Scripted : public ::testing::Test {
protected:
    // Makes the Lua engine current, then gives scripts three functions that act on the manager
    // from inside a handler. The lambdas capture nothing, which lets them convert to plain Lua C
    // functions; they find the manager through its singleton, and returning 0 means no Lua
    // results.
    void SetUp() override {
        engine = cocos2d::LuaEngine::getInstance();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        lua_register(L, "destroyNet", [](lua_State*) -> int {
            GameNetManager::destroyInstance();
            return 0;
        });
        lua_register(L, "reopenNet", [](lua_State*) -> int {
            GameNetManager::getInstanceIfCreated()->stop();
            GameNetManager::getInstanceIfCreated()->start();
            return 0;
        });
        // Called from a handler, this enters update while an outer update is still on the stack.
        lua_register(L, "updateNet", [](lua_State*) -> int {
            GameNetManager::getInstanceIfCreated()->update(0);
            return 0;
        });
        // Each handler logs its event before it acts, so the log still shows the event that
        // triggered a destroy, a reopen or a nested update. The two tables are keyed by message
        // type, and a missing key reads as nil, so by default nothing extra happens.
        run(R"(
            events = {}
            destroyOnRecv = false
            reopenOn, updateOn = {}, {}  -- message types on which the handler does that
            function onRecv(t, id)
                events[#events + 1] = "recv:" .. t .. ":" .. id
                if destroyOnRecv then destroyNet() end
                if reopenOn[t] then reopenNet() end
                if updateOn[t] then updateNet() end
            end
            function onDisconnect(id) events[#events + 1] = "disconnect:" .. id end
            function onConnect(ok, req, id) events[#events + 1] = "connect:" .. ok .. ":" .. req .. ":" .. id end
        )");
    }
    // The manager goes before the script engine because it releases its Lua handler references on
    // the way out. The pool is checked last, when nothing should still hold a message body. Some
    // tests have already destroyed the manager, so destroying it here must also work when there is
    // none.
    void TearDown() override {
        GameNetManager::destroyInstance();
        MsgHandler::destroyInstance();
        cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
        EXPECT_EQ(msgmempool::MsgMemPool::instance().outstanding(), 0);
    }

    // A failed ASSERT returns only from this helper, not from the test that called it. The message
    // printed is the Lua error left on top of the stack.
    void run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
    // Registers the global function under a new id on every call, even for the same function, and
    // leaves the Lua stack as it found it.
    int ref(const char* global) {
        lua_getglobal(L, global);
        const int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    // The lookup pushes one value whether or not the id is known, a function or a nil, so one pop
    // balances both cases.
    bool registered(int refId) {
        toluafix_get_function_by_refid(L, refId);
        const bool yes = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return yes;
    }
    // Joins the log with commas; an empty log gives an empty string. The text is copied before the
    // pop, because Lua may collect its string once it is off the stack.
    std::string events() {
        luaL_dostring(L, "return table.concat(events, ',')");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    // Connects `net` to the listener; the peer sends frames of the types 1,
    // 2 and 3 in one write, all queued as one job before the next update.
    // The connection's id, or -1.
    int connectWithThreeFramesQueued(GameNetManager* net, PeerListener& l, PeerConn& peer) {
        const int id = net->connect("127.0.0.1", l.port(), 2000);
        if (id < 0) return -1;
        peer = l.accept();
        Bytes stream;
        for (uint8_t i = 1; i <= 3; ++i) {
            Bytes f = refFrame(Bytes{i, 0});
            stream.insert(stream.end(), f.begin(), f.end());
        }
        if (!peer.sendAll(stream)) return -1;
        // The wait below runs no update on purpose: an update would take the job off the queue.
        // The expected backlog is 3 frames of a 16-byte header and a 2-byte body, 54 bytes.
        BasicNetwork* lib = GsNetService::getInstanceIfCreated()->network();
        // The bytes are counted just before their job is queued: wait for both.
        const bool queued = waitFor(
            [&] { return lib->core().getReceiveBacklog(id) == 3 * (16 + 2) && lib->queuedJobCount() == 1; });
        return queued ? id : -1;
    }
    // One frame of the engine: the scheduler runs the manager's update.
    static void tick() { cocos2d::Director::getInstance()->getScheduler()->update(1.0f / 60); }
    bool tickUntil(const std::function<bool()>& done) { return waitFor(done, 5000, tick); }

    cocos2d::LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

}  // namespace

TEST_F(Scripted, HandlersReceiveTypeAndIdsThroughTheScheduledUpdate) {
    GameNetManager* net = GameNetManager::getInstance();
    EXPECT_EQ(GameNetManager::getInstance(), net);
    net->setRecvHandler(ref("onRecv"));
    net->setDisconnectHandler(ref("onDisconnect"));
    net->setConnectHandler(ref("onConnect"));
    PeerListener l;
    const int id = net->connect("127.0.0.1", l.port(), 2000);
    ASSERT_GE(id, 0);
    EXPECT_STREQ(net->getPeerName(id), "127.0.0.1");
    PeerConn peer = l.accept();
    // A 0-byte body reaches the handler with type 0.
    Bytes stream = refFrame(Bytes{0x34, 0x12, 9});
    Bytes empty = refFrame(Bytes{});
    stream.insert(stream.end(), empty.begin(), empty.end());
    ASSERT_TRUE(peer.sendAll(stream));
    ASSERT_TRUE(tickUntil([&] { return events().find("recv:0:") != std::string::npos; }));
    // The body starts 34 12, read low byte first as 0x1234, which Lua prints as 4660. The third
    // byte, 9, is payload and does not affect the type.
    EXPECT_EQ(events(), "recv:4660:" + std::to_string(id) + ",recv:0:" + std::to_string(id));
    // The body passed in already begins with the type's two bytes, and the peer receives exactly
    // these 4 bytes, so send adds no second copy of the type.
    ASSERT_TRUE(net->send(id, 0x1234, "\x34\x12xy", 4));
    Bytes header, body;
    ASSERT_TRUE(peer.recvFrame(header, body));
    EXPECT_EQ(body, bytesOf("\x34\x12xy"));
    net->disconnect(id);
    ASSERT_TRUE(tickUntil([&] { return events().find("disconnect:") != std::string::npos; }));
    EXPECT_EQ(net->connectInt(0x7F000001, closedPort(), 500), -1);
    EXPECT_EQ(net->connect("not an address", 80, 500), -1);
}

TEST_F(Scripted, UnresolvableHostGivesAFailedConnectInALaterUpdate) {
    GameNetManager* net = GameNetManager::getInstance();
    net->setConnectHandler(ref("onConnect"));
    // glibc refuses a name with a space before it asks any resolver.
    const int byName = net->connectAsyn("no such host", 80, 2000);
    const int refused = net->connectAsynInt(0x7F000001, closedPort(), 2000);
    ASSERT_GT(byName, 0);
    ASSERT_GT(refused, byName);
    // Both requests have already returned positive ids, yet no handler has run: failures are
    // reported only from an update.
    EXPECT_EQ(events(), "");
    // A comma in the joined log means at least two events have arrived.
    ASSERT_TRUE(tickUntil([&] { return events().size() > 0 && events().find(',') != std::string::npos; }));
    EXPECT_EQ(events(), "connect:0:" + std::to_string(byName) + ":-1,connect:0:" + std::to_string(refused) + ":-1");
}

TEST_F(Scripted, AsyncConnectReportsSuccessWithTheConnectionsId) {
    GameNetManager* net = GameNetManager::getInstance();
    net->setConnectHandler(ref("onConnect"));
    PeerListener l;
    const int req = net->connectAsyn("127.0.0.1", l.port(), 2000);
    ASSERT_GT(req, 0);
    PeerConn peer = l.accept();
    Bytes client, reply;
    // The connection reports success only after this exchange: the client sends 4 bytes, the peer
    // answers with 4 of its own, and the client replies with a 2-byte checksum.
    ASSERT_TRUE(peer.recvExact(client, 4));
    ASSERT_TRUE(peer.sendAll(Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(peer.recvExact(reply, 2));
    ASSERT_TRUE(tickUntil([&] { return !events().empty(); }));
    // Searching backwards from position 0 is a starts-with test. The connection's id is left open
    // because the test has no other source for it.
    EXPECT_EQ(events().rfind("connect:1:" + std::to_string(req) + ":", 0), 0u) << events();
}

TEST_F(Scripted, SettingAHandlerAgainReleasesThePreviousOne) {
    GameNetManager* net = GameNetManager::getInstance();
    const int first = ref("onRecv");
    const int second = ref("onRecv");
    net->setRecvHandler(first);
    // Releasing the old id without comparing it to the new one would unregister the handler just
    // set.
    net->setRecvHandler(first);  // the same id again stays registered
    EXPECT_TRUE(registered(first));
    net->setRecvHandler(second);
    EXPECT_FALSE(registered(first));
    EXPECT_TRUE(registered(second));
    GameNetManager::destroyInstance();
    EXPECT_FALSE(registered(second)) << "the manager gives its handlers back when it goes";
}

TEST_F(Scripted, OverlongBodyIsDroppedWithALogLine) {
    ClientNetworkCallback callback;
    callback.setRecvHandler(ref("onRecv"));
    // Static storage keeps 70000 bytes off the stack. The length is above 65535, the largest body
    // a frame can carry.
    static char body[70000];
    callback.OnRecv(1, 0, 0, body, 70000);
    EXPECT_EQ(events(), "");
    // A valid message straight after the dropped one still gets through. The length is passed
    // explicitly because the body contains a zero byte.
    callback.OnRecv(1, 0, 0, "\x05\x00", 2);
    EXPECT_EQ(events(), "recv:5:1");
}

TEST_F(Scripted, DestroyFromInsideAHandlerWaitsForTheUpdateToEnd) {
    GameNetManager* net = GameNetManager::getInstance();
    net->setRecvHandler(ref("onRecv"));
    net->setDisconnectHandler(ref("onDisconnect"));
    run("destroyOnRecv = true");
    PeerListener l;
    PeerConn peer;
    // All three frames are queued before the update that runs the handler.
    const int id = connectWithThreeFramesQueued(net, l, peer);
    ASSERT_GE(id, 0);
    tick();
    // One tick is enough: the destroy asked for by the first handler call is complete by the time
    // the outer update has returned, and it takes the service along.
    EXPECT_EQ(GameNetManager::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(GsNetService::getInstanceIfCreated(), nullptr);
    EXPECT_EQ(events(), "recv:1:" + std::to_string(id)) << "no event after the destroy request";
    EXPECT_TRUE(peer.waitClosed()) << "the connection went with the manager";
    tick();  // the scheduler no longer calls the deleted manager

    // A new manager comes with a new service and works as before.
    run("destroyOnRecv = false");
    GameNetManager* fresh = GameNetManager::getInstance();
    // The new manager starts without handlers, so the function is registered again. The Lua log
    // carries over, which is why the final check still begins with the first event.
    fresh->setRecvHandler(ref("onRecv"));
    const int id2 = fresh->connect("127.0.0.1", l.port(), 2000);
    PeerConn peer2 = l.accept();
    ASSERT_TRUE(peer2.sendAll(refFrame(Bytes{7, 0})));
    ASSERT_TRUE(tickUntil([&] { return events().find("recv:7:") != std::string::npos; }));
    EXPECT_EQ(events(), "recv:1:" + std::to_string(id) + ",recv:7:" + std::to_string(id2));
}

TEST_F(Scripted, StopAndStartInsideAHandlerDropTheEventsNotYetDelivered) {
    GameNetManager* net = GameNetManager::getInstance();
    net->setRecvHandler(ref("onRecv"));
    // Type 3 is marked as well, but its handler must never run, since the reopen on type 1
    // discards frames 2 and 3.
    run("reopenOn = {[1] = true, [3] = true}");
    PeerListener l;
    PeerConn peer;
    const int id = connectWithThreeFramesQueued(net, l, peer);
    ASSERT_GE(id, 0);
    const std::string first = "recv:1:" + std::to_string(id);
    tick();
    // A stop frees what is still queued without a callback, the rest of the
    // running job included.
    EXPECT_EQ(events(), first);
    // Further updates show that the two frames were dropped and not merely postponed.
    tick();
    tick();
    EXPECT_EQ(events(), first);
    BasicNetwork* lib = GsNetService::getInstanceIfCreated()->network();
    EXPECT_EQ(lib->core().getReceiveBacklog(id), 0) << "each dropped body is counted off once";

    // The connection stays, and the started manager delivers what comes next.
    run("reopenOn = {}");
    ASSERT_TRUE(peer.sendAll(refFrame(Bytes{4, 0})));
    ASSERT_TRUE(tickUntil([&] { return events().find("recv:4:") != std::string::npos; }));
    EXPECT_EQ(events(), first + ",recv:4:" + std::to_string(id));
    EXPECT_EQ(lib->core().getReceiveBacklog(id), 0);
}

TEST_F(Scripted, AnUpdateAskedForInsideAHandlerLeavesTheEventsToTheRunningOneInTheirOrder) {
    GameNetManager* net = GameNetManager::getInstance();
    net->setRecvHandler(ref("onRecv"));
    net->setDisconnectHandler(ref("onDisconnect"));
    // Type 1's handler calls update while frames 2 and 3 of the same job are still waiting.
    run("updateOn = {[1] = true}");
    PeerListener l;
    PeerConn peer;
    const int id = connectWithThreeFramesQueued(net, l, peer);
    ASSERT_GE(id, 0);
    // The peer's close queues a second job behind the frames.
    peer.close();
    BasicNetwork* lib = GsNetService::getInstanceIfCreated()->network();
    ASSERT_TRUE(waitFor([&] { return lib->queuedJobCount() == 2; }));
    tick();
    // Nothing of the connection after its disconnect, whose id a new
    // connection may take at once.
    const std::string i = std::to_string(id);
    // If the nested update took the next job, the disconnect would be logged ahead of recv:2 and
    // recv:3.
    EXPECT_EQ(events(), "recv:1:" + i + ",recv:2:" + i + ",recv:3:" + i + ",disconnect:" + i);
}
