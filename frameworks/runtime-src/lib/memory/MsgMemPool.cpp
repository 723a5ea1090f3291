#include "lib/memory/MsgMemPool.h"

namespace msgmempool {

namespace {
const size_t kClassSizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 16384, 65536, 262144};
}  // namespace

MsgMemPool::MsgMemPool() : CLMemPool("MsgMem") {
    init(kClassSizes, static_cast<int>(sizeof(kClassSizes) / sizeof(kClassSizes[0])), 64);
}

MsgMemPool& MsgMemPool::instance() {
    static MsgMemPool pool;
    return pool;
}

}  // namespace msgmempool

void* MsgMemAlloc(size_t size) {
    msgmempool::MsgMemPool& pool = msgmempool::MsgMemPool::instance();
    void* block = pool.alloc(size);
    if (block) pool.m_outstanding.fetch_add(1, std::memory_order_acq_rel);
    return block;
}

void MsgMemFree(void* block) {
    if (!block) return;
    msgmempool::MsgMemPool& pool = msgmempool::MsgMemPool::instance();
    pool.free(block);
    pool.m_outstanding.fetch_sub(1, std::memory_order_acq_rel);
}
