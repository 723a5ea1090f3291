#include "net/GsNetService.h"

#include <cstdio>

#include "basicnetwork/BasicNetwork.h"

namespace {
GsNetService* s_service = nullptr;
}  // namespace

void GsNetCallback::OnAccept(uint16_t listenPort, NetID netId, uint32_t peerIp, uint16_t peerPort) {
    for (int i = 0; i < m_service->m_listenerCount; ++i)
        m_service->m_listeners[i]->OnAccept(listenPort, netId, peerIp, peerPort);
}

void GsNetCallback::OnRecv(NetID netId, uint16_t msgType, uint8_t flag, const char* body, int length) {
    for (int i = 0; i < m_service->m_listenerCount; ++i)
        m_service->m_listeners[i]->OnRecv(netId, msgType, flag, body, length);
}

void GsNetCallback::OnDisconnect(NetID netId) {
    for (int i = 0; i < m_service->m_listenerCount; ++i) m_service->m_listeners[i]->OnDisconnect(netId);
}

void GsNetCallback::OnConnect(uint8_t success, int requestId, NetID netId, uint32_t ip, uint16_t port) {
    for (int i = 0; i < m_service->m_listenerCount; ++i)
        m_service->m_listeners[i]->OnConnect(success, requestId, netId, ip, port);
}

GsNetService* GsNetService::getInstance() {
    if (!s_service) s_service = new GsNetService();
    return s_service;
}

GsNetService* GsNetService::getInstanceIfCreated() { return s_service; }

void GsNetService::destroyInstance() { delete s_service; }

GsNetService::GsNetService() {
    m_callback = new GsNetCallback(this);
    m_jobQueueCapacity = 10240;
    m_sizing = 0x100000;
    m_network = new BasicNetwork(m_jobQueueCapacity, m_sizing);
    m_network->setCallback(m_callback);
}

GsNetService::~GsNetService() {
    // Nothing calls the fan-out outside update, so it may go before the
    // library, whose destruction stops its threads.
    delete m_callback;
    m_callback = nullptr;
    delete m_network;
    m_network = nullptr;
    if (s_service == this) s_service = nullptr;
}

void GsNetService::detachInstance() {
    if (s_service == this) s_service = nullptr;
}

void GsNetService::addListener(IEngineNetCallback* listener) {
    if (!listener || m_listenerCount >= kMaxListeners) return;
    m_listeners[m_listenerCount++] = listener;
}

bool GsNetService::connectInt(uint32_t ip, uint16_t port, NetID& id, int timeoutMs) {
    return m_network->connect(ip, port, id, timeoutMs, 0);
}

bool GsNetService::connect(const char* ip, uint16_t port, NetID& id, int timeoutMs) {
    return m_network->connectByAddress(ip, port, id, timeoutMs, 0);
}

bool GsNetService::connectAsynInt(uint32_t ip, uint16_t port, int& requestId, int timeoutMs) {
    return m_network->connectAsync(ip, port, requestId, timeoutMs);
}

bool GsNetService::connectAsyn(const char* host, uint16_t port, int& requestId, int timeoutMs) {
    char service[16];
    std::snprintf(service, sizeof(service), "%d", static_cast<int>(port));
    return m_network->connectAsyncByName(host, service, requestId, timeoutMs);
}

bool GsNetService::listen(uint16_t port, int backlog, NetID& id, const char* ip) {
    return m_network->listen(port, backlog, id, ip);
}

bool GsNetService::send(NetID id, uint16_t msgType, const char* body, int length) {
    return m_network->core().send(id, msgType, body, length);
}

void GsNetService::disconnect(NetID id) { m_network->core().requestRemove(id); }

const char* GsNetService::getPeerName(NetID id) { return m_network->core().getPeerName(id); }

void GsNetService::start() {
    m_network->setCallback(m_callback);
    m_network->start();
}

void GsNetService::stop() {
    m_network->stop();
    m_network->setCallback(nullptr);
}

void GsNetService::update() { m_network->update(); }

void GsNetService::interruptUpdate() { m_network->interruptUpdate(); }
