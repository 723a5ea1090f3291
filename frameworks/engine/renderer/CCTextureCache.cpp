/*
 * Keeps GPU textures in a map from key to texture and fills it from files or ready images, at once
 * or through loader threads. An asynchronous request travels from addImageAsync through
 * requestQueue to loadImage on a loader thread, then through loadedQueue back to
 * collectLoadedImage, which makes the texture and runs the callback. Each queue has its own mutex,
 * and asyncRefCount keeps the collector scheduled while answers are due. The map owns one
 * reference per entry: insert takes over the reference a new texture is made with, and drop gives
 * it back.
 */
#include "renderer/CCTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCTexture2D.h"

namespace cocos2d {

namespace {

// Together with the cache's own pointer this names the collector's schedule entry, so schedule and
// both unschedule calls must use the same key.
const char* const kCollectKey = "TextureCache::collectLoadedImage";

// Opaque pictures keep 24 bits; everything else takes the default alpha format.
PixelFormat formatFor(const Image* image) {
    return image->getRenderFormat() == PixelFormat::RGB888 ? PixelFormat::RGB888
                                                           : Texture2D::getDefaultAlphaPixelFormat();
}

// A decoded file, or null (logged by the decoder).
Image* decodeFile(const std::string& fullpath) {
    auto* image = new Image();
    if (image->initWithImageFile(fullpath)) return image;
    image->release();
    return nullptr;
}

// A texture of `image` in `format`, or null (the half-made texture freed).
Texture2D* makeTexture(Image* image, PixelFormat format) {
    // The new texture's single reference passes to the caller, which hands it on to the map
    // through insert.
    auto* texture = new Texture2D();
    if (texture->initWithImage(image, format)) return texture;
    texture->release();
    return nullptr;
}

// Null when no director exists. Asking for an existing one only means that tearing down a cache
// does not create a director just to unschedule from it.
Scheduler* scheduler() {
    Director* director = Director::getInstanceIfCreated();
    return director ? director->getScheduler() : nullptr;
}

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // Normally already done by the director; a cache made from a script has
    // nobody else to stop its loaders.
    waitForQuit();
    // Gives back the map's one reference per entry; a texture that somebody else retained lives
    // on.
    for (auto& entry : textures) entry.second->release();
}

std::string TextureCache::getDescription() const {
    char text[64];
    snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(textures.size()));
    return text;
}

// ---- asynchronous loading ---------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    // A cached path is answered inside this call, so the callback can run before addImageAsync
    // returns. That route touches neither the queues nor asyncRefCount.
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (!fullpath.empty()) {
        auto it = textures.find(fullpath);
        if (it != textures.end()) {
            if (callback) callback(it->second);
            return;
        }
    }

    // The queues must exist before the threads start, because loadImage uses both without a null
    // check. They are null on the first call and again after waitForQuit.
    if (!requestQueue) {
        requestQueue = new std::queue<AsyncStruct*>();
        loadedQueue = new std::deque<_ImageInfo*>();
        {
            // Cleared before any loader can look at it, so loaders started
            // after a waitForQuit do not end at once.
            std::lock_guard<std::mutex> lock(requestMutex);
            needQuit = false;
        }
        for (auto& slot : loadingThreads)
            if (!slot) slot = new std::thread(&TextureCache::loadImage, this);
    }

    // Only the step from 0 to 1 outstanding requests schedules the collector; later requests share
    // it. Interval 0 makes it run every frame.
    if (asyncRefCount == 0)
        Director::getInstance()->getScheduler()->schedule([this](float dt) { collectLoadedImage(dt); }, this, 0.0f,
                                                          false, kCollectKey);
    ++asyncRefCount;

    // A file that was not found is named as given, so its failure log says
    // which file; the loader does not look it up again.
    auto* request = new AsyncStruct{fullpath.empty() ? path : fullpath, callback};
    // Pushing and notifying under the lock means a loader that has just seen an empty queue is
    // already waiting when the signal comes, so no request is missed.
    std::lock_guard<std::mutex> lock(requestMutex);
    requestQueue->push(request);
    requestCondition.notify_one();
}

// Body of each loader thread. It takes one request at a time and passes on a result even for a
// failure, so that the main thread can lower the count and answer with null.
void TextureCache::loadImage() {
    log("TextureCache::loadImage begin");
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(requestMutex);
            // Tested before the queue, so quitting does not work off the backlog; deleteQueues
            // frees what is left.
            if (needQuit) return;
            if (requestQueue->empty()) {
                // After waking, the loop starts over and tests needQuit and the queue again. This
                // covers a wake-up for quitting, a spurious one, and another loader having taken
                // the request first.
                requestCondition.wait(lock);
                continue;
            }
            request = requestQueue->front();
            requestQueue->pop();
        }
        // Decoding runs with no lock held, so the loaders can decode in parallel and addImageAsync
        // is not held up by a slow file.
        auto* image = new Image();
        // A name that addImageAsync could not resolve arrives as it was given; if it is relative,
        // it fails here without a decoding attempt.
        const bool found = FileUtils::getInstance()->isAbsolutePath(request->filename);
        if (!found || !image->initWithImageFileThreadSafe(request->filename)) {
            // Deleted, not released: a final release looks into the main
            // thread's autorelease pool.
            delete image;
            image = nullptr;
            log("can not load %s", request->filename.c_str());
        }
        auto* info = new _ImageInfo{request, image};
        std::lock_guard<std::mutex> lock(loadedMutex);
        loadedQueue->push_back(info);
    }
}

// Takes one result per call. The lock covers just the queue access, because the callback may call
// unbindImageAsync or unbindAllImageAsync, which lock the same non-recursive mutex.
void TextureCache::collectLoadedImage(float /*dt*/) {
    _ImageInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(loadedMutex);
        if (!loadedQueue || loadedQueue->empty()) return;
        info = loadedQueue->front();
        loadedQueue->pop_front();
    }
    AsyncStruct* request = info->asyncStruct;
    Image* image = info->image;

    Texture2D* texture = nullptr;
    // Two requests for one path made before either is collected are both decoded. The first result
    // is cached here, and the second finds that texture and answers with it.
    auto it = textures.find(request->filename);
    if (it != textures.end()) {
        texture = it->second;  // cached meanwhile: the decoded copy is dropped
    } else if (image) {
        texture = makeTexture(image, Texture2D::getDefaultAlphaPixelFormat());
        if (texture) {
            // The map takes the creation reference, and the retain with autorelease adds one that
            // lasts until the pool drains. With a count of 2 the texture survives a
            // removeUnusedTextures call made by the callback.
            insert(request->filename, texture);
            texture->retain();
            texture->autorelease();
        }
    }

    // Answered before its callback runs: the callback may call waitForQuit,
    // which settles the count itself, and then ask for more.
    if (asyncRefCount > 0) --asyncRefCount;
    if (request->callback) request->callback(texture);

    // Freed after the callback, since the function being run is stored in the request. The image
    // is null after a failed decode.
    if (image) image->release();
    delete request;
    delete info;

    // Checked after the callback on purpose. With one load outstanding the count falls from 1 to
    // 0; if the callback asks for another file it is 1 again, and the collector stays scheduled.
    if (asyncRefCount == 0)
        if (Scheduler* s = scheduler()) s->unschedule(kCollectKey, this);
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    // Resolves the name the way addImageAsync does, including the fallback to the name as given,
    // so the comparison matches the stored filename.
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filename);
    const std::string& key = fullpath.empty() ? filename : fullpath;
    std::lock_guard<std::mutex> lock(loadedMutex);
    if (!loadedQueue) return;
    // Only the callback is emptied and the result stays queued, so the collector still caches the
    // texture and lowers asyncRefCount. The lock keeps loaders from pushing while the loop walks
    // the deque.
    for (_ImageInfo* info : *loadedQueue)
        if (info->asyncStruct->filename == key) info->asyncStruct->callback = nullptr;
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(loadedMutex);
    if (!loadedQueue) return;
    for (_ImageInfo* info : *loadedQueue) info->asyncStruct->callback = nullptr;
}

// Blocks the calling thread until each loader has finished the file it is decoding. The order
// matters: set the flag, join, then free the queues, because a loader in mid-decode still pushes
// its result into loadedQueue before it sees needQuit.
void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        needQuit = true;
        requestCondition.notify_all();
    }
    for (auto& slot : loadingThreads) {
        if (!slot) continue;
        if (slot->joinable()) slot->join();
        delete slot;
        // A null slot is what makes addImageAsync start a new thread here.
        slot = nullptr;
    }
    deleteQueues();
    // Nothing is left to answer: the collector must not wait for the dropped
    // requests.
    if (asyncRefCount > 0) {
        asyncRefCount = 0;
        if (Scheduler* s = scheduler()) s->unschedule(kCollectKey, this);
    }
}

// Must run only after the join, as it takes no locks. Calling it with no queues does nothing.
void TextureCache::deleteQueues() {
    // The loaders are joined: nobody else reaches the queues now.
    if (requestQueue) {
        for (; !requestQueue->empty(); requestQueue->pop()) delete requestQueue->front();
        delete requestQueue;
        requestQueue = nullptr;
    }
    if (loadedQueue) {
        for (_ImageInfo* info : *loadedQueue) {
            if (info->image) info->image->release();
            delete info->asyncStruct;
            delete info;
        }
        delete loadedQueue;
        loadedQueue = nullptr;
    }
}

// ---- synchronous operations -------------------------------------------------

void TextureCache::insert(const std::string& key, Texture2D* texture) {
    // Takes over the caller's reference without a retain. The key must not be in the map yet,
    // since overwriting an entry would lose the old pointer without releasing it; the callers look
    // the key up first.
    texture->setCacheKey(key);
    textures[key] = texture;
    totalBytesDirty = true;
}

std::unordered_map<std::string, Texture2D*>::iterator TextureCache::drop(
    std::unordered_map<std::string, Texture2D*>::iterator entry) {
    // The entry goes before the release, so the map does not hold a pointer to a texture that the
    // release may free. The key is cleared while the texture is certainly alive, for holders that
    // outlive the entry. Returns the next entry, which lets loops drop while walking.
    Texture2D* texture = entry->second;
    auto next = textures.erase(entry);
    texture->setCacheKey("");
    texture->release();
    totalBytesDirty = true;
    return next;
}

// The returned pointer is borrowed: the cache holds the only new reference, so a caller that keeps
// the texture must retain it.
Texture2D* TextureCache::addImage(const std::string& path) {
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullpath.empty()) return nullptr;
    auto it = textures.find(fullpath);
    if (it != textures.end()) return it->second;

    Image* image = decodeFile(fullpath);
    if (!image) return nullptr;
    Texture2D* texture = makeTexture(image, formatFor(image));
    // The decoded pixels are no longer needed whether or not the upload worked, so the image is
    // released before the result is checked.
    image->release();
    if (!texture) {
        log("cocos2d: Couldn't create texture for file:%s in TextureCache", path.c_str());
        return nullptr;
    }
    insert(fullpath, texture);
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) {
        log("TextureCache: image MUST not be nil");
        return nullptr;
    }
    // An existing entry wins and the image passed in is ignored; a new picture for the same key
    // needs the old entry removed first.
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    // A texture that could not take the pixels is not cached: an empty
    // texture under the key would hide the picture for good.
    Texture2D* texture = makeTexture(image, formatFor(image));
    if (!texture) {
        log("cocos2d: Couldn't add UIImage in TextureCache");
        return nullptr;
    }
    insert(key, texture);
    texture->retain();
    texture->autorelease();
    return texture;
}

// Caches under the path as written. The same file loaded through addImage is stored under its full
// path, so the two calls can hold two separate textures of one picture.
Texture2D* TextureCache::addImageEx(const std::string& path) {
    auto it = textures.find(path);
    if (it != textures.end()) return it->second;
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullpath.empty()) return nullptr;

    Image* image = decodeFile(fullpath);
    if (!image) return nullptr;
    Texture2D* texture = makeTexture(image, formatFor(image));
    image->release();
    if (!texture) {
        log("cocos2d: Couldn't create texture for file:%s in TextureCache!!", path.c_str());
        return nullptr;
    }
    insert(path, texture);
    return texture;
}

// Tries the key as written first, which finds textures from images and from addImageEx, then the
// full path, which finds those loaded as files.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(key);
    if (fullpath.empty()) return nullptr;
    it = textures.find(fullpath);
    return it != textures.end() ? it->second : nullptr;
}

Texture2D* TextureCache::getTextureForKeyEx(const std::string& key) const {
    auto it = textures.find(key);
    return it != textures.end() ? it->second : nullptr;
}

// A cached texture is refilled in place, so its holders show the new pixels without being told. A
// file not cached yet is simply loaded.
bool TextureCache::reloadTexture(const std::string& fileName) {
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullpath.empty()) return false;
    auto it = textures.find(fullpath);
    if (it == textures.end()) return addImage(fullpath) != nullptr;

    Image* image = decodeFile(fullpath);
    if (!image) return false;
    Texture2D* texture = it->second;
    // The texture keeps the format it has; one whose pixels were freed takes
    // the format a new one would.
    PixelFormat format = texture->getPixelFormat();
    if (format == PixelFormat::NONE) format = formatFor(image);
    // The one-argument initWithImage takes its format from the global default, so the default is
    // swapped around the call and restored on success and failure alike. An RGBA4444 texture thus
    // stays RGBA4444.
    const PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(format);
    const bool ok = texture->initWithImage(image);
    Texture2D::setDefaultAlphaPixelFormat(saved);
    image->release();
    totalBytesDirty = true;
    return ok;
}

void TextureCache::removeAllTextures() {
    // Does by hand what drop does, because erasing inside a range-for would invalidate its
    // iterator.
    for (auto& entry : textures) {
        entry.second->setCacheKey("");
        entry.second->release();
    }
    textures.clear();
    totalBytesDirty = true;
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 means only the map holds the texture. One made this frame with an autoreleased
    // reference has 2 and stays until the pool drains.
    for (auto it = textures.begin(); it != textures.end();)
        it = it->second->getReferenceCount() == 1 ? drop(it) : std::next(it);
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    // A linear search by address, since the key is not known. A texture that is not in the cache
    // is left alone.
    auto it = std::find_if(textures.begin(), textures.end(), [&](const auto& e) { return e.second == texture; });
    if (it != textures.end()) drop(it);
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures.find(key);
    if (it == textures.end()) {
        std::string fullpath = FileUtils::getInstance()->fullPathForFilename(key);
        if (fullpath.empty()) return;
        it = textures.find(fullpath);
        if (it == textures.end()) return;
    }
    drop(it);
}

// Exact key only, with no path lookup, to match addImageEx; a texture that others hold stays
// cached.
void TextureCache::removeUnusedTextureForKeyEx(const std::string& key) {
    auto it = textures.find(key);
    if (it != textures.end() && it->second->getReferenceCount() == 1) drop(it);
}

uint32_t TextureCache::getTotalBytes() {
    // The sum is kept until the flag is set again, so new code here that changes entries or their
    // pixels must set totalBytesDirty. A 512 x 512 texture at 32 bits adds 1,048,576 bytes.
    if (totalBytesDirty) {
        totalBytesDirty = false;
        totalBytes = 0;
        for (const auto& entry : textures) totalBytes += entry.second->getByteSize();
    }
    return totalBytes;
}

void TextureCache::unloadTextureImage(const std::string& path) {
    std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullpath.empty()) return;
    auto it = textures.find(fullpath);
    if (it == textures.end()) return;
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    static const unsigned char white[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new Image();
    if (image->initWithRawData(white, sizeof(white), 2, 2, 8, false)) it->second->initWithImage(image);
    image->release();
    totalBytesDirty = true;
}

void TextureCache::clearDated() {
    for (auto it = textures.begin(); it != textures.end();) {
        Texture2D* texture = it->second;
        // With the delay at 60 and a last use at 100, the texture goes once the clock reaches 160.
        // While somebody else holds it the count is above 1 and its age does not matter.
        const bool idle = texture->getReferenceCount() == 1 && gameClock >= texture->getLastUseTime() + delayClearTime;
        it = idle ? drop(it) : std::next(it);
    }
}

std::string TextureCache::getCachedTextureInfo() const {
    struct Line {
        long long bytes;
        std::string text;
    };
    std::vector<Line> lines;
    lines.reserve(textures.size());
    uint32_t total = 0;
    char buffer[4096];  // a line is cut at 4,095 bytes
    for (const auto& entry : textures) {
        const Texture2D* texture = entry.second;
        const uint32_t bytes = texture->getByteSize();
        snprintf(buffer, sizeof(buffer), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                 static_cast<unsigned long>(texture->getReferenceCount()), static_cast<unsigned long>(texture->getName()),
                 static_cast<unsigned long>(texture->getPixelsWide()), static_cast<unsigned long>(texture->getPixelsHigh()),
                 static_cast<long>(texture->getBitsPerPixelForFormat()), static_cast<unsigned long>(bytes / 1024));
        // The line is copied into a string, as the buffer is reused for the next texture and for
        // the summary.
        lines.push_back({static_cast<long long>(bytes), buffer});
        total += bytes;
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.bytes > b.bytes; });
    std::string report;
    for (const Line& line : lines) report += line.text;
    // The total is summed in bytes and rounded down once: two textures of 1,536 bytes show 1 KB
    // each but 3 KB together.
    snprintf(buffer, sizeof(buffer), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
             static_cast<long>(textures.size()), static_cast<unsigned long>(total / 1024),
             static_cast<double>(static_cast<float>(total) / (1024.0f * 1024.0f)));
    report += buffer;
    return report;
}

}  // namespace cocos2d
