/*
 * Makes the engine on first request; ending deletes it, and a later request makes a new one.
 */
#include "audio/SimpleAudioEngine.h"

namespace CocosDenshion {

namespace {
SimpleAudioEngine* s_engine = nullptr;
}

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_engine) s_engine = new SimpleAudioEngine();
    return s_engine;
}

void SimpleAudioEngine::end() {
    delete s_engine;
    s_engine = nullptr;
}

}  // namespace CocosDenshion
