// Process-wide state of the application shell that the script utilities
// reach as well.
#include "app/AppDelegate.h"

bool restartRequested = false;
int cleanupRotation = 0;
cocos2d::GameScene* currentGameScene = nullptr;
