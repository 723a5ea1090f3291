#include "platform/CCApplication.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/CCDirector.h"
#include "base/CCRetained.h"
#include "base/ccLog.h"
#include "os/Process.h"
#include "platform/CCGLView.h"

namespace cocos2d {

Application* Application::s_sharedApplication = nullptr;

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    if (s_sharedApplication == this) s_sharedApplication = nullptr;
}

Application* Application::getInstance() { return s_sharedApplication; }

int Application::run() {
    if (!applicationDidFinishLaunching()) return 0;

    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        // The scripts create the view; a main script that failed before doing
        // so leaves nothing to draw, so end instead of spinning.
        log("Application::run no GL view was created during launch, ending");
        return 1;
    }

    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (!director->isEnded()) {
        GLView* view = director->getOpenGLView();
        if (!view || view->windowShouldClose()) break;
        {
            // The frame's scripts may set another view, which frees this one.
            const Hold keep(view);
            view->pollEvents();
            director->mainLoop();
        }
        // Headless frames have a fixed delta: pacing them in real time would
        // only make runs slower, never different.
        view = director->getOpenGLView();
        if (!view || view->isHeadless()) continue;

        auto interval = std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        next += interval;
        auto now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > interval * 4)
            next = now;  // after a long stall, do not race to catch up
    }
    return 0;
}

void Application::setAnimationInterval(double interval) { Director::getInstance()->setAnimationInterval(interval); }

LanguageType Application::getCurrentLanguage() {
    const char* code = getCurrentLanguageCode();
    if (strcmp(code, "zh") == 0) return LanguageType::CHINESE;
    if (strcmp(code, "fr") == 0) return LanguageType::FRENCH;
    if (strcmp(code, "de") == 0) return LanguageType::GERMAN;
    if (strcmp(code, "es") == 0) return LanguageType::SPANISH;
    if (strcmp(code, "ru") == 0) return LanguageType::RUSSIAN;
    if (strcmp(code, "ja") == 0) return LanguageType::JAPANESE;
    if (strcmp(code, "ko") == 0) return LanguageType::KOREAN;
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    static char code[3] = "en";
    const char* lang = getenv("LANG");
    if (lang && strlen(lang) >= 2 && lang[0] != 'C') {
        code[0] = lang[0];
        code[1] = lang[1];
    }
    return code;
}

}  // namespace cocos2d
