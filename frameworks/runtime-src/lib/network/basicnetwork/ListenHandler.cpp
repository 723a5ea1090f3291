#include "basicnetwork/ListenHandler.h"

#include "base/ccLog.h"

#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/platform/PlatformSocket.h"
#include "lib/platform/PlatformTime.h"

namespace {

// Null listens on every interface, "localhost" on the loopback address, and
// anything else must be a dotted IPv4 address: a text that is none is refused
// rather than taken for every interface.
bool isLocalhost(const char* ip) {
    const char* name = "localhost";
    for (; *ip && *name; ++ip, ++name)
        if ((*ip | 0x20) != *name) return false;  // ASCII letters only: any case
    return !*ip && !*name;
}

bool listenAddress(const char* ip, uint32_t* out) {
    if (!ip) {
        *out = PLATFORM_ADDRESS_ANY;
        return true;
    }
    if (isLocalhost(ip)) {
        *out = PLATFORM_ADDRESS_LOOPBACK;
        return true;
    }
    return parseDottedIPv4(ip, out);
}

}  // namespace

ListenHandler::~ListenHandler() {
    if (m_socket >= 0) SocketClose(m_socket);
}

int ListenHandler::openSocket(uint16_t port, int backlog, const char* ip) {
    if (m_socket >= 0) return m_socket;
    PlatformAddress address;
    address.port = port;
    if (!listenAddress(ip, &address.ip)) {
        cocos2d::log("ListenHandler::openSocket cannot listen on \"%s\": not an IPv4 address", ip);
        return -1;
    }
    int s = SocketCreateTcp();
    if (s < 0) return -1;
    PlatformAddress bound;
    if (SocketSetReuseAddress(s, true) != 0 || SocketBind(s, address) != 0 ||
        SocketListen(s, backlog) != 0 || SocketSetNonBlocking(s, true) != 0 || SocketGetSockName(s, &bound) != 0) {
        SocketClose(s);
        return -1;
    }
    m_socket = s;
    m_port = bound.port;
    return s;
}

void ListenHandler::onReadable() {
    if (m_socket < 0 || !m_core) return;
    for (;;) {
        PlatformAddress peer;
        int s = SocketAccept(m_socket, &peer);
        if (s < 0) {
            const int error = SocketLastError();
            if (!SocketErrorIsOutOfDescriptors(error)) return;
            // The waiting connection stays readable: without a pause every
            // pass would fail on it again at once.
            if (!m_starved)
                cocos2d::log("ListenHandler::onReadable accept on port %u failed: %s; retrying every %d ms",
                             static_cast<unsigned>(m_port), socketErrorText(error), kAcceptRetryMs);
            m_starved = true;
            m_retryAt = PlatformTickCount() + kAcceptRetryMs;
            m_core->pauseReading(this);
            return;
        }
        m_starved = false;
        TcpHandler* handler = new TcpHandler(s, m_sizing);
        NetID id = m_core->addHandler(handler);
        if (id == INVALID_NETID) {  // the read set is full: refuse rather than never read it
            delete handler;
            continue;
        }
        m_core->postJob(new JobAccept(id, s, m_port, peer.ip, peer.port, m_core));
    }
}

bool ListenHandler::readingMayResume(uint32_t now) { return static_cast<int32_t>(now - m_retryAt) >= 0; }

void ListenHandler::onClose() {
    if (m_socket < 0) return;
    SocketShutdown(m_socket);
    SocketClose(m_socket);
    m_socket = -1;
    if (m_core) m_core->postJob(new JobDisconect(m_netId, m_core));
    m_port = 0;
}
