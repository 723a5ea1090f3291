#pragma once
// The handler table, the select thread that serves every socket in it, and
// the jobs that thread hands to the update thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "basicnetwork/HandlerTable.h"
#include "basicnetwork/NetDefs.h"
#include "lib/platform/PlatformSocket.h"
#include "lib/platform/PlatformSync.h"
#include "lib/platform/PlatformThread.h"
#include "lib/platform/ThreadQueue.h"

class BasicNetworkHandler;
class Job;

class BasicNetworkCore {
public:
    // Unsent bytes one connection may hold before send refuses more, unless
    // settings.json sets "net_send_buffer_limit".
    static constexpr int64_t kDefaultSendBufferLimit = 64ll * 1024 * 1024;
    // Ready handlers taken per pass and direction.
    static constexpr size_t kMaxReadyPerPass = 16384;
    // How long one wait for the sockets lasts.
    static constexpr int kSelectTimeoutMs = 10;

    BasicNetworkCore(ThreadQueue<Job*>* jobQueue, uint32_t keyAddend, int64_t sendBufferLimit);
    // Stops the select thread, then closes and deletes every handler left
    // (their disconnect events are dropped) and the jobs not yet queued.
    ~BasicNetworkCore();
    BasicNetworkCore(const BasicNetworkCore&) = delete;
    BasicNetworkCore& operator=(const BasicNetworkCore&) = delete;

    // Puts the handler in the table and its socket in the read set. Returns
    // its NetID, or -1 when the read set is full: a socket nobody would read
    // is refused, and the caller deletes the handler.
    NetID addHandler(BasicNetworkHandler* handler);
    // Frames a body for a connection; false for an unknown or listening id,
    // a length outside 0-65,535, or a connection over its send limit.
    bool send(NetID id, uint16_t msgType, const char* body, int length);
    // The select thread closes the handler at its next pass.
    void requestRemove(NetID id);
    // Dotted peer address in a buffer of the calling thread, or null.
    const char* getPeerName(NetID id);
    // The connection wrote `bytes` of its pending count.
    bool sent(NetID id, int64_t bytes);
    // Select thread only: queues a job, in order, behind any that wait.
    void postJob(Job* job);
    // The disconnect event of `id` is gone: its slot may be reused.
    void releaseNetID(NetID id);
    // A handshake finished: frames queued meanwhile may go out.
    void handshakeDone(NetID id);

    bool start();
    void stop();
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }
    // Cuts the select thread's wait short.
    void wake();

    uint32_t keyAddend() const { return m_keyAddend; }
    int64_t sendBufferLimit() const { return m_sendLimit; }

    // One pass of the select loop, for the loop itself and for tests that
    // drive the core without its thread.
    void applyRemovals();
    void flushJobs();

    // Observers, safe from any thread.
    size_t overflowSize() const { return m_overflowSize.load(std::memory_order_acquire); }
    int handlerCount();
    uint16_t getListenPort(NetID id);
    bool getSendBufferCapacities(NetID id, size_t& filling, size_t& sending);
    bool getReceiveCapacity(NetID id, size_t& capacity);
    bool getKeyBytes(NetID id, unsigned char out[4]);
    int64_t getPending(NetID id);

private:
    static unsigned int threadMain(void* self);
    void selectLoop();
    void checkHandshakes();
    void selectReady();
    void dropSocket(int socket);

    HandlerTable m_table;
    PlatformMutex m_lock;  // the table, both master sets and every pending count
    std::vector<NetID> m_removals;
    PlatformMutex m_removalLock;
    PlatformThread m_thread;
    std::atomic<bool> m_stopped{true};
    std::deque<Job*> m_overflow;  // select thread only
    std::atomic<size_t> m_overflowSize{0};
    ThreadQueue<Job*>* m_jobs;
    PlatformSocketSet m_readSet;
    PlatformSocketSet m_writeSet;
    int m_maxSocket = -1;
    PlatformSocketSet m_readWork;
    PlatformSocketSet m_writeWork;
    std::vector<uint8_t> m_readyFlags;  // by descriptor, select thread only
    std::vector<BasicNetworkHandler*> m_readable;
    std::vector<BasicNetworkHandler*> m_writable;
    std::vector<NetID> m_handshaking;  // connections whose handshake may time out
    int m_wakeFd = -1;
    uint32_t m_keyAddend;
    int64_t m_sendLimit;
};
