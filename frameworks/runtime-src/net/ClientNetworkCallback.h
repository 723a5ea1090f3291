#pragma once
// Hands the network service's events to the scripts' three Lua handlers.
#include "net/GsNetService.h"

class ClientNetworkCallback : public IEngineNetCallback {
public:
    ClientNetworkCallback() = default;
    // Gives the handlers back to the Lua registry.
    ~ClientNetworkCallback() override;

    void OnAccept(uint16_t listenPort, NetID netId, uint32_t peerIp, uint16_t peerPort) override;
    // Loads the body into MsgHandler, then calls the receive handler with
    // (message type, network id).
    void OnRecv(NetID netId, uint16_t msgType, uint8_t flag, const char* body, int length) override;
    // The disconnect handler gets (network id).
    void OnDisconnect(NetID netId) override;
    // The connect handler gets (1 or 0, request id, network id).
    void OnConnect(uint8_t success, int requestId, NetID netId, uint32_t ip, uint16_t port) override;

    // Each setter releases the handler it replaces; 0 means none.
    void setRecvHandler(int handler) { replace(m_recvHandler, handler); }
    void setDisconnectHandler(int handler) { replace(m_disconnectHandler, handler); }
    void setConnectHandler(int handler) { replace(m_connectHandler, handler); }
    int getRecvHandler() const { return m_recvHandler; }
    int getDisconnectHandler() const { return m_disconnectHandler; }
    int getConnectHandler() const { return m_connectHandler; }

private:
    static void replace(int& slot, int handler);
    static void call(int handler, const int* args, int count);

    int m_recvHandler = 0;
    int m_disconnectHandler = 0;
    int m_connectHandler = 0;
};
