#pragma once
// The process's network service: owns the TCP library and fans each of its
// events out to up to 32 listeners. Main thread only.
#include <cstdint>

#include "basicnetwork/INetworkCallback.h"
#include "basicnetwork/NetDefs.h"

class BasicNetwork;
class GsNetService;

// A listener of the service: the library's callback slots, with the same arguments.
class IEngineNetCallback {
public:
    virtual ~IEngineNetCallback() = default;
    virtual void OnAccept(uint16_t listenPort, NetID netId, uint32_t peerIp, uint16_t peerPort) = 0;
    virtual void OnRecv(NetID netId, uint16_t msgType, uint8_t flag, const char* body, int length) = 0;
    virtual void OnDisconnect(NetID netId) = 0;
    virtual void OnConnect(uint8_t success, int requestId, NetID netId, uint32_t ip, uint16_t port) = 0;
};

// The library's callback: passes every event to each listener in turn.
class GsNetCallback : public INetworkCallback {
public:
    explicit GsNetCallback(GsNetService* service) : m_service(service) {}
    void OnAccept(uint16_t listenPort, NetID netId, uint32_t peerIp, uint16_t peerPort) override;
    void OnRecv(NetID netId, uint16_t msgType, uint8_t flag, const char* body, int length) override;
    void OnDisconnect(NetID netId) override;
    void OnConnect(uint8_t success, int requestId, NetID netId, uint32_t ip, uint16_t port) override;

private:
    GsNetService* m_service;
};

class GsNetService {
public:
    static constexpr int kMaxListeners = 32;

    static GsNetService* getInstance();
    static GsNetService* getInstanceIfCreated();
    static void destroyInstance();

    // Stored in the next free slot; ignored once 32 are registered.
    void addListener(IEngineNetCallback* listener);
    int listenerCount() const { return m_listenerCount; }
    IEngineNetCallback* listener(int index) const {
        return index >= 0 && index < m_listenerCount ? m_listeners[index] : nullptr;
    }

    bool connectInt(uint32_t ip, uint16_t port, NetID& id, int timeoutMs);
    bool connect(const char* ip, uint16_t port, NetID& id, int timeoutMs);
    bool connectAsynInt(uint32_t ip, uint16_t port, int& requestId, int timeoutMs);
    bool connectAsyn(const char* host, uint16_t port, int& requestId, int timeoutMs);
    bool listen(uint16_t port, int backlog, NetID& id, const char* ip);
    bool send(NetID id, uint16_t msgType, const char* body, int length);
    void disconnect(NetID id);
    const char* getPeerName(NetID id);

    // Attaches the fan-out to the library (again, after a stop) and starts its threads.
    void start();
    // Stops the library; its events then go to the do-nothing callback.
    void stop();
    void update();
    // Ends the running update after the current event.
    void interruptUpdate();

    // Lets go of the process-wide pointer while this object lives on with
    // its owner: a later getInstance makes a new service.
    void detachInstance();

    BasicNetwork* network() const { return m_network; }

    ~GsNetService();

private:
    friend class GsNetCallback;
    GsNetService();

    int m_jobQueueCapacity = 0x4000;
    int m_sizing = 0x100000;
    BasicNetwork* m_network = nullptr;
    GsNetCallback* m_callback = nullptr;
    IEngineNetCallback* m_listeners[kMaxListeners] = {};
    int m_listenerCount = 0;
};
