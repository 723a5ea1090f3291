#include "HttpTask.h"

#include <curl/curl.h>

#include <algorithm>

#include "base/ccLog.h"

namespace {
HttpManager* s_manager = nullptr;
}  // namespace

bool HttpManager::globalInit() {
    // A function-local static runs the set-up exactly once, even when a task
    // on a loader thread gets here first.
    static const bool ok = [] {
        CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) cocos2d::log("HttpManager:globalInit curl_global_init failed: %s", curl_easy_strerror(rc));
        return rc == CURLE_OK;
    }();
    return ok;
}

HttpManager* HttpManager::getInstance() {
    if (!s_manager) s_manager = new HttpManager();
    return s_manager;
}

bool HttpManager::hasInstance() { return s_manager != nullptr; }

void HttpManager::destroyInstance() {
    if (!s_manager) return;
    if (s_manager->_inPass) {
        s_manager->_destroyRequested = true;
        return;
    }
    HttpManager* doomed = s_manager;
    s_manager = nullptr;
    delete doomed;
}

HttpManager::~HttpManager() {
    // Taken out first: a task's destructor may reach for the manager again.
    std::list<HttpTask*> tasks;
    tasks.swap(_tasks);
    for (HttpTask* task : tasks) task->release();
}

void HttpManager::add(HttpTask* task) {
    if (!task) return;
    task->retain();
    _tasks.push_back(task);
}

bool HttpManager::contains(const HttpTask* task) const {
    return std::find(_tasks.begin(), _tasks.end(), task) != _tasks.end();
}

void HttpManager::release() {
    if (_inPass) return;
    _inPass = true;
    for (auto it = _tasks.begin(); it != _tasks.end();) {
        HttpTask* task = *it;
        if (task->getReferenceCount() == 1) {
            cocos2d::log("HttpManager:release %p", static_cast<void*>(task));
            it = _tasks.erase(it);
            task->release();
        } else {
            // Stepping on first keeps the walk valid whatever the task's
            // handlers add to the list.
            ++it;
            task->update();
        }
    }
    _inPass = false;
    if (_destroyRequested) destroyInstance();  // deletes this; nothing may follow
}
