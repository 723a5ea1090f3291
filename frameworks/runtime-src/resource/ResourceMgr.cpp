#include "ResourceMgr.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "HttpDownloader.h"
#include "UtilEx.h"
#include "lib/common/Settings.h"
#include "os/FileSystem.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"


using namespace cocos2d;

namespace {

ResourceMgr* s_instance = nullptr;
unsigned long long s_lastInstanceId = 0;  // main thread only, like every manager call
const char* const kUpdateKey = "ResourceMgr::update";

// A path the download step may fetch: it must stay inside the data folders.
bool isSafeDownloadPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// "../../version/list.zip" from the working folder, spelled without the
// parent steps the package reader refuses.
std::string fallbackVersionList() {
    std::string dir;
    if (!os::currentFolder(&dir)) return "../../version/list.zip";
    for (int up = 0; up < 2; ++up) {
        size_t cut = dir.find_last_of('/');
        dir = cut == std::string::npos || cut == 0 ? std::string() : dir.substr(0, cut);
    }
    return dir + "/version/list.zip";
}

}  // namespace

const long long ResourceMgr::kLargestResource = static_cast<long long>(Image::kMaxPixels) * 4 +
                                                 static_cast<long long>(SpriteSheetFile::kMaxTableLength) +
                                                 static_cast<long long>(SpriteSheetFile::kTrailerSize);

long long ResourceMgr::downloadLimit() {
    return static_cast<long long>(Settings::get().getPositiveInt("resource_download_limit", kLargestResource));
}

// ---- life ---------------------------------------------------------------------

ResourceMgr* ResourceMgr::getInstance() {
    if (!s_instance) s_instance = new ResourceMgr();
    return s_instance;
}

ResourceMgr* ResourceMgr::getInstanceIfCreated() { return s_instance; }

void ResourceMgr::destroyInstance() {
    ResourceMgr* mgr = s_instance;
    if (!mgr) return;
    s_instance = nullptr;
    mgr->stop();
    // A load callback is still running inside this manager's update: it goes
    // when that update returns.
    if (mgr->_updateDepth > 0)
        mgr->_deleteAfterUpdate = true;
    else
        delete mgr;
}

ResourceMgr::ResourceMgr() : _instanceId(++s_lastInstanceId) {
    Director* director = Director::getInstance();
    _textureCache = director->getTextureCache();
    _fileUtils = FileUtils::getInstance();
    std::string data = UtilEx::getDataPath();
    _tempDataFolder = data + "temp/data/";
    _mainDataFolder = data + "main/data/";
    _tempFolderLength = _tempDataFolder.size();
}

ResourceMgr::~ResourceMgr() {
    if (!_stopping) stop();
    unschedule();
    for (std::thread*& t : _loaders) {
        delete t;
        t = nullptr;
    }
    delete _downloadThread;
    _downloadThread = nullptr;
    // Transfers still running are cancelled without a callback.
    if (_downloader) _downloader->release();
    _downloader = nullptr;
}

void ResourceMgr::stop() {
    _waiting.clear();  // no callback runs after this point
    {
        std::lock_guard<std::mutex> lock(_requestLock);
        _stopping = true;
    }
    _requestSignal.notify_all();
    {
        std::lock_guard<std::mutex> lock(_downloadLock);
    }
    _downloadSignal.notify_all();
    for (std::thread* t : _loaders)
        if (t && t->joinable()) t->join();
    if (_downloadThread && _downloadThread->joinable()) _downloadThread->join();
    // Every thread has ended: what is left in the queues belongs to nobody.
    auto drain = [this](std::deque<LoadInfo*>& queue) {
        for (LoadInfo* load : queue) freeLoadInfo(load);
        queue.clear();
    };
    drain(_requestQueue);
    drain(_resultQueue);
    drain(_downloadQueue);
    for (auto& entry : _inFlight) freeLoadInfo(entry.second);
    _inFlight.clear();
    _pendingCount = 0;
}

void ResourceMgr::schedule() {
    if (_scheduled) return;
    _scheduled = true;
    Director::getInstance()->getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.0f, false,
                                                      kUpdateKey);
}

void ResourceMgr::unschedule() {
    if (!_scheduled) return;
    _scheduled = false;
    if (Director* director = Director::getInstanceIfCreated())
        director->getScheduler()->unschedule(kUpdateKey, this);
}

// ---- requests -----------------------------------------------------------------

unsigned int ResourceMgr::asyncLoadTexture(const std::string& path, const LoadCallback& callback) {
    return addAsyncLoad(LoadType::TEXTURE, path, callback);
}

unsigned int ResourceMgr::asyncLoadPlist(const std::string& path, const LoadCallback& callback) {
    return addAsyncLoad(LoadType::PLIST, path, callback);
}

unsigned int ResourceMgr::addAsyncLoad(LoadType type, const std::string& path, const LoadCallback& callback) {
    unsigned int handle = ++_nextHandle;
    auto waiting = _waiting.find(path);
    if (waiting != _waiting.end()) {
        // The pending load's type decides what every caller of the path gets.
        waiting->second.push_back({handle, callback});
        return handle;
    }
    _waiting[path].push_back({handle, callback});

    auto* load = new LoadInfo();
    load->type = type;
    load->path = path;
    load->fullPath = _fileUtils->fullPathForFilename(path, &load->found);
    if (load->found) {
        load->texture = getCachedTexture(path);
        if (load->texture) load->texture->retain();
    }
    if (type == LoadType::PLIST) load->plistInfo = getPlistInfo(path);
    schedule();
    ++_pendingCount;

    if (load->texture && (type == LoadType::TEXTURE || (load->plistInfo && load->plistInfo->loaded))) {
        pushResult(load);  // completes on a coming frame without the disk
        return handle;
    }
    startLoaders();
    if (_downloadsEnabled && !load->found) {
        addDownload(load);
        return handle;
    }
    pushRequest(load);
    return handle;
}

void ResourceMgr::abortAsyncLoad(const std::string& path, unsigned int handle) {
    auto matches = [handle](const CallbackInfo& c) { return c.handle == handle; };
    auto waiting = _waiting.find(path);
    if (waiting != _waiting.end()) {
        auto& callers = waiting->second;
        auto it = std::find_if(callers.begin(), callers.end(), matches);
        if (it != callers.end()) {
            callers.erase(it);
            return;
        }
    }
    // A caller of the load being delivered that has not been called yet. Its
    // callback is dropped in place (the callers' list is being walked), and
    // the use of the sheet counted for it goes back.
    if (_delivery.callers && *_delivery.path == path) {
        auto& callers = *_delivery.callers;
        auto it = std::find_if(callers.begin() + static_cast<std::ptrdiff_t>(_delivery.next), callers.end(), matches);
        if (it != callers.end()) {
            it->handle = 0;
            it->callback = nullptr;
            if (_delivery.plistInfo) _delivery.plistInfo->useCount = std::max(_delivery.plistInfo->useCount - 1, 0);
        }
    }
}

void ResourceMgr::startLoaders() {
    if (_loaders[0]) return;
    for (int i = 0; i < kLoaderThreads; ++i) _loaders[i] = new std::thread(&ResourceMgr::asyncLoadFunc, this, i);
}

void ResourceMgr::pushRequest(LoadInfo* load) {
    {
        std::lock_guard<std::mutex> lock(_requestLock);
        _requestQueue.push_back(load);
    }
    _requestSignal.notify_one();
}

void ResourceMgr::pushResult(LoadInfo* load) {
    std::lock_guard<std::mutex> lock(_resultLock);
    _resultQueue.push_back(load);
}

// ---- loader threads -----------------------------------------------------------

unsigned char* ResourceMgr::readFile(const std::string& path, ssize_t* size) {
    *size = 0;
    if (path.empty()) return nullptr;
    ++_fileReads;
    return UtilEx::readFileData(path, size);
}

void ResourceMgr::asyncLoadFunc(int /*index*/) {
    for (;;) {
        LoadInfo* load = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestLock);
            _requestSignal.wait(lock, [this] { return _stopping || !_requestQueue.empty(); });
            if (_stopping) return;
            load = _requestQueue.front();
            _requestQueue.pop_front();
        }
        if (!load->texture) {
            ssize_t size = 0;
            unsigned char* buffer = nullptr;
            if (load->found) {
                buffer = readFile(load->fullPath, &size);
                if (!buffer || size <= 0) log("ResourceMgr::asyncLoadFunc readFile fail! %s", load->path.c_str());
            }
            if (buffer && size > 0) {
                bool parse = load->type == LoadType::PLIST && !load->plistInfo;
                SpriteSheetFile::Contents contents =
                    SpriteSheetFile::read(buffer, static_cast<size_t>(size), parse);
                if (contents.plistInfo) {
                    load->plistInfo = contents.plistInfo.release();
                    load->ownsPlistInfo = true;
                }
                if (contents.image && contents.imageLength > 0) {
                    auto* image = new Image();
                    if (image->initWithImageData(contents.image, static_cast<ssize_t>(contents.imageLength))) {
                        load->image = image;
                    } else {
                        image->release();
                        log("ResourceMgr::asyncLoadFunc initWithImageData fail! %s", load->path.c_str());
                    }
                }
            }
            free(buffer);
            if (load->downloaded && !load->image) dropDamagedDownload(load);
        }
        pushResult(load);
    }
}

// A download that gives nothing loadable (a body cut short on a connection
// that ended it by closing, a page of the server's instead of the resource)
// is no resource: left in place it would be loaded, and fail, on every later
// request and run, and never be fetched again. Only the file this load placed
// goes, by the name it was written under.
void ResourceMgr::dropDamagedDownload(LoadInfo* load) {
    if (os::removeFileEntry(load->fullPath))
        log("ResourceMgr::asyncLoadFunc removed damaged download! %s", load->path.c_str());
    _fileUtils->setFullPathCache(load->path, "");  // in case a lookup found it meanwhile
}

// ---- completion on the main thread --------------------------------------------

int ResourceMgr::asyncLoadCallBack() {
    LoadInfo* load = nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultLock);
        if (_resultQueue.empty()) return kEmptyQueueCost;
        load = _resultQueue.front();
        _resultQueue.pop_front();
    }
    bool ok = false;
    Texture2D* texture = load->texture;
    int cost = 0;
    if (load->type == LoadType::PLIST && !load->plistInfo) {
        log("ResourceMgr::asyncLoadCallBack plist_info null path:%s", load->path.c_str());
    } else {
        if (!texture && load->image) {
            long long pixels = static_cast<long long>(load->image->getWidth()) * load->image->getHeight();
            const long long units = std::min<long long>(pixels / kPixelsPerCostUnit, kMaxTextureCost);
            cost = static_cast<int>(std::max<long long>(1, units));
            texture = _textureCache->addImage(load->image, load->path);
        }
        if (texture) {
            if (load->type == LoadType::PLIST) addSpriteFrames(texture, load->plistInfo);
            ok = true;
        }
    }
    if (load->image) {
        load->image->release();
        load->image = nullptr;
    }
    if (load->plistInfo) {
        std::unique_ptr<PlistInfo>& slot = _plists[load->path];
        if (slot.get() != load->plistInfo) {
            if (slot) load->plistInfo->useCount += slot->useCount;
            slot.reset(load->plistInfo);
        }
        load->ownsPlistInfo = false;
    }
    auto waiting = _waiting.find(load->path);
    if (waiting != _waiting.end()) {
        std::vector<CallbackInfo> callers = std::move(waiting->second);
        _waiting.erase(waiting);
        if (load->plistInfo) load->plistInfo->useCount += static_cast<int>(callers.size());
        if (!callers.empty()) cost += kDeliveryCost;
        // Every caller gets the same texture, whatever an earlier one did to
        // the texture cache (removed it, cleared everything).
        if (texture) texture->retain();
        _delivery = {&load->path, &callers, 0, load->plistInfo};
        for (size_t i = 0; i < callers.size(); ++i) {
            // A caller that destroyed the manager ends the round: nobody else
            // hears of a load the stopped manager dropped.
            if (_stopping) break;
            _delivery.next = i + 1;
            if (!callers[i].callback) continue;  // aborted by an earlier caller
            cost += kCallerCost;
            callers[i].callback(load->path, ok, texture);
        }
        _delivery = Delivery();
        if (texture) texture->release();
    }
    freeLoadInfo(load);
    if (!_stopping) --_pendingCount;
    return cost;
}

void ResourceMgr::update(float dt) {
    if (_stopping) return;
    ++_updateDepth;
    int sum = 0;
    for (int i = 0; i < kMaxCompletionsPerFrame && !_stopping; ++i) {
        sum += asyncLoadCallBack();
        if (sum > kFrameCostBudget) break;
    }
    --_updateDepth;
    if (_deleteAfterUpdate) {
        if (_updateDepth == 0) delete this;
        return;
    }
    if (_stopping) return;
    if (_pendingCount != 0 || !_scheduled) {
        _idleTime = 0;
    } else {
        _idleTime += dt;
        if (_idleTime >= kIdleUnscheduleSeconds) {
            _idleTime = 0;
            unschedule();
        }
    }
}

void ResourceMgr::freeLoadInfo(LoadInfo* load) {
    if (!load) return;
    if (load->texture) load->texture->release();  // Texture2D::release stamps its last use
    if (load->image) load->image->release();
    if (load->ownsPlistInfo) delete load->plistInfo;
    delete load;
}

// ---- sheets -------------------------------------------------------------------

PlistInfo* ResourceMgr::getPlistInfo(const std::string& path) const {
    auto it = _plists.find(path);
    return it == _plists.end() ? nullptr : it->second.get();
}

Texture2D* ResourceMgr::getCachedTexture(const std::string& path) const {
    return _textureCache ? _textureCache->getTextureForKeyEx(path) : nullptr;
}

void ResourceMgr::addSpriteFrames(Texture2D* texture, PlistInfo* info) {
    if (!info || info->loaded) return;
    info->loaded = true;
    for (const SpriteFrameInfo& f : info->frames) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, f.rect, f.rotated, f.offset, f.originalSize);
        if (frame) SpriteFrameCache::getInstance()->addSpriteFrame(frame, f.name);
    }
}

bool ResourceMgr::loadPlist(const std::string& path) {
    PlistInfo* info = getPlistInfo(path);
    if (info && info->loaded) {
        ++info->useCount;
        return true;
    }
    ssize_t size = 0;
    std::unique_ptr<unsigned char, decltype(&free)> buffer(readFile(path, &size), &free);
    if (!buffer || size <= 0) {
        log("ResourceMgr::loadPlist readFile fail! %s", path.c_str());
        return false;
    }
    SpriteSheetFile::Contents contents = SpriteSheetFile::read(buffer.get(), static_cast<size_t>(size), !info);
    if (contents.layout != SpriteSheetFile::Layout::Sheet) {
        log("ResourceMgr::loadPlist parsePlistBufLen fail! %s", path.c_str());
        return false;
    }
    auto* image = new Image();
    if (!image->initWithImageData(contents.image, static_cast<ssize_t>(contents.imageLength))) {
        image->release();
        log("ResourceMgr::loadPlist initWithImageData fail! %s", path.c_str());
        return false;
    }
    Texture2D* texture = _textureCache ? _textureCache->addImage(image, path) : nullptr;
    image->release();
    if (!texture) {
        log("ResourceMgr::loadPlist addImage fail! %s", path.c_str());
        return false;
    }
    if (!info) {
        if (!contents.plistInfo) return false;  // out of memory, logged by the reader
        info = contents.plistInfo.get();
        _plists[path] = std::move(contents.plistInfo);
    }
    addSpriteFrames(texture, info);
    ++info->useCount;
    return true;
}

void ResourceMgr::releasePlist(const std::string& path, int count, bool stamp) {
    PlistInfo* info = getPlistInfo(path);
    if (!info || !info->loaded) return;
    info->useCount = std::max(info->useCount - count, 0);
    if (stamp) info->lastRelease = gameClock;
}

void ResourceMgr::clearUnused(bool useDelay) {
    for (auto& entry : _plists) {
        PlistInfo* info = entry.second.get();
        if (!info->loaded || info->useCount != 0) continue;
        if (useDelay && gameClock < info->lastRelease + _delayClearTime) continue;
        info->loaded = false;
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        for (const SpriteFrameInfo& f : info->frames) frames->removeSpriteFrameByName(f.name);
        if (_textureCache) _textureCache->removeUnusedTextureForKeyEx(entry.first);
    }
}

// ---- state --------------------------------------------------------------------

size_t ResourceMgr::getWaitingCount(const std::string& path) const {
    auto it = _waiting.find(path);
    return it == _waiting.end() ? 0 : it->second.size();
}

size_t ResourceMgr::getResultQueueSize() {
    std::lock_guard<std::mutex> lock(_resultLock);
    return _resultQueue.size();
}

std::string ResourceMgr::getDownloadUrl() {
    std::lock_guard<std::mutex> lock(_downloadLock);
    return _downloadUrl;
}

// ---- downloads ----------------------------------------------------------------

void ResourceMgr::setDownloadUrl(const std::string& url) {
    std::string stored = url;
    if (!stored.empty() && stored.back() != '/') stored += '/';
    {
        std::lock_guard<std::mutex> lock(_downloadLock);
        _downloadUrl = stored;
    }
    _downloadsEnabled = !stored.empty();
}

void ResourceMgr::addDownload(LoadInfo* load) {
    if (!isSafeDownloadPath(load->path)) {
        // Fails on a coming frame like any load without a file.
        log("ResourceMgr::addDownload refused path:%s", load->path.c_str());
        pushResult(load);
        return;
    }
    load->version = getResVersion(load->path);
    {
        std::lock_guard<std::mutex> lock(_downloadLock);
        _downloadQueue.push_back(load);
    }
    _downloadSignal.notify_one();
    if (!_downloader) {
        // Private: never listed in the HTTP manager, ticked only by the
        // download thread.
        _downloader = new HttpDownloader();
        _downloadLimit = downloadLimit();
        _downloader->setFileLimit(_downloadLimit, "resource_download_limit");
        _downloader->setCallback([this](const std::string& url, const std::string& path, const std::string& data,
                                        int size) { asyncDownloadCallback(url, path, data, size); });
    }
    if (!_downloadThread) _downloadThread = new std::thread(&ResourceMgr::asyncDownloadFunc, this);
}

void ResourceMgr::asyncDownloadFunc() {
    while (!_stopping) {
        LoadInfo* load = nullptr;
        std::string base;
        if (_inFlightCount < kMaxTransfers) {
            std::lock_guard<std::mutex> lock(_downloadLock);
            if (!_downloadQueue.empty()) {
                load = _downloadQueue.front();
                _downloadQueue.pop_front();
                base = _downloadUrl;
            }
        }
        if (load) {
            if (!load->found && _inFlight.find(load->path) == _inFlight.end()) {
                std::string url = base + load->path + "?v=" + std::to_string(load->version);
                std::string target = _tempDataFolder + load->path;
                ++load->attempts;
                if (_downloader->addRequest(url, target, kTransferTimeoutSeconds)) {
                    _inFlight[load->path] = load;
                    ++_inFlightCount;
                } else {
                    // Refused before it started: a failed transfer that holds no slot.
                    transferFailed(load, load->path);
                }
            } else {
                log("ResourceMgr::asyncDownloadFunc addDownload Repeat path:%s", load->path.c_str());
                pushResult(load);  // completes as failed rather than waiting for ever
            }
        }
        _downloader->update();
        // Idle rounds wait for new work or the stop instead of spinning.
        std::unique_lock<std::mutex> lock(_downloadLock);
        _downloadSignal.wait_for(lock, std::chrono::milliseconds(10), [this] {
            return _stopping.load() || (_inFlightCount < kMaxTransfers && !_downloadQueue.empty());
        });
    }
}

void ResourceMgr::transferFailed(LoadInfo* load, const std::string& relative) {
    if (load->attempts >= kMaxAttempts) {
        log("ResourceMgr::download fail:%s", relative.c_str());
        pushResult(load);  // no image: its callers get (path, false, null)
        return;
    }
    log("ResourceMgr::download fail:%s, times:%d", relative.c_str(), static_cast<int>(load->attempts));
    std::lock_guard<std::mutex> lock(_downloadLock);
    _downloadQueue.push_back(load);
}

void ResourceMgr::asyncDownloadCallback(const std::string& url, const std::string& path,
                                        const std::string& /*data*/, int size) {
    --_inFlightCount;
    std::string relative = path.size() >= _tempFolderLength ? path.substr(_tempFolderLength) : path;
    auto it = _inFlight.find(relative);
    if (it == _inFlight.end()) {
        log("ResourceMgr::asyncDownloadCallback invalid path:%s", relative.c_str());
        return;
    }
    LoadInfo* load = it->second;
    _inFlight.erase(it);
    // The transfer's file goes by the exact name it was written under: the
    // removal guard for scripts' paths would refuse a "." in it and leave it
    // behind for good.
    if (size < 1) {
        os::removeFileEntry(path);  // an empty body leaves nothing behind
        if (_downloader->stoppedAtLimit(url)) {
            // Larger than any resource: the same transfer again cannot be one.
            log("ResourceMgr::download fail:%s, larger than %lld bytes (setting resource_download_limit)",
                relative.c_str(), _downloadLimit);
            pushResult(load);
            return;
        }
        transferFailed(load, relative);
        return;
    }
    std::string destination = _mainDataFolder + relative;
    log("ResourceMgr::download succ:%s, size:%d", relative.c_str(), size);
    if (!placeDownload(path, destination)) log("ResourceMgr::download place fail:%s", relative.c_str());
    os::removeFileEntry(path);
    load->fullPath = destination;
    load->found = true;
    load->downloaded = true;
    pushRequest(load);  // a failed placement shows up there as a failed read
}

// Copies into a temporary file beside the destination and renames it into
// place, so the final name only ever holds a whole file, even when the
// process dies mid-copy.
bool ResourceMgr::placeDownload(const std::string& from, const std::string& to) {
    std::string folder = UtilEx::getDirectory(to);
    if (!UtilEx::makeDirectory(folder)) return false;
    os::FileHandle in = os::openForReading(from);
    if (!in.valid()) return false;
    std::string name = to + ".XXXXXX";
    os::FileHandle out = os::createUniqueFile(&name);
    if (!out.valid()) return false;
    bool ok = true;
    char buf[64 * 1024];
    for (;;) {
        int64_t n = os::readFull(in, buf, sizeof buf);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!os::writeAll(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    in.close();
    if (!os::setFileMode(out, 0644)) ok = false;
    if (!out.close()) ok = false;
    if (ok && !os::renamePath(name, to)) ok = false;
    if (!ok) os::removeFileEntry(name);
    return ok;
}

// ---- the resource version list ------------------------------------------------

int ResourceMgr::getResVersion(const std::string& path) {
    if (!_versionListLoaded) {
        _versionListLoaded = true;
        ssize_t size = 0;
        unsigned char* data = UtilEx::readZipData(UtilEx::getDataPath() + "main/list.zip", &size);
        if (!data || size <= 0) {
            free(data);
            size = 0;
            data = UtilEx::readZipData(fallbackVersionList(), &size);
        }
        if (data && size > 0) {
            parseResVersionList(reinterpret_cast<char*>(data), static_cast<size_t>(size), _versionList);
            log("initResVersion succ, size:%u", static_cast<unsigned>(_versionList.size()));
        }
        free(data);
    }
    return _versionList[path];
}

void ResourceMgr::parseResVersionList(char* text, size_t size, ResVersionList& list) {
    if (!text || size == 0) return;
    char* end = text + size - 1;
    *end = '\0';
    char* lf = strchr(text, '\n');
    static const char kPrefix[] = "[\"data/res/";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    // An entry's key starts after ["data/ (so it begins with "res/") and
    // ends before the quote that closes the name; its version starts after
    // the 'v' and one separator.
    const size_t keyStart = sizeof("[\"data/") - 1;
    const ptrdiff_t versionStart = 2;
    for (int lines = 0; lf && lf < end && lines < kMaxVersionListLines; ++lines) {
        char* line = lf + 1;
        char* next = strchr(line, '\n');
        if (!next || static_cast<size_t>(next - line) <= prefixLength) break;
        if (strncmp(line, kPrefix, prefixLength) == 0) {
            char* bracket = strchr(line, ']');
            if (!bracket || bracket >= next) break;
            char* v = strchr(bracket, 'v');
            if (!v || next - v <= versionStart) break;  // the version's first character before the line feed
            std::string key(line + keyStart, bracket - 1);
            int value = atoi(v + versionStart);
            if (char* comma = strchr(v, ',')) *comma = '\0';
            list[key] = value;
        }
        lf = next;
    }
}
