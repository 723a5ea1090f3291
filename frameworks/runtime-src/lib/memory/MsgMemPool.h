#pragma once
// The pool that holds received message bodies: the select thread allocates
// them, the main thread frees them when their job is done.
#include <atomic>
#include <cstddef>

#include "lib/memory/CLMemPool.h"

// A block of at least `size` bytes from the message pool, or null.
void* MsgMemAlloc(size_t size);
// Gives a block of MsgMemAlloc back; null is ignored.
void MsgMemFree(void* block);

namespace msgmempool {

class MsgMemPool : public CLMemPool {
public:
    // Classes of 16 to 262,144 bytes (there is no 8,192 and no 32,768 class),
    // 64 blocks to a chunk, module "MsgMem".
    MsgMemPool();

    // The one pool of the process, alive from first use to exit.
    static MsgMemPool& instance();

    // Blocks handed out by MsgMemAlloc and not yet given back.
    long outstanding() const { return m_outstanding.load(std::memory_order_acquire); }

private:
    friend void* ::MsgMemAlloc(size_t);
    friend void ::MsgMemFree(void*);
    std::atomic<long> m_outstanding{0};
};

}  // namespace msgmempool
