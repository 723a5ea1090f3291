/*
 * Turns queued network events into callback calls. A job's invoke delivers everything it holds,
 * while run can break off once the callback has set the stop flag, with m_next or the head of the
 * list marking where to go on. Deleting a job matters as much as running it: that is when ids,
 * message memory and backlog counts are given back, and a list deletes the jobs it still holds.
 */
#include "basicnetwork/Job.h"

#include <cstring>
#include <new>

#include "basicnetwork/BasicNetworkCore.h"
#include "lib/memory/MemPool.h"
#include "lib/memory/MsgMemPool.h"

namespace {

// One pool per kind, each with its own lock: jobs are made on the network
// threads and deleted on the update thread.
LockedMemPool& acceptPool() {
    static LockedMemPool pool("JobAccept", sizeof(JobAccept), 64);
    return pool;
}
LockedMemPool& disconnectPool() {
    static LockedMemPool pool("JobDisconect", sizeof(JobDisconect), 64);
    return pool;
}
LockedMemPool& recvPool() {
    static LockedMemPool pool("JobRecv", sizeof(JobRecv), 1024);
    return pool;
}

LockedMemPool& listPool() {
    static LockedMemPool pool("JobList", sizeof(JobList), 64);
    return pool;
}

// An operator new that may throw must not return null, so a pool without a block is reported as an
// exception.
void* allocFrom(LockedMemPool& pool) {
    void* block = pool.alloc();
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void JobAccept::invoke(INetworkCallback* callback) { callback->OnAccept(m_listenPort, m_netId, m_peerIp, m_peerPort); }
// The requested size is ignored because the pool's blocks fit exactly this class; a larger derived
// class would need its own operator.
void* JobAccept::operator new(size_t) { return allocFrom(acceptPool()); }
void JobAccept::operator delete(void* block) { acceptPool().free(block); }

void JobConnect::invoke(INetworkCallback* callback) { callback->OnConnect(m_success, m_requestId, m_netId, 0, 0); }

JobDisconect::~JobDisconect() {
    // The id is given back on deletion, not on delivery, so a job dropped without being run still
    // frees its slot.
    if (m_core) m_core->releaseNetID(m_netId);
}
void JobDisconect::invoke(INetworkCallback* callback) { callback->OnDisconnect(m_netId); }
void* JobDisconect::operator new(size_t) { return allocFrom(disconnectPool()); }
void JobDisconect::operator delete(void* block) { disconnectPool().free(block); }

char* JobRecv::allocateBlock(size_t size) {
    // A small block lies inside the job and dies with it; the destructor compares the pointer with
    // m_inline to tell the two cases apart.
    m_block = size <= kInlineBytes ? m_inline : static_cast<char*>(MsgMemAlloc(size));
    return m_block;
}

JobRecv::~JobRecv() {
    if (m_block != m_inline) MsgMemFree(m_block);
    // The whole cost stays counted until the job is deleted, even after some of its messages were
    // delivered.
    if (m_backlog) {
        m_backlog->bytes.fetch_sub(m_cost, std::memory_order_acq_rel);
        m_backlog->jobs.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void JobRecv::deliverNext(INetworkCallback* callback) {
    // The block starts with a table of offset and length pairs: an entry of 40 and 12 delivers the
    // 12 bytes at m_block + 40.
    uint32_t entry[2];
    std::memcpy(entry, m_block + kEntrySize * m_next++, sizeof(entry));
    callback->OnRecv(m_netId, 0, m_flag, entry[1] ? m_block + entry[0] : nullptr, static_cast<int>(entry[1]));
}

void JobRecv::invoke(INetworkCallback* callback) {
    while (m_next < m_count) deliverNext(callback);
}

bool JobRecv::run(INetworkCallback* callback, const bool& stop) {
    while (m_next < m_count) {
        deliverNext(callback);
        // The callback may change the flag during delivery. If it does so in the second of three
        // messages, m_next is 2 and the result false; the next call delivers the third.
        if (stop) break;
    }
    return m_next == m_count;
}
void* JobRecv::operator new(size_t) { return allocFrom(recvPool()); }
void JobRecv::operator delete(void* block) { recvPool().free(block); }

JobList::~JobList() {
    while (Job* job = takeFirst()) delete job;
}

void JobList::append(Job* job) {
    job->m_nextInList = nullptr;
    if (m_last)
        m_last->m_nextInList = job;
    else
        m_first = job;
    m_last = job;
}

Job* JobList::takeFirst() {
    Job* job = m_first;
    if (!job) return nullptr;
    m_first = job->m_nextInList;
    // Without this, the next append would write through a pointer to a job already taken out.
    if (!m_first) m_last = nullptr;
    job->m_nextInList = nullptr;
    return job;
}

void JobList::invoke(INetworkCallback* callback) {
    const bool never = false;
    run(callback, never);
}

bool JobList::run(INetworkCallback* callback, const bool& stop) {
    // As the update loop does with the queue: a job cut short stays first
    // and goes on at the next call; a stop between two jobs leaves the rest.
    while (m_first) {
        if (!m_first->run(callback, stop)) return false;
        delete takeFirst();
        if (stop) break;
    }
    // A stop raised during the last job still gives true, as nothing is left to run.
    return empty();
}
void* JobList::operator new(size_t) { return allocFrom(listPool()); }
void JobList::operator delete(void* block) { listPool().free(block); }
