#pragma once
#include <cstdint>

#include "basicnetwork/NetDefs.h"

class BasicNetworkCore;
struct PlatformPollEntry;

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
    // Asked each pass while the core has stopped reading the socket: true
    // when reading may go on (`now` in ticks).
    virtual bool readingMayResume(uint32_t /*now*/) { return true; }

    // Set by the core when the handler joins its table. The generation tells
    // this connection apart from any other that held or will hold the slot.
    void attach(BasicNetworkCore* core, NetID id, uint32_t generation = 0) {
        m_core = core;
        m_netId = id;
        m_generation = generation;
    }

    int socket() const { return m_socket; }
    NetID netId() const { return m_netId; }
    uint32_t generation() const { return m_generation; }
    uint8_t kind() const { return m_kind; }
    BasicNetworkCore* core() const { return m_core; }

protected:
    BasicNetworkCore* m_core = nullptr;
    int m_socket = -1;
    NetID m_netId = INVALID_NETID;
    uint32_t m_generation = 0;
    uint8_t m_kind;

private:
    friend class BasicNetworkCore;
    PlatformPollEntry* m_pollEntry = nullptr;  // the socket in the core's poller, under the core lock
};
