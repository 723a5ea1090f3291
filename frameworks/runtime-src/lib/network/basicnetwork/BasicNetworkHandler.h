#pragma once
#include <cstdint>

#include "basicnetwork/NetDefs.h"

class BasicNetworkCore;

// One socket served by the select thread: a listening socket or a connection.
class BasicNetworkHandler {
public:
    enum Kind : uint8_t { KIND_CONNECTION = 0, KIND_LISTEN = 1 };

    explicit BasicNetworkHandler(uint8_t kind) : m_kind(kind) {}
    virtual ~BasicNetworkHandler() = default;
    BasicNetworkHandler(const BasicNetworkHandler&) = delete;
    BasicNetworkHandler& operator=(const BasicNetworkHandler&) = delete;

    // Called by the select thread; the base does nothing.
    virtual void onReadable() {}
    virtual void onWritable() {}
    // The core removed the handler: close the socket and post the disconnect.
    virtual void onClose() {}

    // Set by the core when the handler joins its table.
    void attach(BasicNetworkCore* core, NetID id) {
        m_core = core;
        m_netId = id;
    }

    int socket() const { return m_socket; }
    NetID netId() const { return m_netId; }
    uint8_t kind() const { return m_kind; }
    BasicNetworkCore* core() const { return m_core; }

protected:
    BasicNetworkCore* m_core = nullptr;
    int m_socket = -1;
    NetID m_netId = INVALID_NETID;
    uint8_t m_kind;
};
