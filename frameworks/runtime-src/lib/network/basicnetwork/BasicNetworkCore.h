#pragma once
// The handler table, the select thread that serves every socket in it, and
// the jobs that thread hands to the update thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "basicnetwork/HandlerTable.h"
#include "basicnetwork/NetDefs.h"
#include "lib/platform/PlatformPoller.h"
#include "lib/platform/PlatformSocket.h"
#include "lib/platform/PlatformSync.h"
#include "lib/platform/PlatformThread.h"
#include "lib/platform/ThreadQueue.h"

class BasicNetworkHandler;
class Job;
class JobList;

// The select thread's tuned timings, all in one place. Each was turned off
// alone in bench_net's paired runs (2027-01-03, 7 to 15 pairs a run; a
// ratio is the rate with it off over the rate with it on) and stays because
// the loss beat the noise: every paired ratio fell below 1, with it off or
// against the core as it was before these runs. What did not (a pause loop
// between looks at the send count, a spin lock in place of the core's
// critical section) was taken out.
struct SendPathTuning {
    // How long the select thread looks for more work without sleeping after
    // it last read or wrote something. Buys the round trip of one
    // connection: off, 0.61 (pairs 0.55-0.68) of the rate. It costs the game
    // client's traffic (3 connections, 2 messages a frame at 60 frames a
    // second) about 3 ms of processor time a second, a quarter of its total.
    static constexpr int kStayAwakeUs = 50;
    // Sends less than kBurstGapUs apart make a burst, whose frames are
    // written together once it ends, or after kMaxWriteHoldUs at most. Once
    // a burst holds more than one frame, it ends only after a gap of
    // kBurstEndUs: a sender that frames for many connections pauses now and
    // then (a cache miss, an interrupt), and writing at such a pause would
    // send each connection's frames in pieces. Buys the frames of 100
    // connections with 32 in flight: off, 0.94 (0.84-0.99) and 0.88
    // (0.64-0.99) of the rate, and the core without it framed 0.79
    // (0.64-0.95) of what it did before these runs.
    static constexpr int kBurstGapUs = 3;
    static constexpr int kBurstEndUs = 10;
    static constexpr int kMaxWriteHoldUs = 500;
    // While a burst is held, the sender's frame count is read only this
    // often: each read costs the sender a miss at its next frame. Off, the
    // same frames ran at 0.87 (0.80-0.93) of the rate, and the core without
    // it framed 0.87 (0.79-0.95) of what it did before these runs.
    static constexpr int kBurstLookUs = 4;
};

class BasicNetworkCore {
public:
    // Unsent bytes one connection may hold before send refuses more, unless
    // settings.json sets "net_send_buffer_limit".
    static constexpr int64_t kDefaultSendBufferLimit = 64ll * 1024 * 1024;
    // Ready handlers taken per pass and direction.
    static constexpr size_t kMaxReadyPerPass = 16384;
    // How long one wait for the sockets lasts.
    static constexpr int kSelectTimeoutMs = 10;
    // Sockets the core serves at most; a socket beyond them is refused.
    static constexpr size_t kMaxSockets = PlatformPoller::kMaxSockets;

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
    // The select thread closes the connection that holds the id now at its
    // next pass. A request for an id not in use does nothing, and a request
    // never reaches a later connection that reuses the id.
    void requestRemove(NetID id);
    // The same for the handler's own connection (select thread).
    void requestRemove(NetID id, uint32_t generation);
    // Dotted peer address in a buffer of the calling thread, or null.
    const char* getPeerName(NetID id);
    // The connection wrote `bytes` of its pending count.
    bool sent(NetID id, int64_t bytes);
    // Select thread only: queues a job, in order, behind any that wait. While
    // the select loop reads its ready sockets, the jobs of the pass are
    // gathered and queued together when the reads are done.
    void postJob(Job* job);
    // The disconnect event of `id` is gone: its slot may be reused.
    void releaseNetID(NetID id);
    // A handshake finished: frames queued meanwhile may go out.
    void handshakeDone(NetID id);
    // Select thread: the handler's socket would block a write; poll for it
    // until its pending count reaches 0 (see sent).
    void waitWritable(BasicNetworkHandler* handler);
    // Select thread: stops reading the handler's socket until the handler's
    // readingMayResume answers true at a later pass.
    void pauseReading(BasicNetworkHandler* handler);

    bool start();
    void stop();
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }
    // Cuts the select thread's wait short, when it waits.
    void wake();
    // The sending thread has no more frames for now (BasicNetwork::update
    // says so as it starts): a burst held back for more frames may be
    // written at once instead of after its gap.
    void sendingPaused();

    // The core lock, which also guards the handlers' send buffers. Recursive:
    // a handler closed under it frees its buffers under it.
    PlatformMutex& handlerLock() { return m_lock; }

    uint32_t keyAddend() const { return m_keyAddend; }
    int64_t sendBufferLimit() const { return m_sendLimit; }

    // One pass of the select loop, for the loop itself and for tests that
    // drive the core without its thread.
    void applyRemovals();
    void flushJobs();
    // Waits up to timeoutMs for the sockets and collects the ready handlers,
    // then reads every readable one, in slot order.
    void collectReady(int timeoutMs);
    void readReady();

    // Observers, safe from any thread.
    size_t overflowSize() const { return m_overflowSize.load(std::memory_order_acquire); }
    int handlerCount();
    uint16_t getListenPort(NetID id);
    bool getSendBufferCapacities(NetID id, size_t& filling, size_t& sending);
    bool getReceiveCapacity(NetID id, size_t& capacity);
    bool getKeyBytes(NetID id, unsigned char out[4]);
    int64_t getPending(NetID id);
    // Bytes received on the connection and not yet consumed by the update
    // thread; -1 for an id not in use.
    int64_t getReceiveBacklog(NetID id);
    // True while the core does not read the id's socket.
    bool isReadPaused(NetID id);

private:
    struct Ref {
        NetID id;
        uint32_t generation;
    };

    static unsigned int threadMain(void* self);
    void selectLoop();
    void checkHandshakes();
    void resumeReading();
    void writeRequested();
    void waitForSockets(bool holdingWrites);
    bool sendersBusy();
    // More than one frame came since the hold began.
    bool holdsBurst() const { return m_sendCountSeen - m_holdStartCount > 1; }
    void dropSocket(BasicNetworkHandler* handler);
    void setInterest(BasicNetworkHandler* handler, unsigned events, bool on);
    void logWatchFailure(const BasicNetworkHandler* handler);
    bool queueJob(Job* job);

    // Read by the sending thread for every frame and never written after
    // construction: kept off the lines the select thread writes.
    const uint32_t m_keyAddend;
    const int64_t m_sendLimit;
    HandlerTable m_table;
    alignas(64) PlatformMutex m_lock;  // the table, the interests, the write requests and every pending count
    // The select thread reads the flag below at every pass, and the sender
    // takes the lock above for every frame: on one line, every frame would
    // miss.
    alignas(64) std::vector<Ref> m_removals;
    std::atomic<bool> m_removalsWaiting{false};
    PlatformMutex m_removalLock;
    PlatformThread m_thread;
    std::atomic<bool> m_stopped{true};
    std::deque<Job*> m_overflow;  // select thread only
    bool m_gathering = false;     // select thread only: reads are running
    JobList* m_gathered = nullptr;  // select thread only: the jobs of those reads
    std::atomic<size_t> m_overflowSize{0};
    ThreadQueue<Job*>* m_jobs;
    // Every socket of the table, with the interests it is watched for.
    PlatformPoller m_poller;
    std::vector<void*> m_readable;  // select thread only: handlers a wait found ready
    std::vector<void*> m_writable;
    std::vector<Ref> m_writeNow;       // select thread only
    std::vector<Ref> m_paused;         // select thread only: sockets not read for now
    std::vector<Ref> m_handshaking;    // connections whose handshake may time out
    std::atomic<size_t> m_handshakingCount{0};
    std::chrono::steady_clock::time_point m_lastWork{};  // select thread only
    bool m_worked = false;
    uint32_t m_sendCountSeen = 0;          // the rest: select thread only
    std::chrono::steady_clock::time_point m_lastSendSeen{};
    std::chrono::steady_clock::time_point m_holdStart{};
    uint32_t m_holdStartCount = 0;
    bool m_holdingWrites = false;
    std::chrono::steady_clock::time_point m_sendCountRead{};
    uint32_t m_pauseSeen = ~0u;  // m_pausedAtCount as last looked at
    // What a sending thread writes, on lines of its own: a line the select
    // thread also writes would move between the two cores at every pass.
    // The first frame of a connection writes the requests; every frame
    // counts, and the select thread reads the count only every
    // kBurstLookUs while a burst lasts, since each read costs the sender a
    // miss at its next frame.
    alignas(64) std::vector<Ref> m_writeRequests;  // connections whose first frame waits: written at once
    std::atomic<bool> m_writeRequested{false};
    alignas(64) std::atomic<uint32_t> m_sendCount{0};  // frames sent so far
    uint32_t m_pauseSaid = ~0u;  // the sending thread's own copy of the count below
    // The count when the sender last paused: written once an update, so the
    // select thread may watch it closely while it holds a burst.
    alignas(64) std::atomic<uint32_t> m_pausedAtCount{~0u};
    // The select thread is in (or about to enter) a wait that sleeps; written
    // by it, so apart from the above (the class alignment pads the line).
    alignas(64) std::atomic<bool> m_waiting{false};
};
