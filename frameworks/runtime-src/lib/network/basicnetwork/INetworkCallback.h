#pragma once
#include <cstdint>

#include "basicnetwork/NetDefs.h"

// Receives the library's events; BasicNetwork::update calls it on the thread
// that runs the update.
class INetworkCallback {
public:
    virtual ~INetworkCallback() = default;
    // A listening socket accepted a connection; the peer's IPv4 is in host order.
    virtual void OnAccept(uint16_t listenPort, NetID netId, uint32_t peerIp, uint16_t peerPort) = 0;
    // One message body (null when its length is 0). The body is freed when
    // the call returns.
    virtual void OnRecv(NetID netId, uint16_t msgType, uint8_t flag, const char* body, int length) = 0;
    virtual void OnDisconnect(NetID netId) = 0;
    // The one event of an asynchronous connect request.
    virtual void OnConnect(uint8_t success, int requestId, NetID netId, uint32_t ip, uint16_t port) = 0;
};

// Ignores everything: the callback in place when nobody else listens.
class DefaultCallback : public INetworkCallback {
public:
    void OnAccept(uint16_t, NetID, uint32_t, uint16_t) override {}
    void OnRecv(NetID, uint16_t, uint8_t, const char*, int) override {}
    void OnDisconnect(NetID) override {}
    void OnConnect(uint8_t, int, NetID, uint32_t, uint16_t) override {}
};
