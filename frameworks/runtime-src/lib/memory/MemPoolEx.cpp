#include "lib/memory/MemPoolEx.h"

#include <cstdlib>

#include "base/ccLog.h"
#include "lib/memory/MemMonitor.h"

struct MemPoolEx::Chunk {
    size_t allIndex;        // place in m_chunks
    ptrdiff_t freeIndex;    // place in m_freeChunks, -1 while the chunk is full
    int freeCount;          // top of the free stack
    uint16_t* freeStack;    // indices of the free blocks
    size_t pad;             // keeps the slots on a 16-byte boundary
};

namespace {
constexpr size_t kHeaderBytes = 48;
size_t roundUp16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }
}  // namespace

void MemPoolEx::init(const char* name, size_t blockSize, int blocksPerChunk) {
    destroy();
    m_name = name ? name : "";
    m_blockSize = blockSize ? blockSize : 1;
    if (blocksPerChunk < 1) blocksPerChunk = 1;
    if (blocksPerChunk > 65536) blocksPerChunk = 65536;
    m_blocksPerChunk = blocksPerChunk;
    m_slotStride = roundUp16(sizeof(Chunk*) + m_blockSize);
    m_chunkBytes = kHeaderBytes + m_slotStride * static_cast<size_t>(m_blocksPerChunk) +
                   sizeof(uint16_t) * static_cast<size_t>(m_blocksPerChunk);
}

MemPoolEx::~MemPoolEx() { destroy(); }

MemPoolEx::Chunk* MemPoolEx::addChunk() {
    static_assert(sizeof(Chunk) <= kHeaderBytes, "chunk header fits its room");
    char* raw = static_cast<char*>(std::malloc(m_chunkBytes));
    if (!raw) return nullptr;
    Chunk* chunk = reinterpret_cast<Chunk*>(raw);
    chunk->freeStack = reinterpret_cast<uint16_t*>(raw + kHeaderBytes + m_slotStride * m_blocksPerChunk);
    // Index 0 on top, so a fresh chunk hands out its blocks in address order.
    for (int i = 0; i < m_blocksPerChunk; ++i)
        chunk->freeStack[i] = static_cast<uint16_t>(m_blocksPerChunk - 1 - i);
    chunk->freeCount = m_blocksPerChunk;
    for (int i = 0; i < m_blocksPerChunk; ++i)
        *reinterpret_cast<Chunk**>(raw + kHeaderBytes + m_slotStride * i) = chunk;
    chunk->allIndex = m_chunks.size();
    m_chunks.push_back(chunk);
    chunk->freeIndex = static_cast<ptrdiff_t>(m_freeChunks.size());
    m_freeChunks.push_back(chunk);
    if (m_recordIndex == -1) m_recordIndex = MemMonitor::registerModule(m_name.c_str());
    MemMonitor::addReserved(m_recordIndex, m_chunkBytes, m_blocksPerChunk);
    return chunk;
}

void* MemPoolEx::alloc() {
    if (m_freeChunks.empty() && !addChunk()) return nullptr;
    Chunk* chunk = m_freeChunks.back();
    const uint16_t index = chunk->freeStack[--chunk->freeCount];
    if (chunk->freeCount == 0) {
        m_freeChunks.pop_back();
        chunk->freeIndex = -1;
    }
    MemMonitor::addUsed(m_recordIndex, usedBytesPerBlock(), 1);
    char* slot = reinterpret_cast<char*>(chunk) + kHeaderBytes + m_slotStride * index;
    return slot + sizeof(Chunk*);
}

void MemPoolEx::releaseChunk(Chunk* chunk) {
    // Move the last entry of each list into the chunk's place.
    Chunk* last = m_chunks.back();
    m_chunks[chunk->allIndex] = last;
    last->allIndex = chunk->allIndex;
    m_chunks.pop_back();
    if (chunk->freeIndex >= 0) {
        Chunk* lastFree = m_freeChunks.back();
        m_freeChunks[chunk->freeIndex] = lastFree;
        lastFree->freeIndex = chunk->freeIndex;
        m_freeChunks.pop_back();
    }
    MemMonitor::subReserved(m_recordIndex, m_chunkBytes, m_blocksPerChunk);
    std::free(chunk);
}

void MemPoolEx::free(void* block) {
    if (!block) return;
    if (m_recordIndex == -1) cocos2d::log("MemPoolEx::free m_record_index != -1");
    char* slot = static_cast<char*>(block) - sizeof(Chunk*);
    Chunk* chunk = *reinterpret_cast<Chunk**>(slot);
    const size_t index = static_cast<size_t>(slot - (reinterpret_cast<char*>(chunk) + kHeaderBytes)) / m_slotStride;
    chunk->freeStack[chunk->freeCount++] = static_cast<uint16_t>(index);
    MemMonitor::subUsed(m_recordIndex, usedBytesPerBlock(), 1);
    if (chunk->freeCount == 1) {  // it was full: back on the list of chunks with room
        chunk->freeIndex = static_cast<ptrdiff_t>(m_freeChunks.size());
        m_freeChunks.push_back(chunk);
    }
    if (chunk->freeCount == m_blocksPerChunk) releaseChunk(chunk);
}

void MemPoolEx::destroy() {
    for (Chunk* chunk : m_chunks) {
        const int inUse = m_blocksPerChunk - chunk->freeCount;
        if (inUse > 0) MemMonitor::subUsed(m_recordIndex, usedBytesPerBlock() * inUse, inUse);
        MemMonitor::subReserved(m_recordIndex, m_chunkBytes, m_blocksPerChunk);
        std::free(chunk);
    }
    m_chunks.clear();
    m_freeChunks.clear();
}
