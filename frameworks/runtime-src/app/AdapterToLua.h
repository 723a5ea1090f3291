#pragma once
#include <functional>
#include <map>
#include <string>

namespace cocos2d {
class GameScene;
class Sprite;
}

// The scripts' process-level toolbox: their update and stop handlers, restart
// and end of the game, a text cache that survives restarts, 64-bit bit
// operations, the native-call bridge and a few diagnostics.
class AdapterToLua {
public:
    using JsonCallback = std::function<void(const std::string&, const std::string&, const std::string&)>;

    static AdapterToLua* getInstance();
    static void destroyInstance();
    virtual ~AdapterToLua();

    // Lua handler ids; setting one releases the previous.
    void setUpdateHandler(int handler);
    void setStopHandler(int handler);
    int getUpdateHandler() const { return _updateHandler; }
    int getStopHandler() const { return _stopHandler; }
    void callUpdateHandler(float dt);
    void callStopHandler();
    // Releases both handlers and drops the JSON callback; the data cache stays.
    void clearHandler();

    const std::string& getDataCache(const std::string& key) const;
    void setDataCache(const std::string& key, const std::string& value);

    static void restart();
    // true: exit now with status 0, without teardown. false: stop handler and
    // director end on the next scheduler tick, then the normal shutdown.
    static void endGame(bool now = true);
    static cocos2d::GameScene* GetGameScene();
    static std::string jsonCall(const std::string& name, const std::string& param, const std::string& extra);
    static void setJsonCallback(const JsonCallback& callback);
    static int getRefCount();
    // The animation cache's cleaner and its delay.
    static void setAnimateDelayClearTime(double seconds);
    static void clearUnusedAnimate(bool useDelay);
    [[noreturn]] static void testDump();

    static long long _and(long long a, long long b) { return a & b; }
    static long long _or(long long a, long long b) { return a | b; }
    static long long _xor(long long a, long long b) { return a ^ b; }
    static long long _not(long long a) { return ~a; }
    static long long _lshift(long long v, int n);
    static long long _rshift(long long v, int n);
    static long long _merge64(unsigned int lo, unsigned int hi);

    // The widget library's grey switch and UTF-8 helpers.
    static void makeGray(cocos2d::Sprite* sprite, bool grey);
    static int utf8CharCount(const std::string& text);
    static int utf8FontCount(const std::string& text);
    static std::string utf8TruncateByByteCount(const std::string& text, int count);
    static std::string utf8TruncateByFontCount(const std::string& text, int count);

private:
    AdapterToLua() = default;
    static void releaseHandler(int handler);

    int _updateHandler = 0;
    int _stopHandler = 0;
    std::map<std::string, std::string> _dataCache;
};
