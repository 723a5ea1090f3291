#pragma once
// A growable pool of one block size, made of chunks of a fixed number of
// blocks. A chunk goes back to the heap as soon as all its blocks are free.
// Not locked: its owner serialises the calls.
//
// A chunk is one allocation: a header, then `blocksPerChunk` slots of
// (pointer to the chunk, block), then the stack of free block indices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemPoolEx {
public:
    MemPoolEx() = default;
    MemPoolEx(const char* name, size_t blockSize, int blocksPerChunk) { init(name, blockSize, blocksPerChunk); }
    ~MemPoolEx();
    MemPoolEx(const MemPoolEx&) = delete;
    MemPoolEx& operator=(const MemPoolEx&) = delete;

    // blocksPerChunk is limited to 65,536 by the 16-bit free stack.
    void init(const char* name, size_t blockSize, int blocksPerChunk);
    // A block of blockSize bytes, 8 bytes past a 16-byte boundary; null when
    // no chunk could be had.
    void* alloc();
    void free(void* block);
    // Frees every chunk; blocks still handed out become invalid.
    void destroy();

    size_t blockSize() const { return m_blockSize; }
    size_t chunkCount() const { return m_chunks.size(); }
    // Bytes counted as used for each block handed out.
    size_t usedBytesPerBlock() const { return m_blockSize + sizeof(void*); }

private:
    struct Chunk;
    Chunk* addChunk();
    void releaseChunk(Chunk* chunk);

    std::vector<Chunk*> m_chunks;
    std::vector<Chunk*> m_freeChunks;
    size_t m_blockSize = 0;
    size_t m_slotStride = 0;
    int m_blocksPerChunk = 0;
    size_t m_chunkBytes = 0;
    int m_recordIndex = -1;
    std::string m_name;
};
