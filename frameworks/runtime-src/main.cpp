#include <csignal>

#include "app/AppDelegate.h"
#include "base/CCDirector.h"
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
    cocos2d::Director::getInstance()->shutdownAtExit();
    return result;
}
