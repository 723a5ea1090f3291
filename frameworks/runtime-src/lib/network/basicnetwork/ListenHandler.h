#pragma once
#include <cstdint>

#include "basicnetwork/BasicNetworkHandler.h"

// A listening socket: every connection it accepts becomes a TcpHandler in the
// same core, announced by a JobAccept.
class ListenHandler : public BasicNetworkHandler {
public:
    explicit ListenHandler(int sizing) : BasicNetworkHandler(KIND_LISTEN), m_sizing(sizing) {}
    ~ListenHandler() override;

    // Opens (once) a non-blocking socket listening on `ip` (any address when
    // null or not a dotted address) and `port` (0: one the system picks).
    // Returns the socket or -1.
    int openSocket(uint16_t port, int backlog, const char* ip);

    void onReadable() override;
    void onClose() override;

    // The port actually bound; 0 while closed.
    uint16_t port() const { return m_port; }

private:
    uint16_t m_port = 0;
    int m_sizing;
};
