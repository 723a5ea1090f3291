#include "lib/memory/CLMemPool.h"

#include <cstdlib>
#include <cstring>

#include "base/ccLog.h"
#include "lib/memory/MemMonitor.h"

CLMemPool::CLMemPool(const char* moduleName) : m_moduleName(moduleName ? moduleName : "") {}

CLMemPool::~CLMemPool() {
    // The sub-pools free their chunks; heap blocks still out are the holders' to free.
}

bool CLMemPool::init(const size_t* lengths, int count, int blocksPerChunk) {
    if (!lengths || count <= 0 || count >= 256) {
        cocos2d::log("CLMemPool::init n < 256");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (lengths[i] == 0 || lengths[i] > UINT32_MAX - kPrefixBytes) {
            cocos2d::log("CLMemPool::init m_length_list[i] != 0");
            return false;
        }
    }
    m_lengths.reset(new size_t[count]);
    m_pools.reset(new MemPoolEx[count]);
    m_locks.reset(new PlatformMutex[count]);
    for (int i = 0; i < count; ++i) {
        m_lengths[i] = lengths[i];
        m_pools[i].init(m_moduleName.c_str(), lengths[i] + kPrefixBytes, blocksPerChunk);
    }
    m_count = count;
    return true;
}

void* CLMemPool::alloc(size_t size) {
    for (int i = 0; i < m_count; ++i) {
        if (m_lengths[i] < size) continue;
        void* raw;
        {
            PlatformAutoLock lock(m_locks[i]);
            raw = m_pools[i].alloc();
        }
        if (!raw) return nullptr;
        Prefix* prefix = static_cast<Prefix*>(raw);
        prefix->classIndex = static_cast<uint32_t>(i);
        prefix->totalSize = 0;
        return prefix + 1;
    }
    if (size > UINT32_MAX - kPrefixBytes) return nullptr;
    const size_t total = size + kPrefixBytes;
    Prefix* prefix = static_cast<Prefix*>(std::malloc(total));
    if (!prefix) return nullptr;
    prefix->classIndex = static_cast<uint32_t>(m_count);
    prefix->totalSize = static_cast<uint32_t>(total);
    {
        PlatformAutoLock lock(m_recordLock);
        if (m_recordIndex == -1) m_recordIndex = MemMonitor::registerModule(m_moduleName.c_str());
    }
    MemMonitor::addUsed(m_recordIndex, total, 1);
    MemMonitor::addReserved(m_recordIndex, total, 1);
    return prefix + 1;
}

void CLMemPool::free(void* block) {
    if (!block) return;
    Prefix* prefix = static_cast<Prefix*>(block) - 1;
    const int index = static_cast<int>(prefix->classIndex);
    if (index < m_count) {
        PlatformAutoLock lock(m_locks[index]);
        m_pools[index].free(prefix);
        return;
    }
    if (m_recordIndex == -1) cocos2d::log("CLMemPool::free m_record_index != -1");
    MemMonitor::subUsed(m_recordIndex, prefix->totalSize, 1);
    MemMonitor::subReserved(m_recordIndex, prefix->totalSize, 1);
    std::free(prefix);
}

int CLMemPool::classOf(const void* block) const {
    if (!block) return -1;
    return static_cast<int>((static_cast<const Prefix*>(block) - 1)->classIndex);
}

size_t CLMemPool::usableSize(const void* block) const {
    if (!block) return 0;
    const Prefix* prefix = static_cast<const Prefix*>(block) - 1;
    if (static_cast<int>(prefix->classIndex) < m_count) return m_lengths[prefix->classIndex];
    return prefix->totalSize - kPrefixBytes;
}

void* CLMemPool::reallocate(void* block, size_t size) {
    if (!block) return alloc(size);
    const size_t have = usableSize(block);
    if (have >= size) return block;
    void* moved = alloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, have);
    free(block);
    return moved;
}
