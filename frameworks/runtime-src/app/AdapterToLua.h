#pragma once
#include <string>
#include <unordered_map>

// The scripts' process-level toolbox: their update and stop handlers, the
// restart request, and a text cache that survives restarts.
class AdapterToLua {
public:
    static AdapterToLua* getInstance();
    static void destroyInstance();

    // Lua handler ids; setting one releases the previous.
    void setUpdateHandler(int handler);
    void setStopHandler(int handler);
    int getUpdateHandler() const { return _updateHandler; }
    int getStopHandler() const { return _stopHandler; }
    void callUpdateHandler(float dt);
    void callStopHandler();
    // Releases both handlers; the data cache stays.
    void clearHandler();

    static void restart();

    void setDataCache(const std::string& key, const std::string& value);
    const std::string& getDataCache(const std::string& key) const;

private:
    AdapterToLua() = default;
    ~AdapterToLua();
    static void releaseHandler(int handler);

    int _updateHandler = 0;
    int _stopHandler = 0;
    std::unordered_map<std::string, std::string> _dataCache;
};
