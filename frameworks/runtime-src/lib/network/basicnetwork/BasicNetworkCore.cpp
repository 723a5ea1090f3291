#include "basicnetwork/BasicNetworkCore.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/ccLog.h"
#include "basicnetwork/BasicNetworkHandler.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/ListenHandler.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/common/LogLimiter.h"
#include "lib/platform/PlatformTime.h"

namespace {

TcpHandler* asConnection(BasicNetworkHandler* h) {
    return h && h->kind() == BasicNetworkHandler::KIND_CONNECTION ? static_cast<TcpHandler*>(h) : nullptr;
}

void copySet(PlatformSocketSet& to, const PlatformSocketSet& from) {
    to.fd_count = from.fd_count;
    std::memcpy(to.fd_array, from.fd_array, from.fd_count * sizeof(from.fd_array[0]));
}

}  // namespace

BasicNetworkCore::BasicNetworkCore(ThreadQueue<Job*>* jobQueue, uint32_t keyAddend, int64_t sendBufferLimit)
    : m_jobs(jobQueue), m_keyAddend(keyAddend), m_sendLimit(sendBufferLimit > 0 ? sendBufferLimit : kDefaultSendBufferLimit) {
    SocketSetZero(m_readSet);
    SocketSetZero(m_writeSet);
    SocketSetZero(m_readWork);
    SocketSetZero(m_writeWork);
    // Sends and new sockets wake the select thread at once instead of at the
    // end of its current wait; without the descriptor it still works, only slower.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

BasicNetworkCore::~BasicNetworkCore() {
    stop();
    std::vector<BasicNetworkHandler*> left;
    {
        PlatformAutoLock lock(m_lock);
        for (int id = m_table.first(); id < m_table.pastLast(); ++id) {
            if (BasicNetworkHandler* h = m_table.get(id)) {
                left.push_back(h);
                m_table.remove(id);
            }
        }
        SocketSetZero(m_readSet);
        SocketSetZero(m_writeSet);
        m_maxSocket = -1;
        m_handshaking.clear();
    }
    for (BasicNetworkHandler* h : left) delete h;
    {
        PlatformAutoLock lock(m_removalLock);
        m_removals.clear();
    }
    while (!m_overflow.empty()) {
        Job* job = m_overflow.front();
        m_overflow.pop_front();
        delete job;
    }
    m_overflowSize.store(0, std::memory_order_release);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void BasicNetworkCore::wake() {
    if (m_wakeFd < 0) return;
    const uint64_t one = 1;
    ssize_t r = ::write(m_wakeFd, &one, sizeof(one));
    (void)r;  // a full counter already wakes the thread
}

NetID BasicNetworkCore::addHandler(BasicNetworkHandler* handler) {
    if (!handler) return INVALID_NETID;
    NetID id;
    {
        PlatformAutoLock lock(m_lock);
        const int s = handler->socket();
        if (s >= 0 && !SocketSetContains(m_readSet, s) && m_readSet.fd_count >= PLATFORM_SOCKET_SET_SIZE)
            return INVALID_NETID;
        id = m_table.add(handler);
        handler->attach(this, id);
        if (s >= 0) {
            SocketSetAdd(m_readSet, s);
            if (s > m_maxSocket) m_maxSocket = s;
        }
        TcpHandler* tcp = asConnection(handler);
        if (tcp && tcp->isHandshakePending()) m_handshaking.push_back(id);
    }
    wake();
    return id;
}

bool BasicNetworkCore::send(NetID id, uint16_t msgType, const char* body, int length) {
    if (length < 0 || length > kMaxMsgBody || (!body && length > 0)) return false;
    bool wakeUp = false;
    {
        PlatformAutoLock lock(m_lock);
        HandlerEntry* e = m_table.entry(id);
        TcpHandler* tcp = e ? asConnection(e->handler) : nullptr;
        if (!tcp || tcp->socket() < 0) return false;
        const int64_t frame = static_cast<int64_t>(length) + static_cast<int64_t>(kMsgHeadSize);
        if (e->pending + frame > m_sendLimit) {
            networkErrorLog().log("BasicNetworkCore::send connection %d holds %lld unsent bytes, refused", id,
                                  static_cast<long long>(e->pending));
            return false;
        }
        if (!tcp->pushSend(msgType, body, length)) return false;
        // While the handshake is pending nothing may be written, so the socket
        // stays out of the write set until handshakeDone.
        if (e->pending == 0 && !tcp->isHandshakePending()) {
            SocketSetAdd(m_writeSet, tcp->socket());
            wakeUp = true;
        }
        e->pending += frame;
    }
    if (wakeUp) wake();
    return true;
}

void BasicNetworkCore::handshakeDone(NetID id) {
    PlatformAutoLock lock(m_lock);
    HandlerEntry* e = m_table.entry(id);
    if (e && e->pending > 0 && e->handler->socket() >= 0) SocketSetAdd(m_writeSet, e->handler->socket());
}

void BasicNetworkCore::requestRemove(NetID id) {
    {
        PlatformAutoLock lock(m_removalLock);
        m_removals.push_back(id);
    }
    wake();
}

const char* BasicNetworkCore::getPeerName(NetID id) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    if (!tcp || tcp->socket() < 0) return nullptr;
    sockaddr_in peer{};
    if (SocketGetPeerName(tcp->socket(), &peer) != 0) return nullptr;
    return ipv4ToDottedText(peer.sin_addr);
}

bool BasicNetworkCore::sent(NetID id, int64_t bytes) {
    PlatformAutoLock lock(m_lock);
    HandlerEntry* e = m_table.entry(id);
    if (!e) return false;
    e->pending -= bytes;
    if (e->pending <= 0) {
        e->pending = 0;
        SocketSetRemove(m_writeSet, e->handler->socket());
    }
    return true;
}

void BasicNetworkCore::postJob(Job* job) {
    m_overflow.push_back(job);
    m_overflowSize.fetch_add(1, std::memory_order_release);
}

void BasicNetworkCore::releaseNetID(NetID id) {
    PlatformAutoLock lock(m_lock);
    m_table.release(id);
}

bool BasicNetworkCore::start() {
    if (!m_stopped.load(std::memory_order_acquire)) return false;
    m_stopped.store(false, std::memory_order_release);
    if (!m_thread.start(&BasicNetworkCore::threadMain, this)) {
        m_stopped.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

void BasicNetworkCore::stop() {
    m_stopped.store(true, std::memory_order_release);
    wake();
    m_thread.join();
}

unsigned int BasicNetworkCore::threadMain(void* self) {
    static_cast<BasicNetworkCore*>(self)->selectLoop();
    return 0;
}

void BasicNetworkCore::dropSocket(int socket) {
    if (socket < 0) return;
    SocketSetRemove(m_readSet, socket);
    SocketSetRemove(m_writeSet, socket);
    if (socket != m_maxSocket) return;
    m_maxSocket = -1;
    for (int id = m_table.first(); id < m_table.pastLast(); ++id)
        if (BasicNetworkHandler* h = m_table.get(id))
            if (h->socket() > m_maxSocket) m_maxSocket = h->socket();
}

void BasicNetworkCore::applyRemovals() {
    std::vector<NetID> ids;
    {
        PlatformAutoLock lock(m_removalLock);
        ids.swap(m_removals);
    }
    if (ids.empty()) return;
    PlatformAutoLock lock(m_lock);
    for (NetID id : ids) {
        BasicNetworkHandler* h = m_table.get(id);
        if (!h) continue;  // already removed: a second request is skipped
        const int s = h->socket();
        m_table.remove(id);
        h->onClose();
        dropSocket(s);
        delete h;
    }
}

void BasicNetworkCore::flushJobs() {
    while (!m_overflow.empty()) {
        if (!m_jobs || !m_jobs->push(m_overflow.front(), 0)) break;
        m_overflow.pop_front();
        m_overflowSize.fetch_sub(1, std::memory_order_release);
    }
}

void BasicNetworkCore::checkHandshakes() {
    PlatformAutoLock lock(m_lock);
    if (m_handshaking.empty()) return;
    const uint32_t now = PlatformTickCount();
    size_t kept = 0;
    for (NetID id : m_handshaking) {
        TcpHandler* tcp = asConnection(m_table.get(id));
        if (!tcp || !tcp->isHandshakePending()) continue;
        if (tcp->handshakeExpired(now)) {
            tcp->failHandshake();
            requestRemove(id);
            continue;
        }
        m_handshaking[kept++] = id;
    }
    m_handshaking.resize(kept);
}

void BasicNetworkCore::selectReady() {
    m_readable.clear();
    m_writable.clear();
    {
        PlatformAutoLock lock(m_lock);
        copySet(m_readWork, m_readSet);
        copySet(m_writeWork, m_writeSet);
    }
    const int ready = SocketSelect(&m_readWork, &m_writeWork, nullptr, kSelectTimeoutMs, m_wakeFd);
    if (ready <= 0) return;
    // Mark the ready descriptors, then take the handlers in slot order.
    int highest = -1;
    for (unsigned i = 0; i < m_readWork.fd_count; ++i) highest = std::max(highest, m_readWork.fd_array[i]);
    for (unsigned i = 0; i < m_writeWork.fd_count; ++i) highest = std::max(highest, m_writeWork.fd_array[i]);
    if (highest < 0) return;
    if (m_readyFlags.size() < static_cast<size_t>(highest) + 1) m_readyFlags.resize(static_cast<size_t>(highest) + 1, 0);
    for (unsigned i = 0; i < m_readWork.fd_count; ++i) m_readyFlags[m_readWork.fd_array[i]] |= 1;
    for (unsigned i = 0; i < m_writeWork.fd_count; ++i) m_readyFlags[m_writeWork.fd_array[i]] |= 2;
    {
        PlatformAutoLock lock(m_lock);
        for (int id = m_table.first(); id < m_table.pastLast(); ++id) {
            BasicNetworkHandler* h = m_table.get(id);
            if (!h) continue;
            const int s = h->socket();
            if (s < 0 || s > highest) continue;
            const uint8_t flags = m_readyFlags[s];
            if ((flags & 1) && m_readable.size() < kMaxReadyPerPass) m_readable.push_back(h);
            if ((flags & 2) && m_writable.size() < kMaxReadyPerPass) m_writable.push_back(h);
        }
    }
    for (unsigned i = 0; i < m_readWork.fd_count; ++i) m_readyFlags[m_readWork.fd_array[i]] = 0;
    for (unsigned i = 0; i < m_writeWork.fd_count; ++i) m_readyFlags[m_writeWork.fd_array[i]] = 0;
}

void BasicNetworkCore::selectLoop() {
    while (!m_stopped.load(std::memory_order_acquire)) {
        applyRemovals();
        flushJobs();
        checkHandshakes();
        bool empty;
        {
            PlatformAutoLock lock(m_lock);
            empty = m_table.count() == 0;
        }
        if (empty) {
            SocketSelect(nullptr, nullptr, nullptr, kSelectTimeoutMs, m_wakeFd);
            continue;
        }
        selectReady();
        // Only this thread deletes handlers, so the collected ones stay valid here.
        for (BasicNetworkHandler* h : m_readable) h->onReadable();
        for (BasicNetworkHandler* h : m_writable) h->onWritable();
    }
}

int BasicNetworkCore::handlerCount() {
    PlatformAutoLock lock(m_lock);
    return m_table.count();
}

uint16_t BasicNetworkCore::getListenPort(NetID id) {
    PlatformAutoLock lock(m_lock);
    BasicNetworkHandler* h = m_table.get(id);
    return h && h->kind() == BasicNetworkHandler::KIND_LISTEN ? static_cast<ListenHandler*>(h)->port() : 0;
}

bool BasicNetworkCore::getSendBufferCapacities(NetID id, size_t& filling, size_t& sending) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    if (!tcp) return false;
    tcp->sendBufferCapacities(filling, sending);
    return true;
}

bool BasicNetworkCore::getReceiveCapacity(NetID id, size_t& capacity) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    if (!tcp) return false;
    capacity = tcp->receiveCapacity();
    return true;
}

bool BasicNetworkCore::getKeyBytes(NetID id, unsigned char out[4]) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    if (!tcp) return false;
    tcp->keyBytes(out);
    return true;
}

int64_t BasicNetworkCore::getPending(NetID id) {
    PlatformAutoLock lock(m_lock);
    HandlerEntry* e = m_table.entry(id);
    return e ? e->pending : -1;
}
