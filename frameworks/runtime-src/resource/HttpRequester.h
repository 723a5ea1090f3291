#pragma once
#include <functional>
#include <string>

#include "HttpTask.h"

class HttpRequesterImpl;

// Sends GET requests and hands each response to one callback together with
// the id that addRequest returned, so two requests for one URL can be told
// apart. Every request opens its own connection.
class HttpRequester : public HttpTask {
public:
    // (url, params, response, size, id): url and params as given to
    // addRequest; response is the decoded body (NUL bytes included), empty on
    // failure; size is its length, -1 on failure.
    using Callback = std::function<void(const std::string& url, const std::string& params,
                                        const std::string& response, int size, int requestId)>;

    static constexpr int kMaxPending = 16;

    static HttpRequester* create();

    HttpRequester();
    ~HttpRequester() override;

    // Requests url followed directly by params escaped with curl_easy_escape
    // (no separator is added: a url ending in "?q=" gets q=<escaped params>).
    // Returns the request id (1, 2, ... wrapping to 0 after INT_MAX, never
    // negative), or -1 when 16 requests are still pending, the URL is not
    // http or https, or the request cannot start; -1 never gets a callback.
    // A response larger than http_memory_body_limit (after decoding) fails.
    int addRequest(const std::string& url, const std::string& params, int timeoutSec);

    bool setCallback(const Callback& callback);

    void update() override;

private:
    HttpRequesterImpl* _impl;
};
