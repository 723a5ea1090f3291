#include "basicnetwork/BasicNetworkCore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/ccLog.h"
#include "basicnetwork/BasicNetworkHandler.h"
#include "basicnetwork/InnerServerMsgHead.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/ListenHandler.h"
#include "basicnetwork/TcpHandler.h"
#include "lib/common/LogLimiter.h"
#include "lib/platform/PlatformTime.h"

namespace {

TcpHandler* asConnection(BasicNetworkHandler* h) {
    return h && h->kind() == BasicNetworkHandler::KIND_CONNECTION ? static_cast<TcpHandler*>(h) : nullptr;
}

// What the poller reports: the handlers the core gave it.
BasicNetworkHandler* asHandler(void* cookie) { return static_cast<BasicNetworkHandler*>(cookie); }

constexpr unsigned kRead = PlatformPoller::kReadable;
constexpr unsigned kWrite = PlatformPoller::kWritable;

}  // namespace

BasicNetworkCore::BasicNetworkCore(ThreadQueue<Job*>* jobQueue, uint32_t keyAddend, int64_t sendBufferLimit)
    : m_keyAddend(keyAddend), m_sendLimit(sendBufferLimit > 0 ? sendBufferLimit : kDefaultSendBufferLimit),
      m_jobs(jobQueue) {}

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
        for (BasicNetworkHandler* h : left) dropSocket(h);
        m_handshaking.clear();
        m_handshakingCount.store(0);
        m_writeRequests.clear();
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
}

void BasicNetworkCore::wake() {
    // A select thread that is busy looks at every request before it waits
    // again (it announces the wait first), so only a waiting one needs the
    // descriptor written.
    if (m_waiting.load(std::memory_order_seq_cst)) m_poller.wake();
}

void BasicNetworkCore::sendingPaused() {
    // Written only when frames went out since the last time, so an update
    // loop that sends nothing leaves the line alone.
    const uint32_t count = m_sendCount.load(std::memory_order_relaxed);
    if (count == m_pauseSaid) return;
    m_pauseSaid = count;
    m_pausedAtCount.store(count, std::memory_order_relaxed);
}

void BasicNetworkCore::setInterest(BasicNetworkHandler* handler, unsigned events, bool on) {
    // Under the core lock.
    if (!handler->m_pollEntry || m_poller.setInterest(handler->m_pollEntry, events, on)) return;
    logWatchFailure(handler);
}

void BasicNetworkCore::logWatchFailure(const BasicNetworkHandler* handler) {
    const int error = SocketLastError();
    networkErrorLog().log("BasicNetworkCore::watch epoll_ctl failed for socket %d: %s", handler->socket(),
                          socketErrorText(error));
}

NetID BasicNetworkCore::addHandler(BasicNetworkHandler* handler) {
    if (!handler) return INVALID_NETID;
    NetID id;
    {
        PlatformAutoLock lock(m_lock);
        const int s = handler->socket();
        if (s >= 0 && m_poller.size() >= kMaxSockets) return INVALID_NETID;
        id = m_table.add(handler);
        handler->attach(this, id, m_table.entry(id)->generation);
        if (s >= 0) {
            handler->m_pollEntry = m_poller.add(s, id, handler, kRead);
            if (handler->m_pollEntry && !m_poller.watchesAll(handler->m_pollEntry)) logWatchFailure(handler);
        }
        TcpHandler* tcp = asConnection(handler);
        if (tcp && tcp->isHandshakePending()) {
            m_handshaking.push_back(Ref{id, handler->generation()});
            m_handshakingCount.store(m_handshaking.size(), std::memory_order_release);
        }
    }
    wake();
    return id;
}

bool BasicNetworkCore::send(NetID id, uint16_t msgType, const char* body, int length) {
    if (length < 0 || length > kMaxMsgBody || (!body && length > 0)) return false;
    // The body's checksum needs no lock: the select thread never waits for it.
    const uint16_t bodyCheck = crc16(body, static_cast<size_t>(length));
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
        if (!tcp->pushSend(msgType, body, length, bodyCheck)) return false;
        // While the handshake is pending nothing may be written, so the
        // request waits for handshakeDone. A first frame is written at the
        // select thread's next pass without asking poll: the socket joins the
        // poll list's writers only when a write would block (waitWritable),
        // so a burst of sends leaves the list, and the lines the select thread
        // reads, alone.
        if (e->pending == 0 && !tcp->isHandshakePending()) {
            m_writeRequests.push_back(Ref{id, e->generation});
            m_writeRequested.store(true, std::memory_order_seq_cst);
            wakeUp = true;
        }
        e->pending += frame;
        // Counted under the lock, so a plain store does; the select thread only reads it.
        m_sendCount.store(m_sendCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    if (wakeUp) wake();
    return true;
}

void BasicNetworkCore::handshakeDone(NetID id) {
    {
        PlatformAutoLock lock(m_lock);
        HandlerEntry* e = m_table.entry(id);
        if (!e || e->pending <= 0 || e->handler->socket() < 0) return;
        m_writeRequests.push_back(Ref{id, e->generation});
        m_writeRequested.store(true, std::memory_order_seq_cst);
    }
    wake();
}

void BasicNetworkCore::waitWritable(BasicNetworkHandler* handler) {
    PlatformAutoLock lock(m_lock);
    setInterest(handler, kWrite, true);
}

void BasicNetworkCore::requestRemove(NetID id) {
    uint32_t generation;
    {
        PlatformAutoLock lock(m_lock);
        HandlerEntry* e = m_table.entry(id);
        if (!e) return;  // closed already, or never used
        generation = e->generation;
    }
    requestRemove(id, generation);
}

void BasicNetworkCore::requestRemove(NetID id, uint32_t generation) {
    {
        PlatformAutoLock lock(m_removalLock);
        m_removals.push_back(Ref{id, generation});
        m_removalsWaiting.store(true, std::memory_order_seq_cst);
    }
    wake();
}

const char* BasicNetworkCore::getPeerName(NetID id) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    if (!tcp || tcp->socket() < 0) return nullptr;
    PlatformAddress peer;
    if (SocketGetPeerName(tcp->socket(), &peer) != 0) return nullptr;
    return ipv4ToDottedText(peer.ip);
}

bool BasicNetworkCore::sent(NetID id, int64_t bytes) {
    PlatformAutoLock lock(m_lock);
    HandlerEntry* e = m_table.entry(id);
    if (!e) return false;
    e->pending -= bytes;
    if (e->pending <= 0) {
        e->pending = 0;
        setInterest(e->handler, kWrite, false);
    }
    return true;
}

bool BasicNetworkCore::queueJob(Job* job) { return m_jobs && m_jobs->push(job, 0); }

void BasicNetworkCore::postJob(Job* job) {
    if (m_gathering) {
        if (!m_gathered) m_gathered = new JobList;
        m_gathered->append(job);
        return;
    }
    // Straight to the update thread unless older jobs still wait.
    if (m_overflow.empty() && queueJob(job)) return;
    m_overflow.push_back(job);
    m_overflowSize.fetch_add(1, std::memory_order_release);
}

void BasicNetworkCore::releaseNetID(NetID id) {
    PlatformAutoLock lock(m_lock);
    m_table.release(id);
}

void BasicNetworkCore::pauseReading(BasicNetworkHandler* handler) {
    PlatformAutoLock lock(m_lock);
    if (!handler->m_pollEntry) return;
    setInterest(handler, kRead, false);
    m_paused.push_back(Ref{handler->netId(), handler->generation()});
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
    m_stopped.store(true, std::memory_order_seq_cst);
    wake();
    m_thread.join();
}

unsigned int BasicNetworkCore::threadMain(void* self) {
    static_cast<BasicNetworkCore*>(self)->selectLoop();
    return 0;
}

void BasicNetworkCore::dropSocket(BasicNetworkHandler* handler) {
    if (!handler->m_pollEntry) return;
    m_poller.remove(handler->m_pollEntry);
    handler->m_pollEntry = nullptr;
}

void BasicNetworkCore::applyRemovals() {
    if (!m_removalsWaiting.load(std::memory_order_acquire)) return;
    std::vector<Ref> refs;
    {
        PlatformAutoLock lock(m_removalLock);
        refs.swap(m_removals);
        m_removalsWaiting.store(false, std::memory_order_seq_cst);
    }
    if (refs.empty()) return;
    PlatformAutoLock lock(m_lock);
    for (const Ref& r : refs) {
        // A second request for the same connection, or one for a connection
        // that is gone while a new one holds its id, is skipped.
        HandlerEntry* e = m_table.entry(r.id, r.generation);
        if (!e) continue;
        BasicNetworkHandler* h = e->handler;
        dropSocket(h);
        m_table.remove(r.id);
        h->onClose();
        delete h;
    }
}

void BasicNetworkCore::flushJobs() {
    while (!m_overflow.empty()) {
        if (!queueJob(m_overflow.front())) break;
        m_overflow.pop_front();
        m_overflowSize.fetch_sub(1, std::memory_order_release);
    }
}

void BasicNetworkCore::checkHandshakes() {
    if (m_handshakingCount.load(std::memory_order_acquire) == 0) return;
    PlatformAutoLock lock(m_lock);
    const uint32_t now = PlatformTickCount();
    size_t kept = 0;
    for (const Ref& r : m_handshaking) {
        HandlerEntry* e = m_table.entry(r.id, r.generation);
        TcpHandler* tcp = e ? asConnection(e->handler) : nullptr;
        if (!tcp || !tcp->isHandshakePending()) continue;
        if (tcp->handshakeExpired(now)) {
            tcp->failHandshake();
            requestRemove(r.id, r.generation);
            continue;
        }
        m_handshaking[kept++] = r;
    }
    m_handshaking.resize(kept);
    m_handshakingCount.store(kept, std::memory_order_release);
}

void BasicNetworkCore::resumeReading() {
    if (m_paused.empty()) return;
    const uint32_t now = PlatformTickCount();
    PlatformAutoLock lock(m_lock);
    size_t kept = 0;
    for (const Ref& r : m_paused) {
        HandlerEntry* e = m_table.entry(r.id, r.generation);
        if (!e) continue;
        if (e->handler->readingMayResume(now)) {
            setInterest(e->handler, kRead, true);
            continue;
        }
        m_paused[kept++] = r;
    }
    m_paused.resize(kept);
}

bool BasicNetworkCore::sendersBusy() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    // A burst of many frames is looked at only every kBurstLookUs, or at
    // once when the sender says it paused; a single frame at every pass,
    // since a reply may wait for it.
    const uint32_t pausedAt = m_pausedAtCount.load(std::memory_order_relaxed);
    if (m_holdingWrites && holdsBurst() && pausedAt == m_pauseSeen &&
        now - m_sendCountRead < std::chrono::microseconds(SendPathTuning::kBurstLookUs))
        return true;
    m_pauseSeen = pausedAt;
    m_sendCountRead = now;
    const uint32_t count = m_sendCount.load(std::memory_order_relaxed);
    if (count != m_sendCountSeen) {
        if (!m_holdingWrites) {
            m_holdStart = now;
            m_holdStartCount = m_sendCountSeen;
        }
        m_sendCountSeen = count;
        m_lastSendSeen = now;
        m_holdingWrites = true;
    }
    if (!m_holdingWrites) return false;
    // The sender said it paused after the last frame counted: nothing more
    // is coming now.
    if (pausedAt == count) return m_holdingWrites = false;
    const int gapUs = holdsBurst() ? SendPathTuning::kBurstEndUs : SendPathTuning::kBurstGapUs;
    m_holdingWrites = now - m_lastSendSeen < std::chrono::microseconds(gapUs) &&
                      now - m_holdStart < std::chrono::microseconds(SendPathTuning::kMaxWriteHoldUs);
    return m_holdingWrites;
}

void BasicNetworkCore::writeRequested() {
    if (!m_writeRequested.load(std::memory_order_acquire)) return;
    m_writable.clear();
    {
        PlatformAutoLock lock(m_lock);
        m_writeRequested.store(false, std::memory_order_relaxed);
        m_writeNow.swap(m_writeRequests);
        for (const Ref& r : m_writeNow) {
            HandlerEntry* e = m_table.entry(r.id, r.generation);
            if (!e) continue;
            m_writable.push_back(e->handler);
            if (TcpHandler* tcp = asConnection(e->handler)) tcp->takeFilling();
        }
        m_writeNow.clear();
    }
    // A socket that cannot take the bytes now waits for poll (waitWritable).
    // The bytes of the next connections come into the cache during this
    // one's write: they were written on the sending thread's core.
    constexpr size_t kAhead = 3;
    const size_t count = m_writable.size();
    const auto prefetch = [this](size_t i) {
        if (TcpHandler* tcp = asConnection(asHandler(m_writable[i]))) tcp->prefetchSending();
    };
    for (size_t i = 1; i < std::min(kAhead, count); ++i) prefetch(i);
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) prefetch(i + kAhead);
        asHandler(m_writable[i])->onWritable();
    }
    m_worked = !m_writable.empty();
    m_writable.clear();
}

void BasicNetworkCore::waitForSockets(bool holdingWrites) {
    const auto requestsWait = [this] {
        return m_writeRequested.load(std::memory_order_seq_cst) || m_removalsWaiting.load(std::memory_order_seq_cst) ||
               m_stopped.load(std::memory_order_seq_cst);
    };
    // Shortly after bytes moved, a reply or the next frame is likely within
    // microseconds, and waking from a sleep costs more than that: look again
    // without sleeping until kStayAwakeUs have passed since the last work.
    bool busy = holdingWrites || requestsWait();
    if (!busy && m_lastWork.time_since_epoch().count() != 0)
        busy = std::chrono::steady_clock::now() - m_lastWork <
               std::chrono::microseconds(SendPathTuning::kStayAwakeUs);
    // Only a wait that sleeps is announced, and the requests are looked at
    // again after the announcement: a request made after that look writes the
    // wake descriptor (see wake). A look without sleeping is not announced,
    // so senders neither write the descriptor for it nor find the line of
    // the flag taken from them at every pass.
    if (!busy) {
        m_waiting.store(true, std::memory_order_seq_cst);
        busy = requestsWait();
    }
    collectReady(busy ? 0 : kSelectTimeoutMs);
    if (m_waiting.load(std::memory_order_relaxed)) m_waiting.store(false, std::memory_order_seq_cst);
}

void BasicNetworkCore::collectReady(int timeoutMs) {
    // Only this thread deletes handlers and drops their sockets from the
    // poller, so a reported handler is alive.
    m_readable.clear();
    m_writable.clear();
    m_poller.wait(timeoutMs, m_readable, m_writable, kMaxReadyPerPass);
}

void BasicNetworkCore::readReady() {
    // Only this thread deletes handlers, so the collected ones stay valid here.
    m_gathering = true;
    for (void* h : m_readable) asHandler(h)->onReadable();
    m_gathering = false;
    JobList* list = m_gathered;
    m_gathered = nullptr;
    if (!list) return;
    // A single job needs no list around it.
    if (list->holdsOne()) {
        postJob(list->takeFirst());
        delete list;
        return;
    }
    postJob(list);
}

void BasicNetworkCore::selectLoop() {
    while (!m_stopped.load(std::memory_order_acquire)) {
        applyRemovals();
        flushJobs();
        checkHandshakes();
        resumeReading();
        // While frames are still being sent in a burst, writing would send
        // each connection's frames one by one: the writes wait for the burst
        // to end (or for kMaxWriteHoldUs), and reading goes on meanwhile.
        const bool holdWrites = sendersBusy();
        if (!holdWrites) writeRequested();
        waitForSockets(holdWrites);
        readReady();
        if (!holdWrites)
            for (void* h : m_writable) asHandler(h)->onWritable();
        if (m_worked || !m_readable.empty() || !m_writable.empty()) m_lastWork = std::chrono::steady_clock::now();
        m_worked = false;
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

int64_t BasicNetworkCore::getReceiveBacklog(NetID id) {
    PlatformAutoLock lock(m_lock);
    TcpHandler* tcp = asConnection(m_table.get(id));
    return tcp ? tcp->receiveBacklog() : -1;
}

bool BasicNetworkCore::isReadPaused(NetID id) {
    PlatformAutoLock lock(m_lock);
    BasicNetworkHandler* h = m_table.get(id);
    return h && h->m_pollEntry && !(m_poller.interest(h->m_pollEntry) & kRead);
}
