#include "lib/memory/MemPool.h"

#include <cstdlib>

#include "base/ccLog.h"
#include "lib/memory/MemMonitor.h"

namespace {
size_t roundUp16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
}  // namespace

MemPool::MemPool(const char* name, size_t blockSize, int blocksPerGrowth)
    : m_blockSize(roundUp16(blockSize ? blockSize : 1)),
      m_blocksPerGrowth(blocksPerGrowth > 0 ? blocksPerGrowth : 1),
      m_name(name ? name : "") {
    m_free.reserve(4);
    m_chunks.reserve(4);
}

MemPool::~MemPool() { destroy(); }

bool MemPool::grow() {
    const size_t bytes = m_blockSize * static_cast<size_t>(m_blocksPerGrowth);
    // malloc gives 16-byte alignment on this platform; blocks keep it.
    char* chunk = static_cast<char*>(std::malloc(bytes));
    if (!chunk) return false;
    if (m_recordIndex == -1) m_recordIndex = MemMonitor::registerModule(m_name.c_str());
    MemMonitor::addReserved(m_recordIndex, bytes, m_blocksPerGrowth);
    m_chunks.push_back(chunk);
    for (int i = m_blocksPerGrowth - 1; i >= 0; --i) m_free.push_back(chunk + static_cast<size_t>(i) * m_blockSize);
    return true;
}

void* MemPool::alloc() {
    if (m_free.empty() && !grow()) return nullptr;
    void* block = m_free.back();
    m_free.pop_back();
    MemMonitor::addUsed(m_recordIndex, m_blockSize, 1);
    return block;
}

void MemPool::free(void* block) {
    if (!block) return;
    if (m_recordIndex == -1) cocos2d::log("MemPool::free m_record_index != -1");
    m_free.push_back(block);
    MemMonitor::subUsed(m_recordIndex, m_blockSize, 1);
}

void MemPool::destroy() {
    if (!m_chunks.empty()) {
        MemMonitor::subReserved(m_recordIndex, m_blockSize * m_blocksPerGrowth * m_chunks.size(),
                                static_cast<int>(m_blocksPerGrowth * m_chunks.size()));
        const size_t inUse = m_chunks.size() * static_cast<size_t>(m_blocksPerGrowth) - m_free.size();
        MemMonitor::subUsed(m_recordIndex, m_blockSize * inUse, static_cast<int>(inUse));
    }
    for (void* chunk : m_chunks) std::free(chunk);
    m_chunks.clear();
    m_free.clear();
}

LockedMemPool::LockedMemPool(const char* name, size_t blockSize, int blocksPerGrowth)
    : m_pool(name, blockSize, blocksPerGrowth) {}

void* LockedMemPool::alloc() {
    PlatformAutoLock lock(m_lock);
    return m_pool.alloc();
}

void LockedMemPool::free(void* block) {
    PlatformAutoLock lock(m_lock);
    m_pool.free(block);
}
