#include "basicnetwork/Job.h"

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

void* allocFrom(LockedMemPool& pool) {
    void* block = pool.alloc();
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void JobAccept::invoke(INetworkCallback* callback) { callback->OnAccept(m_listenPort, m_netId, m_peerIp, m_peerPort); }
void* JobAccept::operator new(size_t) { return allocFrom(acceptPool()); }
void JobAccept::operator delete(void* block) { acceptPool().free(block); }

void JobConnect::invoke(INetworkCallback* callback) { callback->OnConnect(m_success, m_requestId, m_netId, 0, 0); }

JobDisconect::~JobDisconect() {
    if (m_core) m_core->releaseNetID(m_netId);
}
void JobDisconect::invoke(INetworkCallback* callback) { callback->OnDisconnect(m_netId); }
void* JobDisconect::operator new(size_t) { return allocFrom(disconnectPool()); }
void JobDisconect::operator delete(void* block) { disconnectPool().free(block); }

JobRecv::~JobRecv() { MsgMemFree(m_body); }
void JobRecv::invoke(INetworkCallback* callback) { callback->OnRecv(m_netId, 0, m_flag, m_body, m_length); }
void* JobRecv::operator new(size_t) { return allocFrom(recvPool()); }
void JobRecv::operator delete(void* block) { recvPool().free(block); }
