/*
 * Sends GET requests on one multi handle and tells the replies apart by a numeric id. start
 * escapes, checks and attaches a request, appendResponse collects its body while the tick runs,
 * and complete frees the handle before it calls the callback. The finished record stays in the
 * list, marked done, until sweep erases it, so the strings given to the callback remain valid
 * while it runs. The public class forwards to the implementation object and answers -1 or false
 * when that object could not be allocated.
 */
#include "HttpRequester.h"

#include <climits>
#include <list>
#include <memory>
#include <new>

#include "HttpTransfer.h"
#include "base/ccLog.h"

using httpdetail::Item;

namespace {

struct RequestItem : Item {
    int id = 0;
    std::string url;
    std::string params;
    std::string response;
};

// libcurl takes any result other than the byte count as an error, so returning 0 ends the transfer
// once appendBody refuses the data.
size_t appendResponse(char* data, size_t size, size_t count, void* userp) {
    auto* item = static_cast<RequestItem*>(userp);
    size_t n = size * count;
    if (!data || !item) return n;
    return httpdetail::appendBody(item, item->response, data, n) ? n : 0;
}

}  // namespace

class HttpRequesterImpl : public httpdetail::Engine {
public:
    // Runs before the Engine destructor, while _multi still exists for detach to use.
    ~HttpRequesterImpl() override {
        for (auto& item : _items) clean(item.get());
        _items.clear();
    }

    int addRequest(const std::string& url, const std::string& params, int timeoutSec) {
        // Requests that finished in this tick (their callbacks are running)
        // are no longer pending, so a callback may always send the next one.
        int pending = 0;
        for (const auto& item : _items)
            if (!item->done) ++pending;
        // With 16 unfinished records the next request is refused; when one of them completes, its
        // own callback counts 15 and may send again.
        if (pending >= HttpRequester::kMaxPending) {
            cocos2d::log("HttpRequester:addRequest refused, %d requests pending", pending);
            return -1;
        }
        auto item = std::make_unique<RequestItem>();
        // The id is taken before start, so a request that then fails to start still uses up its
        // number.
        item->id = nextRequestId();
        item->url = url;
        item->params = params;
        item->timeout = timeoutSec;
        if (!start(item.get())) return -1;
        int id = item->id;
        // attach may already have driven the transfer, but results are handed out only by a tick,
        // so the record is listed before complete can see it.
        _items.push_back(std::move(item));
        return id;
    }

    HttpRequester::Callback _callback;

protected:
    bool idle() const override { return _items.empty(); }

    // Only status 200 is a success: a 204 or 206 clears the body and reports size -1 like a
    // network error.
    void complete(Item* base, CURLcode result, long code) override {
        auto* item = static_cast<RequestItem*>(base);
        const bool statusOk = code == httpdetail::kHttpOk;
        bool ok = result == CURLE_OK && statusOk;
        long long size = -1;
        if (ok) {
            size = static_cast<long long>(item->response.size());
        } else {
            item->response.clear();
            cocos2d::log("HttpRequester:request %d fail: %s (%s, response %ld)", item->id,
                         httpdetail::loggableUrl(item->url).c_str(), httpdetail::failureText(item, result, statusOk), code);
        }
        clean(item);
        // A copy, so a handler that calls setCallback does not destroy the function it is running
        // in.
        HttpRequester::Callback callback = _callback;
        if (callback) callback(item->url, item->params, item->response, httpdetail::clampSize(size), item->id);
    }

    void sweep() override {
        for (auto it = _items.begin(); it != _items.end();) {
            if (!*it || (*it)->done)
                it = _items.erase(it);
            else
                ++it;
        }
    }

private:
    int nextRequestId() {
        _counter = _counter == INT_MAX ? 0 : _counter + 1;
        return _counter;
    }

    bool start(RequestItem* item) {
        if (!ensureMulti()) return false;
        std::string requestUrl = item->url;
        // Escaping covers separators too: params "a=1&b=2" go out as "a%3D1%26b%3D2", one value
        // rather than two.
        if (!item->params.empty()) {
            // A throw-away handle only for the escaping, as the request's own
            // handle is not made yet.
            char* escaped = curl_easy_escape(nullptr, item->params.data(), static_cast<int>(item->params.size()));
            if (!escaped) {
                clean(item);
                return false;
            }
            requestUrl += escaped;
            curl_free(escaped);
        }
        if (!httpdetail::allowedUrl(requestUrl)) {
            cocos2d::log("HttpRequester:addRequest refused, not an http or https URL: %s",
                         httpdetail::loggableUrl(item->url).c_str());
            clean(item);
            return false;
        }
        item->easy = httpdetail::makeEasy(item, requestUrl, true);
        // Each step runs only when those before it succeeded, so a handle that misses one option
        // is never attached and is freed below.
        bool ok = item->easy != nullptr;
        // Offer every encoding libcurl can decode; the body arrives decoded.
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEFUNCTION, appendResponse) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_WRITEDATA, static_cast<void*>(item)) == CURLE_OK;
        ok = ok && curl_easy_setopt(item->easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        ok = ok && httpdetail::limitMemoryBody(item->easy, item);
        ok = ok && attach(item);
        if (!ok) {
            cocos2d::log("HttpRequester:addRequest cannot start %s", httpdetail::loggableUrl(item->url).c_str());
            clean(item);
        }
        return ok;
    }

    void clean(RequestItem* item) {
        detach(item);
        item->done = true;
    }

    int _counter = 0;
    std::list<std::unique_ptr<RequestItem>> _items;
};

HttpRequester* HttpRequester::create() {
    auto* task = new (std::nothrow) HttpRequester();
    if (task && task->_impl) {
        cocos2d::log("HttpRequester:create %p", static_cast<void*>(task));
        // The creation reference goes to the autorelease pool while add takes one of its own, so
        // the task outlives the pool's draining.
        task->autorelease();
        HttpManager::getInstance()->add(task);
        return task;
    }
    delete task;
    return nullptr;
}

HttpRequester::HttpRequester() : _impl(new (std::nothrow) HttpRequesterImpl()) {}

HttpRequester::~HttpRequester() { delete _impl; }

int HttpRequester::addRequest(const std::string& url, const std::string& params, int timeoutSec) {
    return _impl ? _impl->addRequest(url, params, timeoutSec) : -1;
}

bool HttpRequester::setCallback(const Callback& callback) {
    if (!_impl) return false;
    _impl->_callback = callback;
    return true;
}

void HttpRequester::update() {
    if (!_impl) return;
    KeepAlive keep(this);
    _impl->tick(_selectTimeout);
}
