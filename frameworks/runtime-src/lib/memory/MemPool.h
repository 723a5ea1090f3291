#pragma once
// A pool of fixed-size blocks that grows by whole chunks and gives memory back
// only when it is destroyed. Not locked: its owner serialises the calls.
#include <cstddef>
#include <string>
#include <vector>

#include "lib/platform/PlatformSync.h"

class MemPool {
public:
    // Blocks are rounded up to 16 bytes so every block is 16-byte aligned.
    MemPool(const char* name, size_t blockSize, int blocksPerGrowth);
    ~MemPool();
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    // A block, or null when a new chunk could not be had.
    void* alloc();
    void free(void* block);
    // Frees every chunk; blocks still handed out become invalid.
    void destroy();

    size_t blockSize() const { return m_blockSize; }
    size_t chunkCount() const { return m_chunks.size(); }
    size_t freeCount() const { return m_free.size(); }

private:
    bool grow();

    std::vector<void*> m_free;
    std::vector<void*> m_chunks;
    size_t m_blockSize;
    int m_blocksPerGrowth;
    int m_recordIndex = -1;
    std::string m_name;
};

// A MemPool with its own lock, for objects made and freed on different threads.
class LockedMemPool {
public:
    LockedMemPool(const char* name, size_t blockSize, int blocksPerGrowth);
    void* alloc();
    void free(void* block);
    MemPool& pool() { return m_pool; }

private:
    MemPool m_pool;
    PlatformMutex m_lock;
};
