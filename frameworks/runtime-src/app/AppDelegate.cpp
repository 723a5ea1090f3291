#include "app/AppDelegate.h"

#include "app/AdapterToLua.h"
#include "2d/CCSpriteFrameCache.h"
#include "audio/SimpleAudioEngine.h"
#include "base/CCConsole.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "bindings/lua_registration.h"
#include "net/GameNetManager.h"
#include "net/MsgHandler.h"
#include "renderer/CCTextureCache.h"
#include "resource/HttpTask.h"
#include "resource/ResourceMgr.h"
#include "os/CrashDump.h"
#include "resource/UtilEx.h"
#include "scene/AnimateInfo.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"

using namespace cocos2d;

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() { Shutdown(); }

bool AppDelegate::applicationDidFinishLaunching() {
    os::installCrashHandler();
    HttpManager::globalInit();
    Director* director = Director::getInstance();
    director->getConsole()->listenOnTCP(kConsolePort);
    UtilEx::initPath();

    currentGameScene = GameScene::create();
    // Held for the life of the process: the scripts may replace the running
    // scene, and the shell still reaches this one through the pointer.
    currentGameScene->retain();
    director->runWithScene(currentGameScene);

    director->getScheduler()->scheduleUpdate(this, 0, false);
    return initScript();
}

void AppDelegate::applicationDidEnterBackground() { LuaEngine::getInstance()->executeGlobalFunction("EnterBackground"); }

void AppDelegate::applicationWillEnterForeground() {
    LuaEngine::getInstance()->executeGlobalFunction("EnterForeground");
}

bool AppDelegate::initScript() {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    lua_State* L = engine->getLuaStack()->getLuaState();
    // The hand-written registrations extend the tables the generated ones make.
    register_all_client(L);
    register_all_ui_extensions(L);
    register_all_xui(L);
    register_all_client_manual(L);
    register_all_xui_manual(L);
    engine->installScriptLoader();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine->executeScriptFile("scripts/main") == 0;
}

void AppDelegate::update(float dt) {
    gameClock += static_cast<double>(dt);
    if (restartRequested) {
        restart();
        return;
    }
    HttpManager::getInstance()->release();
    AdapterToLua::getInstance()->callUpdateHandler(dt);
    if (gameClock > lastCleanupTime + kCleanupIntervalSeconds) {
        lastCleanupTime = gameClock;
        runCleanupStep(cleanupRotation % kCleanupSteps);
        ++cleanupRotation;
    }
}

void AppDelegate::runCleanupStep(int step) {
    // One cleaner a step, in rotation; each drops the entries that nothing
    // holds any more and that have aged past its delay. The caches join the
    // rotation in this order: animations, resources, textures.
    switch (step) {
    case CLEANUP_ANIMATIONS: AnimateInfoCache::getInstance()->clearUnused(true); break;
    case CLEANUP_RESOURCES: ResourceMgr::getInstance()->clearUnused(true); break;
    case CLEANUP_TEXTURES:
        if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->clearDated();
        break;
    default: break;
    }
}

// The restart order. The flag is cleared first, so a restart requested from
// the stop handler runs on the next frame.
void AppDelegate::restart() {
    restartRequested = false;
    AdapterToLua::getInstance()->callStopHandler();
    HttpManager::destroyInstance();
    MsgHandler::destroyInstance();
    GameNetManager::destroyInstance();
    AdapterToLua::getInstance()->clearHandler();
    if (currentGameScene) currentGameScene->removeAllChildren();
    HttpManager::destroyInstance();  // tasks the removed nodes made or let go of
    // The animation cache goes first: freeing its animations hands their
    // sheets back to the resource manager. That manager then joins its threads
    // and drops its pending loads unheard; then the sprite frames and the
    // parsed sheets, before the textures the frames hold: the new script
    // world reads every sheet afresh, also one changed on disk meanwhile.
    AnimateInfoCache::destroyInstance();
    ResourceMgr::destroyInstance();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->removeSpriteFrames();
    frames->clearPlistValueMap();
    if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
    ScriptHandlerMgr::destroyInstance();
    initScript();
}

// The shutdown order, run once by the destructor.
void AppDelegate::Shutdown() {
    CocosDenshion::SimpleAudioEngine::end();
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    HttpManager::destroyInstance();
    MsgHandler::destroyInstance();
    GameNetManager::destroyInstance();
    AdapterToLua::destroyInstance();
    // Before the resource manager: the animations hand their sheets back to it.
    AnimateInfoCache::destroyInstance();
    ResourceMgr::destroyInstance();
    os::uninstallCrashHandler();
}
