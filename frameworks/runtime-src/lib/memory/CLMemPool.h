#pragma once
// A size-class pool: each request is served by the first class that holds it,
// each class by its own MemPoolEx under its own lock, so blocks of different
// sizes are made in parallel. Requests above the largest class come from the
// general heap and are counted under the pool's module.
//
// Every block carries a pointer-sized prefix in front of the caller's bytes:
// the class index, or for a heap block {class index = class count, total size}.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/memory/MemPoolEx.h"
#include "lib/platform/PlatformSync.h"

class CLMemPool {
public:
    explicit CLMemPool(const char* moduleName);
    virtual ~CLMemPool();
    CLMemPool(const CLMemPool&) = delete;
    CLMemPool& operator=(const CLMemPool&) = delete;

    // Class sizes ascending, fewer than 256 of them, none 0.
    bool init(const size_t* lengths, int count, int blocksPerChunk);

    // At least `size` bytes, or null. Pool blocks are 16-byte aligned, heap
    // blocks 8-byte aligned.
    void* alloc(size_t size);
    void free(void* block);
    // Keeps the block when it already holds `size` bytes; else moves it.
    void* reallocate(void* block, size_t size);

    // Bytes the caller may use in a block handed out by this pool.
    size_t usableSize(const void* block) const;
    // Class index of a block; classCount() for a heap block.
    int classOf(const void* block) const;
    int classCount() const { return m_count; }
    size_t classSize(int index) const { return index >= 0 && index < m_count ? m_lengths[index] : 0; }
    static constexpr size_t kPrefixBytes = sizeof(void*);

private:
    struct Prefix {
        uint32_t classIndex;
        uint32_t totalSize;  // heap blocks only: caller's bytes + prefix
    };
    static_assert(sizeof(Prefix) == kPrefixBytes, "the block prefix is pointer-sized");

    std::unique_ptr<size_t[]> m_lengths;
    std::unique_ptr<MemPoolEx[]> m_pools;
    std::unique_ptr<PlatformMutex[]> m_locks;
    int m_count = 0;
    int m_recordIndex = -1;
    PlatformMutex m_recordLock;
    std::string m_moduleName;
};
