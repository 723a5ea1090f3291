#include "basicnetwork/TcpHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "basicnetwork/BasicNetworkCore.h"
#include "basicnetwork/Job.h"
#include "lib/common/LogLimiter.h"
#include "lib/memory/MsgMemPool.h"
#include "lib/platform/PlatformSocket.h"
#include "lib/platform/PlatformTime.h"

namespace {

constexpr size_t kInitialSendBuffer = 2048;

// The filling buffer was the sending buffer one swap ago: the select thread's
// core read it for the socket and still holds its lines, so every store of a
// frame would wait for that copy to be given up. Asking for ownership of the
// next lines ahead of time lets that happen while other frames are built.
#if defined(__x86_64__) || defined(__i386__)
bool cpuHasWritePrefetch() {
    unsigned a, b, c, d;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 8));
}

const bool kWritePrefetch = cpuHasWritePrefetch();

// A prefetch has no effect the compiler can see, so the plain builtin is
// dropped when it must be kept apart from CPUs without the instruction.
void prefetchForWrite(const char* from, const char* to) {
    if (!kWritePrefetch) return;
    for (const char* p = from; p < to; p += 64) asm volatile("prefetchw %0" : : "m"(*p));
}

void prefetchForRead(const char* from, const char* to) {
    for (const char* p = from; p < to; p += 64) asm volatile("prefetcht0 %0" : : "m"(*p));
}
#else
void prefetchForWrite(const char* from, const char* to) {
    for (const char* p = from; p < to; p += 64) __builtin_prefetch(p, 1, 3);
}

void prefetchForRead(const char* from, const char* to) {
    for (const char* p = from; p < to; p += 64) __builtin_prefetch(p, 0, 3);
}
#endif

// How much of a sending buffer is brought in ahead of its write.
constexpr size_t kReadAhead = 8192;

// How far beyond the last frame the lines are asked for.
constexpr size_t kWriteAhead = 256;

uint16_t getU16(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t getU32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
           (static_cast<uint32_t>(u[3]) << 24);
}

}  // namespace

TcpHandler::TcpHandler(int socket, int sizing, int requestId)
    : BasicNetworkHandler(KIND_CONNECTION), m_sizing(sizing) {
    m_socket = socket;
    if (m_socket >= 0) {
        SocketSetNonBlocking(m_socket, true);
        // Every write already carries all frames queued so far; holding small
        // segments back would only delay the game's request and reply pairs.
        SocketSetNoDelay(m_socket, true);
    }
    m_sending.resize(kInitialSendBuffer);
    m_filling.resize(kInitialSendBuffer);
    m_backlog = std::make_shared<ReceiveBacklogCount>();
    if (requestId > 0) {
        m_requestId = requestId;
        m_key.makeClientValue();
        m_handshakeDone.store(false, std::memory_order_release);
    }
}

TcpHandler::~TcpHandler() {
    if (m_socket >= 0) {
        SocketClose(m_socket);
        m_socket = -1;
    }
}

PlatformMutex& TcpHandler::bufferLock() { return m_core ? m_core->handlerLock() : m_sendLock; }

void TcpHandler::post(Job* job) {
    if (m_core)
        m_core->postJob(job);
    else
        delete job;
}

void TcpHandler::requestRemove() {
    if (m_removing) return;
    m_removing = true;
    if (m_core) m_core->requestRemove(m_netId, m_generation);
}

// ---- handshake ----

bool TcpHandler::beginHandshake(int timeoutMs) {
    if (m_requestId <= 0 || m_socket < 0) return false;
    m_handshakeDeadline = PlatformTickCount() + static_cast<uint32_t>(timeoutMs > 0 ? timeoutMs : 0);
    unsigned char value[4];
    for (int i = 0; i < 4; ++i) value[i] = static_cast<unsigned char>(m_key.clientValue >> (8 * i));
    return SocketSend(m_socket, value, sizeof(value), 0) == static_cast<std::ptrdiff_t>(sizeof(value));
}

bool TcpHandler::handshakeExpired(uint32_t now) const {
    return isHandshakePending() && static_cast<int32_t>(now - m_handshakeDeadline) >= 0;
}

void TcpHandler::failHandshake() {
    if (m_requestId <= 0 || m_connectPosted) return;
    m_connectPosted = true;
    post(new JobConnect(0, m_requestId, m_netId));
}

bool TcpHandler::advanceHandshake() {
    // The server nonce may arrive split over several reads; nothing is decided before all 4
    // bytes are here, and what follows them is frame data.
    if (m_recv.unread() < 4) return false;
    const uint32_t nonce = getU32(m_recv.readPointer());
    m_recv.offset += 4;
    const uint32_t addend = m_core ? m_core->keyAddend() : connectionKeyAddendSetting();
    {
        PlatformAutoLock lock(bufferLock());
        m_key.complete(nonce, addend);
    }
    const uint16_t check = m_key.replyChecksum();
    const unsigned char reply[2] = {static_cast<unsigned char>(check & 0xFF), static_cast<unsigned char>(check >> 8)};
    // Only 6 bytes have gone out on this socket, so the reply always fits;
    // one that does not is a broken connection, not a reason to wait.
    const std::ptrdiff_t n = m_socket >= 0 ? SocketSend(m_socket, reply, sizeof(reply), 0) : -1;
    if (n != static_cast<std::ptrdiff_t>(sizeof(reply))) {
        failHandshake();
        requestRemove();
        return false;
    }
    m_connectPosted = true;
    m_handshakeDone.store(true, std::memory_order_release);
    post(new JobConnect(1, m_requestId, m_netId));
    if (m_core) m_core->handshakeDone(m_netId);
    return true;
}

// ---- receiving ----

bool TcpHandler::ensureReadRoom() {
    if (m_recv.capacity - m_recv.length >= m_readSize) return true;
    m_recv.compact();
    if (m_recv.capacity - m_recv.length >= m_readSize) return true;
    const size_t needed = m_recv.length + m_readSize;
    size_t target = std::max(needed, std::min(m_recv.capacity * 2, kMaxReceiveBuffer));
    if (!m_recv.resize(target)) return false;
    m_recvCapacity.store(m_recv.capacity, std::memory_order_relaxed);
    return true;
}

void TcpHandler::readHeader() {
    if (sizeof(InnerServerMsgHead) + m_recv.offset > m_recv.length) {
        networkErrorLog().log("TcpHandler::readHeader (int)sizeof(InnerServerMsgHead) + buff_offset <= buff_length");
        return;
    }
    std::memcpy(&m_head, m_recv.readPointer(), sizeof(m_head));
    m_recv.offset += sizeof(m_head);
}

bool TcpHandler::cutFrames() {
    // First count the frames the buffer completes, so that all their bodies
    // go out in one block and one job.
    uint32_t count = 0;
    size_t bodyBytes = 0;
    {
        size_t at = m_recv.offset;
        int state = m_recvState;
        size_t length = static_cast<size_t>(m_bodyLength);
        for (;;) {
            if (state == 0) {
                if (m_recv.length - at < kMsgHeadSize) break;
                length = getU16(m_recv.data + at + 2);
                at += kMsgHeadSize;
                state = 1;
            }
            if (m_recv.length - at < length) break;
            at += length;
            bodyBytes += length;
            ++count;
            state = 0;
        }
    }
    // Moves to state 1 when a header is there (or was taken before).
    auto takeHeader = [this] {
        if (m_recvState == 1) return true;
        if (m_recv.unread() < kMsgHeadSize) return false;
        readHeader();
        // Mark and checksums are not examined: the length is all the
        // stream needs, and a bad one only garbles this connection.
        m_bodyLength = getU16(reinterpret_cast<const char*>(&m_head) + 2);
        m_recvState = 1;
        return true;
    };
    if (count == 0) {
        takeHeader();
        return true;
    }
    const size_t entries = JobRecv::kEntrySize * count;
    const int64_t cost = static_cast<int64_t>(bodyBytes + kMsgHeadSize * count);
    JobRecv* job = new JobRecv(count, m_netId, cost, m_backlog);
    char* block = job->allocateBlock(entries + bodyBytes);
    if (!block) {
        delete job;
        return false;
    }
    uint32_t n = 0;
    size_t bodyAt = entries;
    while (takeHeader()) {
        const size_t length = static_cast<size_t>(m_bodyLength);
        if (m_recv.unread() < length) break;
        const uint32_t entry[2] = {static_cast<uint32_t>(bodyAt), static_cast<uint32_t>(length)};
        std::memcpy(block + JobRecv::kEntrySize * n, entry, sizeof(entry));
        if (length) std::memcpy(block + bodyAt, m_recv.readPointer(), length);
        m_recv.offset += length;
        bodyAt += length;
        ++n;
        m_recvState = 0;
    }
    if (m_recv.unread() == 0) m_recv.length = m_recv.offset = 0;
    m_backlog->bytes.fetch_add(cost, std::memory_order_acq_rel);
    m_backlog->jobs.fetch_add(1, std::memory_order_acq_rel);
    post(job);
    return true;
}

bool TcpHandler::processReceived() {
    if (isHandshakePending()) {
        if (!advanceHandshake()) return !m_removing;
    }
    if (!cutFrames()) {
        requestRemove();
        return false;
    }
    return true;
}

int64_t TcpHandler::heldBytes() const {
    return receiveBacklog() + static_cast<int64_t>(sizeof(JobRecv)) * m_backlog->jobs.load(std::memory_order_acquire);
}

bool TcpHandler::readingMayResume(uint32_t) { return heldBytes() <= kBacklogResume; }

void TcpHandler::onReadable() {
    if (m_socket < 0 || m_removing) return;
    size_t budget = kReadPerPass;
    for (;;) {
        if (!ensureReadRoom()) {
            requestRemove();
            return;
        }
        const size_t asked = readRoom();
        const std::ptrdiff_t n = SocketRecv(m_socket, m_recv.data + m_recv.length, asked, 0);
        if (n > 0) {
            m_recv.length += static_cast<size_t>(n);
            // Frames are cut and handed over after every read: the buffer
            // stays within one frame and one read, and whatever arrived
            // before a close is delivered before the disconnect.
            if (!processReceived()) return;
            const size_t got = static_cast<size_t>(n);
            if (got == asked && m_readSize < kReadChunk) m_readSize *= 2;
            budget -= std::min(budget, got);
            // A short read emptied the socket; a spent budget leaves the
            // rest for the next pass, after the other connections.
            if (got < asked || budget == 0) break;
            continue;
        }
        const int error = n < 0 ? SocketLastError() : 0;
        if (n < 0 && SocketErrorIsWouldBlock(error)) break;
        const char* text = n == 0 ? "connection closed by peer" : socketErrorText(error);
        std::printf(isHandshakePending() ? "socket read error %s\n!" : "socket read error %s\n", text);
        std::fflush(stdout);
        requestRemove();
        return;
    }
    // Too much is waiting for the update thread: leave the rest in the
    // socket until it has caught up.
    if (m_core && heldBytes() > kBacklogLimit) m_core->pauseReading(this);
}

void TcpHandler::receiveBytes(const char* data, size_t length) {
    while (length > 0 && !m_removing) {
        if (!ensureReadRoom()) {
            requestRemove();
            return;
        }
        const size_t n = std::min(length, readRoom());
        std::memcpy(m_recv.data + m_recv.length, data, n);
        m_recv.length += n;
        data += n;
        length -= n;
        if (!processReceived()) return;
    }
}

// ---- sending ----

size_t TcpHandler::grownCapacity(size_t capacity, size_t needed) {
    const size_t grown = capacity + capacity / 2;
    return grown > needed ? grown : needed;
}

size_t TcpHandler::shrunkCapacity(size_t capacity, size_t justSent) {
    if (capacity > kShrinkThreshold && 0.3 * static_cast<double>(capacity) > static_cast<double>(justSent))
        return static_cast<size_t>(0.6 * static_cast<double>(capacity));
    return capacity;
}

bool TcpHandler::pushSend(uint16_t /*msgType*/, const char* body, int length, uint16_t bodyCheck) {
    if (length < 0 || length > kMaxMsgBody) return false;
    const size_t bodyLength = static_cast<size_t>(length);
    const size_t needed = m_filling.length + kMsgHeadSize + bodyLength;
    if (m_filling.capacity < needed && !m_filling.resize(grownCapacity(m_filling.capacity, needed))) return false;
    unsigned char* out = reinterpret_cast<unsigned char*>(m_filling.data + m_filling.length);
    buildMsgHeadChecked(out, bodyLength, bodyCheck, m_sendCounter++, m_key.keyBytes);
    if (bodyLength) std::memcpy(out + kMsgHeadSize, body, bodyLength);
    m_filling.length = needed;
    prefetchForWrite(m_filling.data + needed, m_filling.data + std::min(m_filling.capacity, needed + kWriteAhead));
    return true;
}

void TcpHandler::takeFilling() {
    if (m_socket < 0 || m_removing || isHandshakePending() || m_sending.length != 0 || m_filling.length == 0) return;
    m_sending.swap(m_filling);
    m_filling.length = 0;
    m_filling.offset = 0;
}

void TcpHandler::prefetchSending() const {
    const char* from = m_sending.data + m_sentBytes;
    prefetchForRead(from, from + std::min(m_sending.length - m_sentBytes, kReadAhead));
}

void TcpHandler::onWritable() {
    if (m_socket < 0 || m_removing || isHandshakePending()) return;
    for (;;) {
        if (m_sending.length == 0) {
            PlatformAutoLock lock(bufferLock());
            // Swapping in an empty buffer would hand the same buffer back
            // to the sender every time, and the other one, never sent
            // from, would keep whatever size a burst gave it.
            if (m_filling.length == 0) return;
            m_sending.swap(m_filling);
            m_filling.length = 0;
            m_filling.offset = 0;
        }
        while (m_sentBytes < m_sending.length) {
            const std::ptrdiff_t n = SocketSend(m_socket, m_sending.data + m_sentBytes, m_sending.length - m_sentBytes, 0);
            if (n > 0) {
                m_sentBytes += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && SocketErrorIsWouldBlock(SocketLastError())) {
                if (m_core) m_core->waitWritable(this);
                return;
            }
            requestRemove();
            return;
        }
        // The buffer is out: its bytes leave the pending count in one step,
        // and with nothing else pending the socket leaves the write set.
        const size_t justSent = m_sending.length;
        if (m_core) m_core->sent(m_netId, static_cast<int64_t>(justSent));
        m_sending.length = 0;
        m_sending.offset = 0;
        m_sentBytes = 0;
        const size_t target = shrunkCapacity(m_sending.capacity, justSent);
        if (target != m_sending.capacity) {
            PlatformAutoLock lock(bufferLock());
            m_sending.resize(target);
        }
    }
}

void TcpHandler::onClose() {
    if (m_socket >= 0) {
        // An asynchronous connect gets exactly one connect event, even when
        // its connection ends before the handshake does.
        if (isHandshakePending()) failHandshake();
        SocketShutdown(m_socket);
        SocketClose(m_socket);
        m_socket = -1;
        post(new JobDisconect(m_netId, m_core));
    }
    {
        PlatformAutoLock lock(bufferLock());
        m_sending.release();
        m_filling.release();
    }
    m_sentBytes = 0;
    m_recv.release();
    m_recvCapacity.store(0, std::memory_order_relaxed);
}

void TcpHandler::sendBufferCapacities(size_t& filling, size_t& sending) {
    PlatformAutoLock lock(bufferLock());
    filling = m_filling.capacity;
    sending = m_sending.capacity;
}

void TcpHandler::keyBytes(unsigned char out[4]) {
    PlatformAutoLock lock(bufferLock());
    std::memcpy(out, m_key.keyBytes, 4);
}
