// What the scripts hold on to: values of destroyed singletons, and the Lua
// handlers that the setters keep, in a Lua world with the client bindings.
#include <gtest/gtest.h>

#include <string>

#include "app/AdapterToLua.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "bindings/lua_registration.h"
#include "net/GameNetManager.h"
#include "net/MsgHandler.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "scripting/tolua_fix.h"
#include "support/LuaRun.h"

using namespace cocos2d;

namespace {

class ScriptHandles : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine_);
        L = engine_->getLuaStack()->getLuaState();
        register_all_client(L);
        register_all_client_manual(L);
    }
    void TearDown() override {
        GameNetManager::destroyInstance();
        MsgHandler::destroyInstance();
        AdapterToLua::destroyInstance();
        ScriptHandlerMgr::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    // Runs `code` and returns its one result as text, or "error: <message>".
    std::string run(const std::string& code) { return testsupport::runLua(L, code); }

    // Functions the Lua side keeps for native holders.
    int handlersHeld() { return testsupport::handlersHeld(L); }

    LuaEngine* engine_ = nullptr;
    lua_State* L = nullptr;
};

// A value fetched before destroyInstance never reaches the freed object: it
// answers with the binding's null-receiver error, also once a new instance
// exists (which may sit at the old address).
TEST_F(ScriptHandles, ValuesOfDestroyedSingletonsAnswerWithTheNullReceiverError) {
    // The handler manager has no Lua destroyInstance; the shell ends it.
    lua_register(L, "destroyScriptHandlerMgr", [](lua_State*) -> int {
        ScriptHandlerMgr::destroyInstance();
        return 0;
    });
    const struct {
        const char* cls;
        const char* call;  // on `old`
        const char* error;
    } cases[] = {
        {"ScriptHandlerMgr", "old:removeObjectAllHandlers(nil)",
         "null 'cobj' in function 'lua_ScriptHandlerMgr_removeObjectAllHandlers'"},
        {"AdapterToLua", "old:getDataCache('k')", "null 'cobj' in function 'lua_client_AdapterToLua_getDataCache'"},
        {"AdapterToLua", "old:setUpdateHandler(function() end)",
         "null 'self' in function 'lua_cocos2dx_AdapterToLua_setUpdateHandler'"},
        {"MsgHandler", "old:ReadInt()", "null 'cobj' in function 'lua_client_MsgHandler_ReadInt'"},
        {"MsgHandler", "old:SetRecvMsg('ab', 0, 2)", "null 'cobj' in function 'lua_client_MsgHandler_SetRecvMsg'"},
        {"GameNetManager", "old:getPeerName(1)", "null 'cobj' in function 'lua_client_GameNetManager_getPeerName'"},
        {"GameNetManager", "old:setRecvHandler(function() end)",
         "null 'self' in function 'lua_client_GameNetManager_setRecvHandler'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.call);
        const std::string cls = c.cls;
        ASSERT_EQ(run("old = " + cls + ":getInstance() return tostring(old ~= nil)"), "true");
        const std::string destroy = cls == "ScriptHandlerMgr" ? "destroyScriptHandlerMgr()" : cls + ":destroyInstance()";
        run(destroy);
        std::string r = run(std::string("return ") + c.call);
        EXPECT_EQ(r.rfind("error: ", 0), 0u) << r;
        EXPECT_NE(r.find(c.error), std::string::npos) << r;

        ASSERT_EQ(run("fresh = " + cls + ":getInstance() return tostring(fresh ~= old)"), "true");
        r = run(std::string("return ") + c.call);
        EXPECT_NE(r.find(c.error), std::string::npos) << "after a new instance: " << r;
        run(destroy + " old, fresh = nil, nil");
    }
}

// Every setter keeps exactly one function per holder: a new one releases the
// one it replaces, and the holder's end (or clearHandler) releases the last.
TEST_F(ScriptHandles, SettersKeepOneHandlerEach) {
    const struct {
        const char* name;
        const char* make;  // sets `obj`
        const char* set;   // on `obj`, with `f`
        const char* drop;  // gives the holder up
    } cases[] = {
        {"HttpDownloader", "obj = HttpDownloader:new() obj:retain()", "obj:setCallback(f)", "obj:release()"},
        {"HttpUploader", "obj = HttpUploader:new() obj:retain()", "obj:setCallback(f)", "obj:release()"},
        {"HttpRequester", "obj = HttpRequester:new() obj:retain()", "obj:setCallback(f)", "obj:release()"},
        {"json callback", "obj = AdapterToLua:getInstance()", "AdapterToLua:setJsonCallback(f)",
         "obj:clearHandler()"},
        {"update handler", "obj = AdapterToLua:getInstance()", "obj:setUpdateHandler(f)", "obj:clearHandler()"},
        {"stop handler", "obj = AdapterToLua:getInstance()", "obj:setStopHandler(f)", "obj:clearHandler()"},
        {"adapter goes", "obj = AdapterToLua:getInstance()", "AdapterToLua:setJsonCallback(f)",
         "AdapterToLua:destroyInstance()"},
        {"receive handler", "obj = GameNetManager:getInstance()", "obj:setRecvHandler(f)",
         "GameNetManager:destroyInstance()"},
        {"connect handler", "obj = GameNetManager:getInstance()", "obj:setConnectHandler(f)",
         "GameNetManager:destroyInstance()"},
        {"disconnect handler", "obj = GameNetManager:getInstance()", "obj:setDisconnectHandler(f)",
         "GameNetManager:destroyInstance()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(std::string(c.make) + " return 'made'"), "made");
        PoolManager::getInstance()->getCurrentPool()->clear();  // only the script's retain keeps a task
        const int before = handlersHeld();
        for (int i = 0; i < 10; ++i) ASSERT_EQ(run(std::string("local f = function() end ") + c.set + " return 'set'"), "set");
        EXPECT_EQ(handlersHeld(), before + 1);
        ASSERT_EQ(run(std::string(c.drop) + " obj = nil return 'dropped'"), "dropped");
        EXPECT_EQ(handlersHeld(), before);
    }
}

// A console command added again under its name gives the old function back.
TEST_F(ScriptHandles, AConsoleCommandAddedAgainHoldsOneFunction) {
    Director::getInstance();
    const int before = handlersHeld();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run("cc.Director:getInstance():getConsole():addCommand({name = 'again', help = 'h'}, "
                      "function() end) return 'added'"),
                  "added");
    EXPECT_EQ(handlersHeld(), before + 1);
}

// The scripts see the render-group ids and zone types by the numbers the
// scene and the map use.
TEST_F(ScriptHandles, TheGlobalConstantsKeepTheirNumbers) {
    EXPECT_EQ(run("return table.concat({GRQ_TERRAIN, GRQ_BLOCK, GRQ_SHADOW, GRQ_SCENE_OBJ, GRQ_DEFAULT_PS, GRQ_UI, "
                  "GRQ_UI_UP, ZONE_TYPE_BLOCK, ZONE_TYPE_WAY, ZONE_TYPE_SAFE}, ' ')"),
              "10 20 30 40 50 60 70 48 49 50");
}

}  // namespace
