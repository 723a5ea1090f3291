#pragma once
#include <functional>
#include <string>

#include "HttpTask.h"

class HttpDownloaderImpl;

// Downloads URLs into files or into memory, several at once on one multi
// handle, and reports each finished download through one callback. The
// scripts use it through create(); ResourceMgr keeps a private one made with
// the plain constructor and ticks it on its own download thread.
class HttpDownloader : public HttpTask {
public:
    // (url, path, body, size): body holds the bytes of an in-memory download
    // and is empty otherwise; size is the byte count, -1 on failure.
    using Callback = std::function<void(const std::string& url, const std::string& path,
                                        const std::string& body, int size)>;

    // Listed in HttpManager, which ticks it every frame and drops it on the
    // pass after nothing else holds it. Null when it could not be made.
    static HttpDownloader* create();

    HttpDownloader();
    ~HttpDownloader() override;

    // An empty path keeps the body in memory, up to http_memory_body_limit
    // bytes (a larger body fails the download). A file download goes to a
    // temporary file in the target's folder (created when missing) that
    // replaces the target only once every byte has arrived, so a failed
    // download leaves the old file as it was; the temporary files a killed
    // process left there are removed first. A URL already downloading (or
    // finished in this tick, asked for again from its own callback) gives
    // true and starts nothing. Only http and https URLs are accepted.
    // `timeoutSec` > 0 limits the whole transfer to min(t, 300) + 10 seconds.
    bool addRequest(const std::string& url, const std::string& path, int timeoutSec);
    // Cancels without a callback; the target file is left untouched.
    void delRequest(const std::string& url);

    // Totals over the downloads still running at the last tick.
    double getDownloadSize();
    double getDownloadSpeed();

    bool setCallback(const Callback& callback);

    // The most bytes one download into a file may bring: past it the download
    // stops, its partial file is removed and it fails. Until this is called
    // the setting "http_file_body_limit" holds (4 GiB by default); `setting`
    // names the one behind `bytes` in the failure's log line. Downloads
    // started afterwards take it.
    void setFileLimit(long long bytes, const char* setting);
    // Inside the callback of a failed download of `url`: whether it failed
    // because its body went past its limit.
    bool stoppedAtLimit(const std::string& url) const;

    void update() override;

private:
    HttpDownloaderImpl* _impl;
};
