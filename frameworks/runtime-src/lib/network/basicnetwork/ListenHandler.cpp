#include "basicnetwork/ListenHandler.h"

#include <arpa/inet.h>

#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/platform/PlatformSocket.h"

ListenHandler::~ListenHandler() {
    if (m_socket >= 0) SocketClose(m_socket);
}

int ListenHandler::openSocket(uint16_t port, int backlog, const char* ip) {
    if (m_socket >= 0) return m_socket;
    int s = SocketCreate(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) return -1;
    int one = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!parseDottedIPv4(ip, &address.sin_addr)) address.sin_addr.s_addr = htonl(INADDR_ANY);
    sockaddr_in bound{};
    if (SocketSetOpt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 || SocketBind(s, address) != 0 ||
        SocketListen(s, backlog) != 0 || SocketSetNonBlocking(s, true) != 0 || SocketGetSockName(s, &bound) != 0) {
        SocketClose(s);
        return -1;
    }
    m_socket = s;
    m_port = ntohs(bound.sin_port);
    return s;
}

void ListenHandler::onReadable() {
    if (m_socket < 0 || !m_core) return;
    for (;;) {
        sockaddr_in peer{};
        int s = SocketAccept(m_socket, &peer);
        if (s < 0) return;
        TcpHandler* handler = new TcpHandler(s, m_sizing);
        NetID id = m_core->addHandler(handler);
        if (id == INVALID_NETID) {  // the read set is full: refuse rather than never read it
            delete handler;
            continue;
        }
        m_core->postJob(new JobAccept(id, s, m_port, ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port), m_core));
    }
}

void ListenHandler::onClose() {
    if (m_socket < 0) return;
    SocketShutdown(m_socket, SHUT_RDWR);
    SocketClose(m_socket);
    m_socket = -1;
    if (m_core) m_core->postJob(new JobDisconect(m_netId, m_core));
    m_port = 0;
}
