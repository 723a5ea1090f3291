#pragma once
#include <functional>
#include <string>

#include "HttpTask.h"

class HttpUploaderImpl;

// Uploads local files with HTTP PUT, several at once on one multi handle, and
// reports each finished upload through one callback. Its constructor, like
// its sister classes', lists nothing: only create() adds it to HttpManager.
class HttpUploader : public HttpTask {
public:
    // (url, path, response, size): response is the server's reply body, kept
    // up to kMaxResponse bytes (never printed); size is the number of bytes
    // sent, -1 on failure.
    using Callback = std::function<void(const std::string& url, const std::string& path,
                                        const std::string& response, int size)>;

    static constexpr size_t kMaxResponse = 64 * 1024;

    static HttpUploader* create();

    HttpUploader();
    ~HttpUploader() override;

    // Starts a PUT of the file at path to url. False (and no callback) when
    // the file cannot be opened or is not a regular file, when the URL is not
    // http or https, or when the upload cannot start. A URL already uploading
    // (or finished in this tick, asked for again from its own callback) gives
    // true and starts nothing. Success needs a final answer below 400 and the
    // whole file sent.
    bool addRequest(const std::string& url, const std::string& path, int timeoutSec);
    // Cancels without a callback.
    void delRequest(const std::string& url);

    // Totals over the uploads still running at the last tick.
    double getUploadSize();
    double getUploadSpeed();

    bool setCallback(const Callback& callback);

    void update() override;

private:
    HttpUploaderImpl* _impl;
};
