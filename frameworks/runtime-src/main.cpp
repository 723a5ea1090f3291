#include <csignal>

#include "app/AppDelegate.h"
#include "base/CCDirector.h"
#include "base/CCScriptSupport.h"
#include "os/Process.h"

int main() {
    // A peer that closes its socket must not end the process.
    signal(SIGPIPE, SIG_IGN);

    os::allocConsole();
    int result;
    {
        AppDelegate app;
        result = cocos2d::Application::getInstance()->run();
        os::freeConsole();
    }
    // The script world goes last, while the window's context still exists
    // for whatever its collectors free: closing it runs every finaliser, so
    // what the scripts' modules hold is handed back too.
    cocos2d::ScriptEngineManager::destroyInstance();
    cocos2d::Director::getInstance()->shutdownAtExit();
    return result;
}
