/*
 * Holds the libcurl work the HTTP tasks build on: the URL check, the common handle options, the
 * body limits and the tick that moves transfers on. makeEasy stores the record's address in its
 * easy handle, attach joins the handle to the multi handle, and tick reads the address back to
 * pass a finished transfer to complete. While _ticking is set, deleting cancelled records and the
 * extra drive for newly attached transfers are put off to the end of the tick.
 */
#include "HttpTransfer.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "HttpTask.h"
#include "lib/common/Settings.h"

namespace httpdetail {

namespace {

constexpr long kConnectTimeoutSec = 10;
constexpr int kLongestTimeoutSec = 300;
// Added to every total limit so that a transfer given t seconds is not cut
// while its last bytes are still in flight.
constexpr int kTimeoutSlackSec = 10;
constexpr long kMaxRedirects = 10;
// Bounds both loops of a tick, so a flood of finished transfers cannot hold the caller for long;
// messages left over are read by the next tick.
constexpr int kMaxRounds = 256;
constexpr long kShortestWaitMs = 1;
constexpr long kLongestWaitMs = 10;
constexpr char kProtocols[] = "http,https";
// Transfers to one host share this many connections; the rest wait for one
// to come free, so a burst of downloads reuses connections instead of
// opening one each.
constexpr long kMaxHostConnections = 32;

bool isWebScheme(const char* scheme) {
    return scheme && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
}

// Resets the tick state however the tick is left, a throwing callback included.
struct TickScope {
    explicit TickScope(bool& flag) : _flag(flag) { _flag = true; }
    ~TickScope() { _flag = false; }
    bool& _flag;
};

}  // namespace

// libcurl's own parser reads the URL, so the check does not rest on a second reading of the
// syntax. A host starting with "ftp." and given without a scheme is guessed as ftp and refused.
// Schemes libcurl does not support are let through the parsing, and isWebScheme then turns them
// down.
bool allowedUrl(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) ok = isWebScheme(scheme);
        curl_free(scheme);
    }
    curl_url_cleanup(u);
    return ok;
}

CURL* makeEasy(Item* item, const std::string& url, bool forbidReuse) {
    CURL* e = curl_easy_init();
    if (!e) return nullptr;
    bool ok = true;
    // The option call is made before this looks at ok, so later options are still tried after a
    // failure; one failure is enough to drop the handle at the end.
    auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_FORBID_REUSE, forbidReuse ? 1L : 0L));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols));
    // Ticks may run off the main thread, where a signal would hit the wrong thread.
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 1L));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSec));
    set(curl_easy_setopt(e, CURLOPT_HEADER, 0L));
    if (item->timeout > 0) {
        // A timeout of 20 gives 30 seconds in total; 1000 is cut to 300 and gives 310.
        long total = std::min(item->timeout, kLongestTimeoutSec) + kTimeoutSlackSec;
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT, total));
    }
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(item)));
    set(curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
    if (!ok) {
        curl_easy_cleanup(e);
        return nullptr;
    }
    return e;
}

long long memoryBodyLimit() {
    return static_cast<long long>(Settings::get().getPositiveInt("http_memory_body_limit", kDefaultMemoryBodyLimit));
}

long long fileBodyLimit() {
    return static_cast<long long>(Settings::get().getPositiveInt("http_file_body_limit", kDefaultFileBodyLimit));
}

// A limit of 0 means no cap, both to libcurl and in fitsBody.
bool limitBody(CURL* easy, Item* item, long long limit, std::string text) {
    item->bodyLimit = limit;
    item->limitText = std::move(text);
    return curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)) == CURLE_OK;
}

bool limitMemoryBody(CURL* easy, Item* item) { return limitBody(easy, item, memoryBodyLimit(), kMemoryLimitText); }

bool fitsBody(Item* item, unsigned long long have, size_t n) {
    const auto limit = static_cast<unsigned long long>(item->bodyLimit);
    // Compares against the room left because have + n could wrap. With a limit of 100 and 90 bytes
    // held, 10 more pass and 11 are refused. Testing have > limit first keeps the unsigned
    // subtraction from wrapping.
    if (item->bodyLimit > 0 && (have > limit || n > limit - have)) {
        item->tooLarge = true;
        return false;
    }
    return true;
}

bool appendBody(Item* item, std::string& body, const char* data, size_t n) {
    if (!fitsBody(item, body.size(), n)) return false;
    // The exception must not travel through libcurl's C code, which calls this from a write
    // callback. tooLarge stays unset, so the log shows libcurl's write error instead of the limit
    // text.
    try {
        body.append(data, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// With neither mark present, find_first_of gives npos and the whole URL is kept.
std::string loggableUrl(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

const char* failureText(const Item* item, CURLcode result, bool responseOk) {
    // Tested before the plain result, because a write callback that stops at the limit leaves only
    // a general write error there. The returned text may lie inside the item, so it must be used
    // before the item goes.
    if ((item && item->tooLarge) || result == CURLE_FILESIZE_EXCEEDED)
        return item && !item->limitText.empty() ? item->limitText.c_str() : kMemoryLimitText;
    if (result != CURLE_OK) return curl_easy_strerror(result);
    if (!responseOk) return "unexpected response";
    return "cannot store the result";
}

// Any negative count becomes -1, and 3 GiB becomes INT_MAX, so a handler cannot take a large body
// for a failure.
int clampSize(long long bytes) {
    if (bytes < 0) return -1;
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

Engine::Engine() { HttpManager::globalInit(); }

Engine::~Engine() {
    _retired.clear();
    if (_multi) curl_multi_cleanup(_multi);
}

// Made by the first request that needs it; after a failure the next request tries again.
bool Engine::ensureMulti() {
    if (!_multi) {
        _multi = curl_multi_init();
        if (_multi) curl_multi_setopt(_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    }
    return _multi != nullptr;
}

bool Engine::attach(Item* item) {
    if (!_multi || !item || !item->easy) return false;
    if (curl_multi_add_handle(_multi, item->easy) != CURLM_OK) return false;
    if (_ticking) {
        _kickPending = true;
    } else {
        int running = 0;
        // Starts the connection without waiting for a tick. If the transfer ends right here, its
        // message stays queued until the next tick.
        curl_multi_perform(_multi, &running);
    }
    return true;
}

// The handle leaves the multi handle before it is freed, as libcurl requires. Clearing the pointer
// makes a second call do nothing, so a record may be cleaned twice.
void Engine::detach(Item* item) {
    if (!item || !item->easy) return;
    if (_multi) curl_multi_remove_handle(_multi, item->easy);
    curl_easy_cleanup(item->easy);
    item->easy = nullptr;
}

void Engine::retire(std::unique_ptr<Item> item) {
    if (_ticking)
        _retired.push_back(std::move(item));
    // else: deleted here, as the unique_ptr goes out of scope
}

void Engine::tick(int waitMs) {
    if (_ticking || idle()) return;
    {
        TickScope scope(_ticking);
        if (_multi) {
            long timeout = 0;
            curl_multi_timeout(_multi, &timeout);
            // libcurl reports -1 when it has no timer and 0 when work is already due; both end up
            // as a 1 ms wait. A result above 10 also becomes 1, not 10: waitMs 5 with a timeout of
            // 200 waits 5, but waitMs 50 with a timeout of 40 waits 1.
            long wait = std::min(static_cast<long>(waitMs), timeout);
            if (wait < kShortestWaitMs || wait > kLongestWaitMs) wait = kShortestWaitMs;
            curl_multi_poll(_multi, nullptr, 0, static_cast<int>(wait), nullptr);

            int running = 0;
            for (int round = 0; round < kMaxRounds; ++round) {
                CURLMcode rc = curl_multi_perform(_multi, &running);
                if (rc != CURLM_CALL_MULTI_PERFORM || running <= 0) break;
            }

            bool completed = false;
            for (int round = 0; round < kMaxRounds; ++round) {
                int left = 0;
                CURLMsg* msg = curl_multi_info_read(_multi, &left);
                if (!msg) break;
                if (msg->msg != CURLMSG_DONE) continue;
                // The message is only valid until the handle is detached, so
                // everything needed is copied out first.
                CURL* easy = msg->easy_handle;
                CURLcode result = msg->data.result;
                void* priv = nullptr;
                curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
                Item* item = static_cast<Item*>(priv);
                // Only a live record that still owns this handle is completed, so no transfer is
                // reported twice.
                if (!item || item->easy != easy || item->done) continue;
                long code = 0;
                // After a failed transfer the code stays 0, which no task counts as a success.
                if (result == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
                complete(item, result, code);
                completed = true;
            }
            // Transfers waiting for a connection to their host take the ones
            // just freed now, not a frame later.
            if (completed) curl_multi_perform(_multi, &running);
        }
        // Both deletions wait until the last callback has returned, because callbacks receive
        // references to strings inside the records.
        sweep();
        _retired.clear();
    }
    if (_kickPending && _multi) {
        _kickPending = false;
        int running = 0;
        // Whatever finishes during this drive is handed out by the next tick.
        curl_multi_perform(_multi, &running);
    }
}

}  // namespace httpdetail
