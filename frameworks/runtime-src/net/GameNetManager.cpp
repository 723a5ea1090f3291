#include "net/GameNetManager.h"

#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "lib/common/LogLimiter.h"
#include "net/ClientNetworkCallback.h"
#include "net/GsNetService.h"

namespace {

GameNetManager* s_manager = nullptr;

// Set while a manager's update runs: the scripts' handlers run inside it, and
// a handler may ask for the manager's destruction. That manager and its
// service are then taken out of reach at once and deleted when the update
// has unwound.
struct UpdateState {
    GameNetManager* updating = nullptr;
    bool destroyRequested = false;
};
UpdateState s_update;

}  // namespace

GameNetManager* GameNetManager::getInstance() {
    if (!s_manager) {
        s_manager = new GameNetManager();
        s_manager->start();
    }
    return s_manager;
}

GameNetManager* GameNetManager::getInstanceIfCreated() { return s_manager; }

void GameNetManager::destroyInstance() {
    GameNetManager* manager = s_manager;
    if (!manager) return;
    s_manager = nullptr;
    if (s_update.updating == manager) {
        s_update.destroyRequested = true;
        // No further events of this update reach the scripts, and a
        // getInstance from here on builds a new manager with a new service.
        manager->_service->interruptUpdate();
        manager->_service->detachInstance();
        if (cocos2d::Director* director = cocos2d::Director::getInstanceIfCreated())
            director->getScheduler()->unscheduleUpdate(manager);
        return;
    }
    manager->stop();
    delete manager;
}

GameNetManager::GameNetManager() {
    _service = GsNetService::getInstance();
    _callback = new ClientNetworkCallback();
}

GameNetManager::~GameNetManager() {
    delete _callback;
    _callback = nullptr;
    delete _service;  // stops its threads and frees what is left
    _service = nullptr;
}

int GameNetManager::connect(const char* ip, unsigned short port, int timeoutMs) {
    NetID id = INVALID_NETID;
    return _service->connect(ip, port, id, timeoutMs) ? id : kNoId;
}

int GameNetManager::connectInt(unsigned int ip, unsigned short port, int timeoutMs) {
    NetID id = INVALID_NETID;
    return _service->connectInt(ip, port, id, timeoutMs) ? id : kNoId;
}

int GameNetManager::connectAsyn(const char* host, unsigned short port, int timeoutMs) {
    int requestId = kNoId;
    return _service->connectAsyn(host, port, requestId, timeoutMs) ? requestId : kNoId;
}

int GameNetManager::connectAsynInt(unsigned int ip, unsigned short port, int timeoutMs) {
    int requestId = kNoId;
    return _service->connectAsynInt(ip, port, requestId, timeoutMs) ? requestId : kNoId;
}

int GameNetManager::listen(unsigned short port, int backlog, const char* ip) {
    NetID id = INVALID_NETID;
    return _service->listen(port, backlog, id, ip) ? id : kNoId;
}

void GameNetManager::disconnect(int netId) { _service->disconnect(netId); }

const char* GameNetManager::getPeerName(int netId) { return _service->getPeerName(netId); }

bool GameNetManager::send(int netId, unsigned short msgType, const char* data, int length) {
    return _service->send(netId, msgType, data, length);
}

void GameNetManager::setRecvHandler(int handler) {
    if (_callback) _callback->setRecvHandler(handler);
}

void GameNetManager::setDisconnectHandler(int handler) {
    if (_callback) _callback->setDisconnectHandler(handler);
}

void GameNetManager::setConnectHandler(int handler) {
    if (_callback) _callback->setConnectHandler(handler);
}

void GameNetManager::start() {
    // One registration per manager: a stop and a second start must not make
    // every event reach the scripts twice.
    bool registered = false;
    for (int i = 0; i < _service->listenerCount(); ++i)
        if (_service->listener(i) == _callback) registered = true;
    if (!registered) _service->addListener(_callback);
    _service->start();
    cocos2d::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
}

void GameNetManager::stop() {
    if (cocos2d::Director* director = cocos2d::Director::getInstanceIfCreated())
        director->getScheduler()->unscheduleUpdate(this);
    _service->stop();
}

void GameNetManager::update(float /*dt*/) {
    UpdateState outer = s_update;  // an update inside a handler's update stays correct
    s_update.updating = this;
    s_update.destroyRequested = false;
    _service->update();
    networkErrorLog().flushIfDue();  // repeats held back reach the log within an interval
    const bool destroy = s_update.destroyRequested;
    s_update = outer;
    if (!destroy) return;
    if (outer.updating == this) {  // an outer update of this manager is still running: it deletes
        s_update.destroyRequested = true;
        return;
    }
    stop();
    delete this;
}
