#pragma once
// What the three HTTP task classes share underneath: the easy-handle settings
// every transfer gets, and a multi handle with its tick. Internal to the
// resource library; scripts and other services use the task classes.
#include <curl/curl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ccLog.h"

namespace httpdetail {

// One transfer. `done` is set once the record is cleaned (finished, failed to
// start, or cancelled); cleaned records are deleted by the tick's sweep.
struct Item {
    virtual ~Item() = default;
    bool done = false;
    CURL* easy = nullptr;
    int timeout = 0;  // seconds; 0 or less: no total limit
    long long bodyLimit = 0;  // bytes of the body, once limitBody ran; 0: none
    std::string limitText;  // why the transfer failed when it passed bodyLimit
    bool tooLarge = false;    // the body went past bodyLimit
};

// The HTTP status a download and a request count as success; an upload
// succeeds below the first error status.
constexpr long kHttpOk = 200;
constexpr long kHttpFirstError = 400;

constexpr long long kDefaultMemoryBodyLimit = 64LL * 1024 * 1024;
constexpr long long kDefaultFileBodyLimit = 4LL * 1024 * 1024 * 1024;

// The most bytes of one body kept in memory, counted after decoding: the
// setting "http_memory_body_limit", 64 MiB by default.
long long memoryBodyLimit();
// The most bytes one download into a file may bring: the setting
// "http_file_body_limit", 4 GiB by default.
long long fileBodyLimit();

constexpr char kMemoryLimitText[] = "the body is larger than the in-memory limit, setting http_memory_body_limit";

// Caps the body of `item`'s transfer at `limit` bytes: libcurl refuses an
// announced size past it before any byte arrives, and the write callbacks
// refuse the rest through fitsBody (bodies without a size, decoded bodies
// larger than sent). `text` says in the failure's log line which limit it was.
bool limitBody(CURL* easy, Item* item, long long limit, std::string text);
// The same with memoryBodyLimit, for bodies kept in memory.
bool limitMemoryBody(CURL* easy, Item* item);

// Whether `n` more bytes after `have` stay within the item's limit; marks the
// item when they do not, so its write callback ends the transfer.
bool fitsBody(Item* item, unsigned long long have, size_t n);

// Appends to an in-memory body; false, marking the item, when that would go
// past its limit or memory runs out, so the write callback ends the transfer.
bool appendBody(Item* item, std::string& body, const char* data, size_t n);

// Only http and https are ever fetched, whatever the scripts pass; a URL
// without a scheme counts as what libcurl would guess for it.
bool allowedUrl(const std::string& url);

// A new easy handle carrying the settings every transfer shares (protocols,
// redirects, TLS checks, time limits), tied to `item`. Null when libcurl
// refuses any of them: a handle missing one of its safety settings is never
// started.
CURL* makeEasy(Item* item, const std::string& url, bool forbidReuse);

// The URL as log lines show it: without its query and fragment, which may
// carry tokens.
std::string loggableUrl(const std::string& url);

// Why a completed transfer counts as failed, for its log line.
const char* failureText(const Item* item, CURLcode result, bool responseOk);

// Clamps a byte count into the int the handlers receive.
int clampSize(long long bytes);

class Engine {
public:
    Engine();
    // Derived destructors clean their records first, so no easy handle is
    // still attached when the multi handle goes.
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Waits up to min(waitMs, libcurl's own timeout) in 1..10 ms, drives the
    // transfers, completes the finished ones (their callbacks run here) and
    // sweeps the cleaned records. A tick started from inside one of its own
    // callbacks returns at once: the outer tick still uses those records.
    void tick(int waitMs);

protected:
    bool ensureMulti();
    // Attaches a prepared easy handle. Outside a tick it also drives the
    // transfer once; inside one (a request made from a callback) that first
    // drive waits for the end of the tick, so nothing new completes while
    // the tick is still handing out results.
    bool attach(Item* item);
    // Detaches and frees the easy handle, if any.
    void detach(Item* item);
    // A record taken out of its container: deleted now, or at the end of the
    // tick when a callback may still hold references into it.
    void retire(std::unique_ptr<Item> item);
    bool ticking() const { return _ticking; }

    virtual bool idle() const = 0;
    virtual void complete(Item* item, CURLcode result, long responseCode) = 0;
    // Deletes cleaned records and recomputes any totals.
    virtual void sweep() = 0;

    CURLM* _multi = nullptr;

private:
    bool _ticking = false;
    bool _kickPending = false;
    std::vector<std::unique_ptr<Item>> _retired;
};

// The downloader's and the uploader's bookkeeping: one record per URL, a
// repeated request for a pending URL is the same transfer. `Derived` provides
// start(ItemT*) and clean(ItemT*); ItemT carries url and path.
template <class Derived, class ItemT>
class UrlKeyedEngine : public Engine {
public:
    // True when the transfer started or the URL is already pending; `who`
    // names the task class in the log line.
    bool addRequest(const char* who, const std::string& url, const std::string& path, int timeoutSec) {
        // Also when the URL finished in this tick and is asked for again from
        // its own callback: its record stays in the map until the tick's
        // sweep, so that request starts nothing.
        if (_items.count(url) != 0) return true;
        if (!allowedUrl(url)) {
            cocos2d::log("%s:addRequest refused, not an http or https URL: %s", who, loggableUrl(url).c_str());
            return false;
        }
        auto item = std::make_unique<ItemT>();
        item->url = url;
        item->path = path;
        item->timeout = timeoutSec;
        if (!static_cast<Derived*>(this)->start(item.get())) return false;
        _items.emplace(url, std::move(item));
        return true;
    }

    void delRequest(const std::string& url) {
        auto it = _items.find(url);
        if (it == _items.end()) return;
        static_cast<Derived*>(this)->clean(it->second.get());
        retire(std::move(it->second));
        _items.erase(it);
    }

protected:
    bool idle() const override { return _items.empty(); }

    std::map<std::string, std::unique_ptr<ItemT>> _items;
};

}  // namespace httpdetail
