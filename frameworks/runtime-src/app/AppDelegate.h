#pragma once
#include "platform/CCApplication.h"
#include "scene/GameScene.h"

// The application: launches the services and the scripts, drives the
// per-frame work that belongs to no single service, restarts the script world
// on request and tears everything down at exit.
class AppDelegate : public cocos2d::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Builds a fresh Lua world and runs "scripts/main".
    bool initScript();
    void update(float dt);
    void Shutdown();

    double getLastCleanupTime() const { return lastCleanupTime; }

    static constexpr int kConsolePort = 49492;
    // The cleanup runs one cleaner a step, at most once a second, in this
    // rotation.
    enum CleanupStep { CLEANUP_ANIMATIONS = 0, CLEANUP_RESOURCES = 1, CLEANUP_TEXTURES = 2 };
    static constexpr int kCleanupSteps = 3;
    static constexpr double kCleanupIntervalSeconds = 1.0;

private:
    void restart();
    void runCleanupStep(int step);

    double lastCleanupTime = 0.0;
};

// Set by the scripts' restart request, acted on by the next update.
extern bool restartRequested;
// Cleanup steps run so far; a restart does not reset it.
extern int cleanupRotation;
// The one scene made at launch; the application holds a reference to it, so it
// stays valid when the scripts replace the running scene.
extern cocos2d::GameScene* currentGameScene;
