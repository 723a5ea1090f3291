#pragma once
// Loads textures and the game's sprite-sheet files without stalling the
// frame, counts the users of each sheet, drops sheets nobody has used for a
// while, and fetches files missing on disk from the resource server.
//
// Three loader threads read the files, decode the images and parse the frame
// tables; the main thread turns their results into engine textures and sprite
// frames under a per-frame budget and then calls the waiting callers. Callers
// of one path share one load. Once a download URL is set, a load whose file is
// not on disk goes to one download thread first, which fetches the file with
// its resource version into "main/data/" under the data path and hands the
// load on to the loaders.
//
// Every public operation runs on the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "SpriteSheetFile.h"
#include "base/CCRef.h"

namespace cocos2d {
class FileUtils;
class Image;
class SpriteFrame;
class Texture2D;
class TextureCache;
}  // namespace cocos2d

class HttpDownloader;

class ResourceMgr : public cocos2d::Ref {
public:
    using LoadCallback = std::function<void(const std::string& path, bool ok, cocos2d::Texture2D* texture)>;
    // Resource path relative to "data/" (it begins with "res/") -> version.
    using ResVersionList = std::map<std::string, int>;

    // What a load makes of its file; the pending load's type decides for
    // every caller of its path.
    enum class LoadType : int { TEXTURE = 0, PLIST = 1 };

    struct LoadInfo {
        LoadType type = LoadType::TEXTURE;
        std::string path;  // as requested: the key of every table
        bool found = false;
        int16_t attempts = 0;  // transfers started
        std::string fullPath;
        cocos2d::Image* image = nullptr;  // decoded by a loader; the load's until it completes
        cocos2d::Texture2D* texture = nullptr;  // cached at request time; one reference held
        PlistInfo* plistInfo = nullptr;
        bool ownsPlistInfo = false;  // parsed by the loader and not yet in the sheet table
        int version = 0;
        bool downloaded = false;  // fullPath is the file this load's own transfer placed
    };

    struct CallbackInfo {
        unsigned int handle = 0;
        LoadCallback callback;
    };

    static constexpr int kLoaderThreads = 3;
    static constexpr int kMaxCompletionsPerFrame = 10;
    // The completion pass spends at most this much cost a frame (it stops
    // once the sum exceeds it). A load costs a unit per 1,024 pixels it turns
    // into a texture (at least 1), a delivery to its callers 9 and each
    // caller 1; an empty result queue costs more than the budget, so that
    // it ends the pass at once.
    static constexpr int kFrameCostBudget = 265;
    static constexpr int kPixelsPerCostUnit = 1024;
    static constexpr int kMaxTextureCost = 1 << 20;  // keeps a huge image's cost in range
    static constexpr int kDeliveryCost = 9;
    static constexpr int kCallerCost = 1;
    static constexpr int kEmptyQueueCost = 9999;
    static constexpr float kIdleUnscheduleSeconds = 10.0f;
    static constexpr int kMaxTransfers = 2;
    static constexpr int kMaxAttempts = 5;
    static constexpr int kTransferTimeoutSeconds = 50;
    static constexpr int kMaxVersionListLines = 10000;

    // The largest file any resource can be: a picture at the image loader's
    // pixel limit at 4 bytes a pixel, with the longest frame table a sheet's
    // trailer can announce and the trailer itself. A download that brings
    // more cannot be a resource.
    static const long long kLargestResource;
    // Where resource downloads stop: the setting "resource_download_limit",
    // kLargestResource by default.
    static long long downloadLimit();

    static ResourceMgr* getInstance();
    // Stops the threads and deletes the manager. Called from a load callback
    // (inside update), the manager is stopped and forgotten at once, and
    // deleted when that update returns.
    static void destroyInstance();
    // The manager if one exists; never creates one.
    static ResourceMgr* getInstanceIfCreated();
    // Distinct for every manager the process makes (a later one may reuse
    // the address of an earlier one): a holder of a load handle tells by it
    // whether the current manager is the one that gave the handle.
    unsigned long long getInstanceId() const { return _instanceId; }

    unsigned int asyncLoadTexture(const std::string& path, const LoadCallback& callback);
    unsigned int asyncLoadPlist(const std::string& path, const LoadCallback& callback);
    void abortAsyncLoad(const std::string& path, unsigned int handle);

    bool loadPlist(const std::string& path);
    void releasePlist(const std::string& path, int count = 1, bool stamp = true);
    void clearUnused(bool useDelay);
    void setDelayClearTime(double seconds) { _delayClearTime = seconds; }

    void setDownloadUrl(const std::string& url);
    int getResVersion(const std::string& path);

    // The per-frame completion pass, scheduled while loads are pending.
    void update(float dt);
    void stop();

    // Reads a version-list text in place: the last byte is overwritten, and
    // so is the first ',' after each entry's 'v'. Entries go into `list`.
    static void parseResVersionList(char* text, size_t size, ResVersionList& list);

    // ---- state, for the shell's checks and the tests -----------------------
    PlistInfo* getPlistInfo(const std::string& path) const;
    cocos2d::Texture2D* getCachedTexture(const std::string& path) const;
    bool isScheduled() const { return _scheduled; }
    int getPendingCount() const { return _pendingCount; }
    size_t getWaitingCount(const std::string& path) const;
    size_t getResultQueueSize();
    bool hasLoaderThreads() const { return _loaders[0] != nullptr; }
    bool hasDownloadThread() const { return _downloadThread != nullptr; }
    const std::string& getMainDataFolder() const { return _mainDataFolder; }
    const std::string& getTempDataFolder() const { return _tempDataFolder; }
    std::string getDownloadUrl();
    // Files read by the loaders and by loadPlist over the manager's life.
    int getFileReads() const { return _fileReads.load(); }

private:
    ResourceMgr();
    ~ResourceMgr() override;

    unsigned int addAsyncLoad(LoadType type, const std::string& path, const LoadCallback& callback);
    void startLoaders();
    void pushRequest(LoadInfo* load);
    void pushResult(LoadInfo* load);
    void asyncLoadFunc(int index);
    int asyncLoadCallBack();
    void addSpriteFrames(cocos2d::Texture2D* texture, PlistInfo* info);
    unsigned char* readFile(const std::string& path, ssize_t* size);
    void freeLoadInfo(LoadInfo* load);
    void schedule();
    void unschedule();

    void addDownload(LoadInfo* load);
    void asyncDownloadFunc();
    void startTransfer(LoadInfo* load);
    void transferFailed(LoadInfo* load, const std::string& relative);
    void dropDamagedDownload(LoadInfo* load);
    void asyncDownloadCallback(const std::string& url, const std::string& path, const std::string& data, int size);
    bool placeDownload(const std::string& from, const std::string& to);

    const unsigned long long _instanceId;
    unsigned int _nextHandle = 0;
    cocos2d::TextureCache* _textureCache = nullptr;
    cocos2d::FileUtils* _fileUtils = nullptr;
    std::unordered_map<std::string, std::vector<CallbackInfo>> _waiting;
    // The callers being called for one completed load: they are still
    // waiting to hear, so an abort from one of them reaches those after it.
    struct Delivery {
        const std::string* path = nullptr;
        std::vector<CallbackInfo>* callers = nullptr;
        size_t next = 0;  // the first caller not yet called
        PlistInfo* plistInfo = nullptr;  // counts one use for each caller
    };
    Delivery _delivery;
    float _idleTime = 0;
    bool _scheduled = false;
    std::atomic<bool> _stopping{false};
    int _pendingCount = 0;
    std::deque<LoadInfo*> _requestQueue;
    std::deque<LoadInfo*> _resultQueue;
    std::thread* _loaders[kLoaderThreads] = {nullptr, nullptr, nullptr};
    std::mutex _requestLock;
    std::mutex _resultLock;
    std::condition_variable _requestSignal;

    std::thread* _downloadThread = nullptr;
    HttpDownloader* _downloader = nullptr;
    std::mutex _downloadLock;  // the download queue and the URL
    std::condition_variable _downloadSignal;
    std::deque<LoadInfo*> _downloadQueue;
    std::map<std::string, LoadInfo*> _inFlight;  // download thread only
    bool _downloadsEnabled = false;
    std::string _downloadUrl;
    std::string _tempDataFolder;
    std::string _mainDataFolder;
    size_t _tempFolderLength = 0;
    int _inFlightCount = 0;  // download thread only
    long long _downloadLimit = 0;  // set with the downloader

    std::unordered_map<std::string, std::unique_ptr<PlistInfo>> _plists;
    double _delayClearTime = 60.0;
    bool _versionListLoaded = false;
    ResVersionList _versionList;

    std::atomic<int> _fileReads{0};
    int _updateDepth = 0;  // inside update: deletion waits for its end
    bool _deleteAfterUpdate = false;
};
