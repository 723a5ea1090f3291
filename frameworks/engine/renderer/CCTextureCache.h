#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/CCRef.h"

namespace cocos2d {

class Image;
class Texture2D;

// Textures by key, one cache per director. Files are keyed by the full path
// the file utilities give for their name; the "Ex" operations and textures
// made from an image use the key exactly as given.
//
// Asynchronous loads decode on three loader threads and are answered on the
// main thread, at most one per frame, so texture uploads never pile up in a
// single frame. Everything except the two queues belongs to the main thread.
//
// Every release the cache makes goes through Texture2D::release, which stamps
// the texture's last use; textures held by nobody else and idle for the
// delay age out in clearDated.
class TextureCache : public Ref {
public:
    struct AsyncStruct {
        std::string filename;  // the full path
        std::function<void(Texture2D*)> callback;
    };
    struct _ImageInfo {
        AsyncStruct* asyncStruct;
        Image* image;  // null when decoding failed
    };

    TextureCache();
    ~TextureCache() override;
    virtual std::string getDescription() const;

    // The callback runs later on the main thread with the texture, or null
    // when the file could not be decoded; at once when the path is cached.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Empty the callbacks of results decoded and waiting for the main thread
    // (for one path, or all); requests not decoded yet keep theirs.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();
    // Stops and joins the loaders; waiting requests and uncollected results
    // are dropped without their callbacks. A later addImageAsync starts new
    // loaders.
    void waitForQuit();

    Texture2D* addImage(const std::string& path);
    // The cache keeps one reference and the current frame one more.
    Texture2D* addImage(Image* image, const std::string& key);
    Texture2D* addImageEx(const std::string& path);
    Texture2D* getTextureForKey(const std::string& key) const;
    Texture2D* getTextureForKeyEx(const std::string& key) const;
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeUnusedTextureForKeyEx(const std::string& key);

    uint32_t getTotalBytes();
    // Swaps the texture's pixels for a 2 x 2 white picture; the object, its
    // key and its holders stay, and reloadTexture brings the picture back.
    void unloadTextureImage(const std::string& path);
    void setDelayClearTime(double seconds) { delayClearTime = seconds; }
    // Drops textures held only by the cache and unused for the delay.
    void clearDated();

    // One line per texture, largest first, then a summary line.
    std::string getCachedTextureInfo() const;

protected:
    void loadImage();
    void collectLoadedImage(float dt);
    // Caches `texture` under `key` and names the key on it.
    void insert(const std::string& key, Texture2D* texture);
    // Releases the texture of the entry and removes the entry.
    std::unordered_map<std::string, Texture2D*>::iterator drop(
        std::unordered_map<std::string, Texture2D*>::iterator entry);
    // Frees what the queues still hold and the queues themselves.
    void deleteQueues();

    std::thread* loadingThreads[3] = {nullptr, nullptr, nullptr};
    std::queue<AsyncStruct*>* requestQueue = nullptr;
    std::deque<_ImageInfo*>* loadedQueue = nullptr;
    std::mutex loadedMutex;
    std::mutex requestMutex;
    std::condition_variable requestCondition;
    bool needQuit = false;
    int asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> textures;
    double delayClearTime = 60.0;
    bool totalBytesDirty = true;
    uint32_t totalBytes = 0;
};

}  // namespace cocos2d
