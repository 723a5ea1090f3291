#include "HttpDownloader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "HttpTransfer.h"
#include "UtilEx.h"
#include "base/ccLog.h"
#include "os/FileSystem.h"
#include "os/Process.h"

using httpdetail::Item;

namespace {

struct DownloadItem : Item {
    std::string url;
    std::string path;    // as given; empty: keep the body in memory
    std::string target;  // path with '/' separators, where the file ends up
    std::string temp;    // the file being written, until it replaces target
    std::string body;
    FILE* file = nullptr;
    unsigned long long written = 0;  // bytes that went to the file
};

// Bytes libcurl receives at a time for one download (its default is 16 KiB).
// Each read costs a receive and a readiness check, and a file download a
// write; reading up to 512 KiB a time takes a 4 MiB download from a local
// server in about 0.6 of the time. The buffer lives while its transfer runs.
constexpr long kReceiveBuffer = 512 * 1024;

std::string forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// True when the path names a folder to create: "name" and "/name" do not.
bool hasFolder(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;)
        if (path[i] == '/' && path[i - 1] != '/') return true;
    return false;
}

// Makes the target's folder when it is missing. A folder that is there
// already costs one stat, not a mkdir and a stat for each of its parents.
void makeFolderOf(const std::string& target) {
    const std::string folder = UtilEx::getDirectory(target);
    os::FileStatus st;
    if (!os::fileStatus(folder, &st) || st.kind != os::FileKind::Directory) UtilEx::makeDirectory(folder);
}

std::string tempSuffix() {
    static std::atomic<unsigned long> counter{0};
    char buf[48];
    snprintf(buf, sizeof buf, ".%ld.%lu.part", static_cast<long>(os::currentProcessId()), counter.fetch_add(1) + 1);
    return buf;
}

// True for "<digits>.<digits>.part": the part of a temporary file's name
// after the target's name, as tempSuffix makes it; `pid` gets the first number.
bool parseTempSuffix(const char* rest, long* pid) {
    char* end = nullptr;
    if (!isdigit(static_cast<unsigned char>(rest[0]))) return false;
    errno = 0;
    *pid = strtol(rest, &end, 10);
    if (errno != 0 || *end != '.' || !isdigit(static_cast<unsigned char>(end[1]))) return false;
    const char* p = end + 1;
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    return strcmp(p, ".part") == 0;
}

// A download killed midway (the process died) leaves its temporary file
// behind; the first download into a folder removes every such file there
// before it starts. A file whose process still runs (this one, or another
// client) is someone's live download and stays. Each folder is looked at
// once per process: only a process that died can leave such a file, so one
// look is enough, and a folder of many files is not read for every download.
void removeStaleTemps(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    {
        static std::mutex mutex;
        static std::set<std::string> seen;
        std::lock_guard<std::mutex> lock(mutex);
        if (!seen.insert(folder).second) return;
    }
    std::vector<std::string> names;
    if (!os::listFolder(folder, &names)) return;
    const long self = static_cast<long>(os::currentProcessId());
    for (const std::string& entry : names) {
        // "<name>.<pid>.<n>.part": the suffix starts at the third '.' from the end.
        const char* name = entry.c_str();
        const char* end = name + strlen(name);
        int dots = 0;
        const char* suffix = end;
        while (suffix > name && dots < 3)
            if (*--suffix == '.') ++dots;
        long pid = 0;
        if (dots < 3 || suffix == name || !parseTempSuffix(suffix + 1, &pid) || pid == self || pid <= 0) continue;
        if (os::processExists(pid)) continue;
        if (os::removeFileEntry(folder + "/" + entry))
            cocos2d::log("HttpDownloader: removed the stale partial file %s/%s", folder.c_str(), name);
    }
}

// Opens a fresh file next to `target`; never one that already exists.
FILE* openTempFor(const std::string& target, std::string* temp) {
    os::FileHandle file;
    for (int attempt = 0; attempt < 64 && !file.valid(); ++attempt) {
        *temp = target + tempSuffix();
        file = os::createNewFile(*temp, 0666);
        if (!file.valid() && errno != EEXIST) break;
    }
    if (!file.valid()) {
        temp->clear();
        return nullptr;
    }
    // The replacement keeps the permissions of the file it replaces.
    os::FileStatus st;
    if (os::fileStatus(target, &st) && st.kind == os::FileKind::Regular && !os::setFileMode(file, st.mode & 0777)) {
        // not worth failing the download over: the file keeps the default mode
    }
    FILE* f = os::openStream(file, "wb");
    // Unbuffered: libcurl hands over whole receive buffers, and a 4 KiB stdio
    // buffer would only split each of them into two writes.
    if (f) setvbuf(f, nullptr, _IONBF, 0);
    if (!f) {
        file.close();
        os::removeFileEntry(*temp);
        temp->clear();
    }
    return f;
}

// Short writes are answered as such, so libcurl fails the transfer instead of
// reporting a truncated file as complete.
size_t writeToItem(char* data, size_t size, size_t count, void* userp) {
    auto* item = static_cast<DownloadItem*>(userp);
    size_t n = size * count;
    if (!data || !item) return n;
    if (item->file) {
        if (!httpdetail::fitsBody(item, item->written, n)) return 0;
        const size_t stored = fwrite(data, 1, n, item->file);
        item->written += stored;
        return stored;
    }
    return httpdetail::appendBody(item, item->body, data, n) ? n : 0;
}

}  // namespace

class HttpDownloaderImpl : public httpdetail::UrlKeyedEngine<HttpDownloaderImpl, DownloadItem> {
    friend class UrlKeyedEngine;

public:
    ~HttpDownloaderImpl() override {
        for (auto& entry : _items) clean(entry.second.get());
        _items.clear();
    }

    bool addRequest(const std::string& url, const std::string& path, int timeoutSec) {
        return UrlKeyedEngine::addRequest("HttpDownloader", url, path, timeoutSec);
    }

    bool stoppedAtLimit(const std::string& url) const {
        auto it = _items.find(url);
        return it != _items.end() && it->second->tooLarge;
    }

    HttpDownloader::Callback _callback;
    double _size = 0.0;
    double _speed = 0.0;
    long long _fileLimit = 0;  // 0: the setting's value
    std::string _fileLimitSetting = "http_file_body_limit";

protected:
    void complete(Item* base, CURLcode result, long code) override {
        auto* item = static_cast<DownloadItem*>(base);
        if (result == CURLE_FILESIZE_EXCEEDED) item->tooLarge = true;
        const bool statusOk = code == httpdetail::kHttpOk;
        bool ok = result == CURLE_OK && statusOk;
        long long size = -1;
        if (item->file) {
            long long written = os::streamPosition(item->file);
            ok = ok && commit(item);
            if (ok) size = written;
        } else if (ok) {
            size = static_cast<long long>(item->body.size());
        } else {
            item->body.clear();
        }
        if (!ok)
            cocos2d::log("HttpDownloader:download fail: %s (%s, response %ld)", httpdetail::loggableUrl(item->url).c_str(),
                         httpdetail::failureText(item, result, statusOk), code);
        clean(item);
        // A copy: the callback may replace itself through setCallback.
        HttpDownloader::Callback callback = _callback;
        if (callback) callback(item->url, item->path, item->body, httpdetail::clampSize(size));
    }

    void sweep() override {
        _size = 0.0;
        _speed = 0.0;
        for (auto it = _items.begin(); it != _items.end();) {
            DownloadItem* item = it->second.get();
            if (!item || item->done) {
                it = _items.erase(it);
                continue;
            }
            if (item->easy) {
                curl_off_t bytes = 0, speed = 0;
                curl_easy_getinfo(item->easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
                curl_easy_getinfo(item->easy, CURLINFO_SPEED_DOWNLOAD_T, &speed);
                _size += static_cast<double>(bytes);
                _speed += static_cast<double>(speed);
            }
            ++it;
        }
    }

private:
    bool start(DownloadItem* item) {
        if (!ensureMulti()) return false;
        if (!item->path.empty()) {
            item->target = forwardSlashes(item->path);
            if (hasFolder(item->target)) makeFolderOf(item->target);
            removeStaleTemps(item->target);
            item->file = openTempFor(item->target, &item->temp);
            if (!item->file) {
                cocos2d::log("HttpDownloader:addRequest cannot open a file beside %s", item->path.c_str());
                clean(item);
                return false;
            }
        }
        item->easy = httpdetail::makeEasy(item, item->url, false);
        bool ok = item->easy != nullptr;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEFUNCTION, writeToItem) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEDATA, static_cast<void*>(item)) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_BUFFERSIZE, kReceiveBuffer) == CURLE_OK;
        if (!item->file) {
            ok = ok && httpdetail::limitMemoryBody(item->easy, item);
        } else {
            const long long limit = _fileLimit > 0 ? _fileLimit : httpdetail::fileBodyLimit();
            ok = ok && httpdetail::limitBody(item->easy, item, limit,
                                             "the body is larger than the limit for files, setting " + _fileLimitSetting);
        }
        ok = ok && attach(item);
        if (!ok) {
            cocos2d::log("HttpDownloader:addRequest cannot start %s", httpdetail::loggableUrl(item->url).c_str());
            clean(item);
        }
        return ok;
    }

    // Closes the temporary file and renames it over the target, so the target
    // is always either the old file or the whole new one. The rename alone is
    // atomic against a crash of the process; no fsync, as this runs inside a
    // frame and the frame must not wait for the disk.
    bool commit(DownloadItem* item) {
        FILE* f = item->file;
        item->file = nullptr;
        bool ok = fflush(f) == 0;
        ok = fclose(f) == 0 && ok;
        ok = ok && os::renamePath(item->temp, item->target);
        if (ok) item->temp.clear();
        return ok;
    }

    // Detaches the handle and throws away an unfinished temporary file.
    void clean(DownloadItem* item) {
        detach(item);
        if (item->file) {
            fclose(item->file);
            item->file = nullptr;
        }
        if (!item->temp.empty()) {
            os::removeFileEntry(item->temp);
            item->temp.clear();
        }
        item->done = true;
    }

};

HttpDownloader* HttpDownloader::create() {
    auto* task = new (std::nothrow) HttpDownloader();
    if (task && task->_impl) {
        cocos2d::log("HttpDownloader:create %p", static_cast<void*>(task));
        task->autorelease();
        HttpManager::getInstance()->add(task);
        return task;
    }
    delete task;
    return nullptr;
}

HttpDownloader::HttpDownloader() : _impl(new (std::nothrow) HttpDownloaderImpl()) {}

HttpDownloader::~HttpDownloader() { delete _impl; }

bool HttpDownloader::addRequest(const std::string& url, const std::string& path, int timeoutSec) {
    return _impl && _impl->addRequest(url, path, timeoutSec);
}

void HttpDownloader::delRequest(const std::string& url) {
    if (_impl) _impl->delRequest(url);
}

double HttpDownloader::getDownloadSize() { return _impl ? _impl->_size : 0.0; }

double HttpDownloader::getDownloadSpeed() { return _impl ? _impl->_speed : 0.0; }

bool HttpDownloader::setCallback(const Callback& callback) {
    if (!_impl) return false;
    _impl->_callback = callback;
    return true;
}

void HttpDownloader::setFileLimit(long long bytes, const char* setting) {
    if (!_impl) return;
    _impl->_fileLimit = bytes;
    _impl->_fileLimitSetting = setting;
}

bool HttpDownloader::stoppedAtLimit(const std::string& url) const { return _impl && _impl->stoppedAtLimit(url); }

void HttpDownloader::update() {
    if (!_impl) return;
    KeepAlive keep(this);
    _impl->tick(_selectTimeout);
}
