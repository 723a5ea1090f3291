#pragma once

namespace CocosDenshion {

// The game plays no sound through the engine yet; ending it only has to be
// harmless whether or not it was used.
class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    static void end();

private:
    SimpleAudioEngine() = default;
};

}  // namespace CocosDenshion
