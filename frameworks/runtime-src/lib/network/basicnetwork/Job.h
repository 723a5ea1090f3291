#pragma once
// Events carried from the network threads to the thread that runs
// BasicNetwork::update. Each job is made on a network thread and invoked and
// deleted on the update thread.
#include <cstddef>
#include <cstdint>

#include "basicnetwork/INetworkCallback.h"
#include "basicnetwork/NetDefs.h"

class BasicNetworkCore;

class Job {
public:
    virtual ~Job() = default;
    virtual void invoke(INetworkCallback* callback) = 0;
};

// A listening socket accepted a connection. The peer's address is the one
// accept returned: descriptors are reused at once, so asking the socket
// later could name another connection's peer.
class JobAccept final : public Job {
public:
    JobAccept(NetID netId, int socket, uint16_t listenPort, uint32_t peerIp, uint16_t peerPort,
              BasicNetworkCore* core)
        : m_netId(netId), m_socket(socket), m_listenPort(listenPort), m_peerIp(peerIp), m_peerPort(peerPort),
          m_core(core) {}
    void invoke(INetworkCallback* callback) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    NetID m_netId;
    int m_socket;
    uint16_t m_listenPort;
    uint32_t m_peerIp;  // host order
    uint16_t m_peerPort;
    BasicNetworkCore* m_core;
};

class JobConnect final : public Job {
public:
    JobConnect(uint8_t success, int requestId, NetID netId) : m_success(success), m_requestId(requestId), m_netId(netId) {}
    void invoke(INetworkCallback* callback) override;

    uint8_t m_success;
    int m_requestId;
    NetID m_netId;
};

// A connection or listening socket was closed. Its id goes back to the
// table's free stack only when this job is gone, so no event still queued
// for the old connection can be taken for a new one that reuses the id.
class JobDisconect final : public Job {
public:
    JobDisconect(NetID netId, BasicNetworkCore* core) : m_netId(netId), m_core(core) {}
    ~JobDisconect() override;
    void invoke(INetworkCallback* callback) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    NetID m_netId;
    BasicNetworkCore* m_core;
};

// One message body; the body lives in the message pool until the job is deleted.
class JobRecv final : public Job {
public:
    JobRecv(char* body, int length, NetID netId) : m_body(body), m_length(length), m_netId(netId), m_flag(0) {}
    ~JobRecv() override;
    void invoke(INetworkCallback* callback) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    char* m_body;
    int m_length;
    NetID m_netId;
    uint8_t m_flag;
};
