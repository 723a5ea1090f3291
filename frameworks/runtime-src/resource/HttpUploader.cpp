/*
 * Uploads local files, one transfer per URL, and reports each finished one through a callback.
 * start opens and measures the file and attaches the handle; during the tick libcurl pulls bytes
 * through readFromFile, goes back with seekFile and passes the reply to keepResponse, all on the
 * same UploadItem. complete judges success partly by the file's read position, so it must look
 * before clean closes the file. sweep deletes finished records and adds up the running ones for
 * the size and speed getters.
 */
#include "HttpUploader.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "HttpTransfer.h"
#include "base/ccLog.h"
#include "os/FileSystem.h"

using httpdetail::Item;

namespace {

// The record owns `file` but has no destructor to close it, so it must go through clean before it
// is deleted.
struct UploadItem : Item {
    std::string url;
    std::string path;
    std::string response;
    FILE* file = nullptr;
    long long size = 0;  // measured at start; 64-bit so large files report right
};

// Only regular files: a folder reads as an error, and opening a FIFO would
// block the tick until some writer appeared.
FILE* openRegular(const std::string& path, os::FileStatus* st) {
    os::FileHandle file = os::openRegularFile(path, st);
    // Each failed step gives null, which start reports as a file it cannot open.
    if (!file.valid() || !os::setBlocking(file)) return nullptr;
    return os::openStream(file, "rb");
}

// A result of 0 tells libcurl that the body has ended. When an error follows some good bytes,
// those are passed on first and the abort comes with the next call that reads nothing.
size_t readFromFile(char* buffer, size_t size, size_t count, void* userp) {
    auto* item = static_cast<UploadItem*>(userp);
    if (!buffer || !item || !item->file) return 0;
    size_t n = fread(buffer, size, count, item->file);
    // A read error must not pass for the end of the file.
    if (n == 0 && ferror(item->file)) return CURL_READFUNC_ABORT;
    return n;
}

// Lets libcurl send the file again when a redirect or an authentication
// round asks for the body a second time.
int seekFile(void* userp, curl_off_t offset, int origin) {
    auto* item = static_cast<UploadItem*>(userp);
    if (!item || !item->file) return CURL_SEEKFUNC_CANTSEEK;
    // Going back also resets the position that complete reads later, so bytes sent in an earlier
    // round are not counted twice.
    return os::seekStream(item->file, static_cast<int64_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                  : CURL_SEEKFUNC_FAIL;
}

// The reply is kept for the callback up to a bound and the rest dropped;
// without this libcurl would print it on standard output.
size_t keepResponse(char* data, size_t size, size_t count, void* userp) {
    auto* item = static_cast<UploadItem*>(userp);
    size_t n = size * count;
    // The full count is returned even when bytes are dropped, since a smaller one would make
    // libcurl fail the upload. With room for 10 bytes and 25 arriving, 10 are kept and 25 are
    // reported.
    if (!data || !item || item->response.size() >= HttpUploader::kMaxResponse) return n;
    size_t room = HttpUploader::kMaxResponse - item->response.size();
    try {
        item->response.append(data, std::min(n, room));
    } catch (const std::bad_alloc&) {
        // the reply is a courtesy to the handler; the upload itself is fine
    }
    return n;
}

}  // namespace

class HttpUploaderImpl : public httpdetail::UrlKeyedEngine<HttpUploaderImpl, UploadItem> {
    // The base template calls the private start and clean through a cast to this class.
    friend class UrlKeyedEngine;

public:
    // clean also closes each file, which deleting the records alone would leave open.
    ~HttpUploaderImpl() override {
        for (auto& entry : _items) clean(entry.second.get());
        _items.clear();
    }

    bool addRequest(const std::string& url, const std::string& path, int timeoutSec) {
        return UrlKeyedEngine::addRequest("HttpUploader", url, path, timeoutSec);
    }

    HttpUploader::Callback _callback;
    // Both totals are rebuilt from zero by each sweep, so they cover the uploads running at that
    // moment and are not a lifetime sum.
    double _size = 0.0;
    double _speed = 0.0;

protected:
    void complete(Item* base, CURLcode result, long code) override {
        auto* item = static_cast<UploadItem*>(base);
        // Any final answer below 400 means the server did not refuse the file.
        bool responseOk = code > 0 && code < httpdetail::kHttpFirstError;
        bool ok = result == CURLE_OK && responseOk && item->file;
        long long size = -1;
        if (ok) {
            // The server may answer before reading everything; only the
            // whole file counts.
            long long sent = os::streamPosition(item->file);
            // If a server answers 200 after only 600 of 1000 bytes were read, the upload fails
            // with size -1. An empty file matches at 0 and succeeds with size 0.
            if (sent == item->size)
                size = sent;
            else
                ok = false;
        }
        if (!ok)
            cocos2d::log("HttpUploader:upload fail: %s -> %s (%s, response %ld)", item->path.c_str(),
                         httpdetail::loggableUrl(item->url).c_str(), httpdetail::failureText(item, result, responseOk), code);
        // The file is closed before the callback runs, so a handler may replace or delete it. The
        // strings stay in the record for the callback to read.
        clean(item);
        // Copied because the handler may replace _callback through setCallback while it runs.
        HttpUploader::Callback callback = _callback;
        if (callback) callback(item->url, item->path, item->response, httpdetail::clampSize(size));
    }

    void sweep() override {
        _size = 0.0;
        _speed = 0.0;
        for (auto it = _items.begin(); it != _items.end();) {
            UploadItem* item = it->second.get();
            if (!item || item->done) {
                it = _items.erase(it);
                continue;
            }
            if (item->easy) {
                curl_off_t bytes = 0, speed = 0;
                curl_easy_getinfo(item->easy, CURLINFO_SIZE_UPLOAD_T, &bytes);
                // libcurl gives the average speed since each transfer began, so the sum is not the
                // momentary rate.
                curl_easy_getinfo(item->easy, CURLINFO_SPEED_UPLOAD_T, &speed);
                _size += static_cast<double>(bytes);
                _speed += static_cast<double>(speed);
            }
            ++it;
        }
    }

private:
    bool start(UploadItem* item) {
        // Nothing is open yet at this point, so this exit needs no clean.
        if (!ensureMulti()) return false;
        os::FileStatus st;
        item->file = openRegular(item->path, &st);
        if (!item->file) {
            cocos2d::log("HttpUploader:addRequest cannot open %s", item->path.c_str());
            clean(item);
            return false;
        }
        // The same figure is announced to the server below and compared in complete, so both rest
        // on one measurement.
        item->size = static_cast<long long>(st.size);
        // Passing false lets the connection be reused by a later upload to the same host.
        item->easy = httpdetail::makeEasy(item, item->url, false);
        bool ok = item->easy != nullptr;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_READFUNCTION, readFromFile) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_READDATA, static_cast<void*>(item)) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_SEEKFUNCTION, seekFile) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_SEEKDATA, static_cast<void*>(item)) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEFUNCTION, keepResponse) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEDATA, static_cast<void*>(item)) == CURLE_OK;
        // For HTTP this makes the request a PUT, and the size set next tells libcurl how many
        // bytes to expect.
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_UPLOAD, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(item->size)) == CURLE_OK;
        ok = ok && attach(item);
        if (!ok) {
            cocos2d::log("HttpUploader:addRequest cannot start %s", httpdetail::loggableUrl(item->url).c_str());
            clean(item);
        }
        return ok;
    }

    // The handle goes first because its callbacks use the file. Both pointers are cleared, so
    // cleaning a finished record again does no harm.
    void clean(UploadItem* item) {
        detach(item);
        if (item->file) {
            fclose(item->file);
            item->file = nullptr;
        }
        item->done = true;
    }

};

HttpUploader* HttpUploader::create() {
    auto* task = new (std::nothrow) HttpUploader();
    if (task && task->_impl) {
        cocos2d::log("HttpUploader:create %p", static_cast<void*>(task));
        // The autorelease pool gets the creation reference and add takes another, which keeps the
        // task alive until the manager's pass finds that one alone.
        task->autorelease();
        HttpManager::getInstance()->add(task);
        return task;
    }
    delete task;
    return nullptr;
}

HttpUploader::HttpUploader() : _impl(new (std::nothrow) HttpUploaderImpl()) {}

HttpUploader::~HttpUploader() { delete _impl; }

bool HttpUploader::addRequest(const std::string& url, const std::string& path, int timeoutSec) {
    return _impl && _impl->addRequest(url, path, timeoutSec);
}

// Cancelling closes the file and gives no callback. When a handler calls this during a tick, the
// record itself lives until the tick ends.
void HttpUploader::delRequest(const std::string& url) {
    if (_impl) _impl->delRequest(url);
}

double HttpUploader::getUploadSize() { return _impl ? _impl->_size : 0.0; }

double HttpUploader::getUploadSpeed() { return _impl ? _impl->_speed : 0.0; }

bool HttpUploader::setCallback(const Callback& callback) {
    if (!_impl) return false;
    _impl->_callback = callback;
    return true;
}

void HttpUploader::update() {
    if (!_impl) return;
    // The destructor deletes _impl, which must not happen while its tick is still on the stack.
    KeepAlive keep(this);
    _impl->tick(_selectTimeout);
}
