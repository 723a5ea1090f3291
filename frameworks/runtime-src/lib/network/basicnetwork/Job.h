#pragma once
// Events carried from the network threads to the thread that runs
// BasicNetwork::update. Each job is made on a network thread and invoked and
// deleted on the update thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "basicnetwork/INetworkCallback.h"
#include "basicnetwork/NetDefs.h"

class BasicNetworkCore;

class Job {
public:
    virtual ~Job() = default;
    // Delivers all of the job's events.
    virtual void invoke(INetworkCallback* callback) = 0;
    // Delivers events until all are done (true) or `stop` is set after one
    // of them (false: the rest stay for the next call).
    virtual bool run(INetworkCallback* callback, const bool& stop) {
        (void)stop;
        invoke(callback);
        return true;
    }

private:
    friend class JobList;
    Job* m_nextInList = nullptr;
};

// The jobs one pass of the select thread made, in order, queued as one item:
// the queue's locks and counts, which the update thread's side also takes,
// are paid once a pass instead of once a connection read. Each job is
// deleted as soon as it has run, so a disconnect still gives its id back
// before the jobs behind it run.
class JobList final : public Job {
public:
    JobList() = default;
    ~JobList() override;  // deletes the jobs that have not run
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    void append(Job* job);
    bool empty() const { return !m_first; }
    bool holdsOne() const { return m_first && m_first == m_last; }
    // The first job, out of the list (null when empty).
    Job* takeFirst();
    void invoke(INetworkCallback* callback) override;
    bool run(INetworkCallback* callback, const bool& stop) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    Job* m_first = nullptr;
    Job* m_last = nullptr;
};

// A listening socket accepted a connection. The peer's address is the one
// accept returned: descriptors are reused at once, so asking the socket
// later could name another connection's peer.
class JobAccept final : public Job {
public:
    JobAccept(NetID netId, int socket, uint16_t listenPort, uint32_t peerIp, uint16_t peerPort,
              BasicNetworkCore* core)
        : m_netId(netId), m_socket(socket), m_listenPort(listenPort), m_peerIp(peerIp), m_peerPort(peerPort),
          m_core(core) {}
    void invoke(INetworkCallback* callback) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    NetID m_netId;
    int m_socket;
    uint16_t m_listenPort;
    uint32_t m_peerIp;  // host order
    uint16_t m_peerPort;
    BasicNetworkCore* m_core;
};

class JobConnect final : public Job {
public:
    JobConnect(uint8_t success, int requestId, NetID netId) : m_success(success), m_requestId(requestId), m_netId(netId) {}
    void invoke(INetworkCallback* callback) override;

    uint8_t m_success;
    int m_requestId;
    NetID m_netId;
};

// A connection or listening socket was closed. Its id goes back to the
// table's free stack only when this job is gone, so no event still queued
// for the old connection can be taken for a new one that reuses the id.
class JobDisconect final : public Job {
public:
    JobDisconect(NetID netId, BasicNetworkCore* core) : m_netId(netId), m_core(core) {}
    ~JobDisconect() override;
    void invoke(INetworkCallback* callback) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    NetID m_netId;
    BasicNetworkCore* m_core;
};

// What a connection received that the update thread has not yet consumed:
// the select thread adds, the jobs subtract when they go.
struct ReceiveBacklogCount {
    std::atomic<int64_t> bytes{0};  // frames as they came, headers included
    std::atomic<int64_t> jobs{0};
};
using ReceiveBacklog = std::shared_ptr<ReceiveBacklogCount>;

// The message bodies one read completed, in order, in one block: `count`
// entries {u32 offset, u32 length}, then the bodies. A block of up to
// kInlineBytes lives in the job itself, a larger one in the message pool.
// Each body reaches OnRecv on its own (a null body when its length is 0);
// the block is freed and the backlog lowered when the job is deleted.
class JobRecv final : public Job {
public:
    static constexpr size_t kEntrySize = 8;
    static constexpr size_t kInlineBytes = 256;

    // Takes a block from `allocateBlock` of this job (filled by the caller).
    JobRecv(uint32_t count, NetID netId, int64_t cost, ReceiveBacklog backlog)
        : m_count(count), m_netId(netId), m_flag(0), m_cost(cost), m_backlog(std::move(backlog)) {}
    ~JobRecv() override;
    // The job's block of `size` bytes; null when the pool has none.
    char* allocateBlock(size_t size);
    void invoke(INetworkCallback* callback) override;
    bool run(INetworkCallback* callback, const bool& stop) override;

    uint32_t count() const { return m_count; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    void deliverNext(INetworkCallback* callback);

    char* m_block = nullptr;
    uint32_t m_count;
    uint32_t m_next = 0;
    NetID m_netId;
    uint8_t m_flag;
    int64_t m_cost;
    ReceiveBacklog m_backlog;
    alignas(8) char m_inline[kInlineBytes];
};
