#pragma once
// One connected TCP socket: frames outgoing bodies behind a 16-byte header,
// cuts the incoming stream into bodies, and for asynchronous connects runs
// the key handshake before the connection is reported as connected.
//
// Framing runs on the sending thread under the core's lock; everything else
// runs on the select thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "basicnetwork/BasicNetworkHandler.h"
#include "basicnetwork/ByteBuffer.h"
#include "basicnetwork/InnerServerMsgHead.h"
#include "basicnetwork/Job.h"
#include "basicnetwork/SessionKey.h"
#include "lib/platform/PlatformSync.h"

class TcpHandler : public BasicNetworkHandler {
public:
    // Bytes asked of the socket per read at most; a connection starts with
    // reads of kFirstRead and doubles them while reads come back full.
    static constexpr size_t kReadChunk = 65536;
    static constexpr size_t kFirstRead = 2048;
    // The receive buffer never needs more: one incomplete frame plus one read.
    static constexpr size_t kMaxReceiveBuffer = kMsgHeadSize + kMaxMsgBody + kReadChunk;
    // Bytes read from one connection per pass of the select thread at most,
    // so that one busy peer cannot hold the others (and the sends) back.
    static constexpr size_t kReadPerPass = 4 * kReadChunk;
    // Memory held by received data the update thread has not consumed yet
    // (the bytes and their jobs), above which the connection is not read (TCP
    // then slows the peer), and the level below which reading goes on. A
    // connection thus holds at most about kBacklogLimit + kReadPerPass +
    // kMaxReceiveBuffer bytes for received data.
    static constexpr int64_t kBacklogLimit = 1 << 20;
    static constexpr int64_t kBacklogResume = kBacklogLimit / 2;
    // Sending buffers above this size shrink when they carry little.
    static constexpr size_t kShrinkThreshold = 0x200000;

    // A request id above 0 marks an asynchronous connect: the handshake is
    // pending from construction, before any other thread can see the handler.
    TcpHandler(int socket, int sizing, int requestId = 0);
    // Closes the socket without posting anything.
    ~TcpHandler() override;

    void onReadable() override;
    void onWritable() override;
    void onClose() override;
    bool readingMayResume(uint32_t now) override;

    // Frames one body, whose crc16 is bodyCheck, into the filling buffer.
    // False when the buffer could not grow. Called by the core under its
    // lock, which is the buffer lock of its handlers.
    bool pushSend(uint16_t msgType, const char* body, int length, uint16_t bodyCheck);
    // Under the buffer lock, for the core's write pass: what onWritable would
    // swap in first, swapped now, so that one lock serves many connections.
    void takeFilling();
    // Brings the bytes the next write takes into this core's cache (they
    // were written on the sending thread's), while another connection's
    // write runs. Select thread.
    void prefetchSending() const;
    // Sends the client value on the socket, before the handler joins the
    // core; the handshake must then finish within timeoutMs. False when the
    // value could not be sent whole.
    bool beginHandshake(int timeoutMs);
    // Copies the next 16 bytes of the receive buffer into the current header.
    void readHeader();

    bool isHandshakePending() const { return !m_handshakeDone.load(std::memory_order_acquire); }
    int requestId() const { return m_requestId; }
    // True once the deadline of a pending handshake has passed.
    bool handshakeExpired(uint32_t now) const;
    // Posts the failed connect event, once, for a handshake that cannot finish.
    void failHandshake();

    // Runs bytes through the receive path as if one read had returned them
    // (in chunks of at most kReadChunk); for tests and fuzzing.
    void receiveBytes(const char* data, size_t length);
    // Bytes posted as bodies (each counted with its header) and not yet
    // consumed by the update thread.
    int64_t receiveBacklog() const { return m_backlog->bytes.load(std::memory_order_acquire); }
    // The memory that backlog takes: its bytes and the jobs that carry them.
    int64_t heldBytes() const;

    // Receive buffer capacity, readable from any thread.
    size_t receiveCapacity() const { return m_recvCapacity.load(std::memory_order_relaxed); }
    // Capacities of the two send buffers, under the buffer lock.
    void sendBufferCapacities(size_t& filling, size_t& sending);
    // The key bytes in use (all zero before a handshake), under the buffer lock.
    void keyBytes(unsigned char out[4]);

    // The sizing value the library hands every connection; kept, not used.
    int sizing() const { return m_sizing; }

    // Growth and shrink rules of the send buffers.
    static size_t grownCapacity(size_t capacity, size_t needed);
    static size_t shrunkCapacity(size_t capacity, size_t justSent);

private:
    void post(Job* job);
    // After each chunk: finish the handshake if it waits, then cut frames.
    // False when the connection has to go.
    bool processReceived();
    bool advanceHandshake();
    bool cutFrames();
    bool ensureReadRoom();
    size_t readRoom() const { return std::min(m_recv.capacity - m_recv.length, kReadChunk); }
    void requestRemove();

    // What the sending thread reads and writes for every frame, on one line:
    // the select thread writes it only to swap the buffers (and the key once).
    alignas(64) ByteBuffer m_filling;
    SessionKey m_key;
    uint16_t m_sendCounter = 0;
    std::atomic<bool> m_handshakeDone{true};
    alignas(64) ByteBuffer m_sending;
    // Guards the send buffers and the key: the core's lock once the handler
    // is in a core (send frames under it anyway), else a lock of its own.
    PlatformMutex& bufferLock();
    PlatformMutex m_sendLock;
    size_t m_sentBytes = 0;
    int m_sizing;

    int m_recvState = 0;  // 0: waiting for a header, 1: waiting for a body
    ByteBuffer m_recv;
    InnerServerMsgHead m_head{};
    int m_bodyLength = 0;
    size_t m_readSize = kFirstRead;
    std::atomic<size_t> m_recvCapacity{0};
    ReceiveBacklog m_backlog;

    int m_requestId = 0;
    bool m_connectPosted = false;
    bool m_removing = false;
    uint32_t m_handshakeDeadline = 0;
};
