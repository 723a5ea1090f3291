#pragma once
#include <cstdint>

#include "basicnetwork/BasicNetworkHandler.h"

// A listening socket: every connection it accepts becomes a TcpHandler in the
// same core, announced by a JobAccept.
class ListenHandler : public BasicNetworkHandler {
public:
    explicit ListenHandler(int sizing) : BasicNetworkHandler(KIND_LISTEN), m_sizing(sizing) {}
    ~ListenHandler() override;

    // While descriptors are used up, accepting is retried this often.
    static constexpr int kAcceptRetryMs = 100;

    // Opens (once) a non-blocking socket listening on `ip` (every interface
    // when null, the loopback address for "localhost", else a dotted IPv4
    // address; any other text is refused with a log line) and `port` (0: one
    // the system picks). Returns the socket or -1.
    int openSocket(uint16_t port, int backlog, const char* ip);

    void onReadable() override;
    void onClose() override;
    bool readingMayResume(uint32_t now) override;

    // The port actually bound; 0 while closed.
    uint16_t port() const { return m_port; }

private:
    uint16_t m_port = 0;
    int m_sizing;
    bool m_starved = false;  // the last accept failed for want of descriptors
    uint32_t m_retryAt = 0;
};
