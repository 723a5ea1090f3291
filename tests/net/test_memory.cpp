// The pools: size classes, the heap path, chunk release, the monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/memory/CLMemPool.h"
#include "lib/memory/MemMonitor.h"
#include "lib/memory/MemPool.h"
#include "lib/memory/MemPoolEx.h"
#include "lib/memory/MsgMemPool.h"

namespace {

// Returns a copy of the figures, so a test can keep one from before an operation and compare it
// with a later one.
MemMonitorRecord record(const char* name) {
    MemMonitorRecord r;
    MemMonitor::getRecord(name, r);
    return r;
}

}  // namespace

// Walks the edges of the size classes: a request equal to a class size stays in it, and one byte
// more moves up to the next, as 16 gives 16 and 17 gives 32.
TEST(MsgMemPool, BodyComesFromTheFirstClassThatHoldsIt) {
    auto& pool = msgmempool::MsgMemPool::instance();
    struct Case {
        size_t request;
        size_t usable;
    };
    // No 8,192 and no 32,768 class: 5,000 bytes take a 16,384 block.
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {4096, 4096}, {4097, 16384}, {5000, 16384},
                          {16385, 65536}, {65535, 65536}, {65537, 262144}, {262144, 262144}};
    // The pool is one shared instance, so the count is compared with its value at the start and
    // not with zero.
    const long before = pool.outstanding();
    for (const Case& c : cases) {
        void* p = MsgMemAlloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(pool.usableSize(p), c.usable) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.request;
        // Writes the full requested size, so a block smaller than asked for would be overrun here.
        std::memset(p, 0xAB, c.request);
        EXPECT_EQ(pool.outstanding(), before + 1);
        MsgMemFree(p);
        EXPECT_EQ(pool.outstanding(), before);
    }
    MsgMemFree(nullptr);
    EXPECT_EQ(pool.outstanding(), before);
}

// 300,000 bytes exceed the 262,144-byte block, so the request has its own allocation with an
// 8-byte prefix. Used and reserved bytes both rise by 300,008 and fall again on free. Differences
// are compared because the "MsgMem" record is shared with other users of the pool.
TEST(MsgMemPool, OversizeRequestIsCountedWithItsPrefix) {
    const MemMonitorRecord start = record("MsgMem");
    void* p = MsgMemAlloc(300000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(msgmempool::MsgMemPool::instance().classOf(p), 12);
    std::memset(p, 1, 300000);
    const MemMonitorRecord held = record("MsgMem");
    EXPECT_EQ(held.usedBytes - start.usedBytes, 300000u + 8u);
    EXPECT_EQ(held.usedBlocks - start.usedBlocks, 1);
    EXPECT_EQ(held.reservedBytes - start.reservedBytes, 300000u + 8u);
    MsgMemFree(p);
    const MemMonitorRecord after = record("MsgMem");
    EXPECT_EQ(after.usedBytes, start.usedBytes);
    EXPECT_EQ(after.reservedBytes, start.reservedBytes);
}

// With 4 blocks to a chunk, the fifth alloc opens a second chunk: 8 blocks reserved, 5 used. Used
// bytes include one pointer per block on top of the 100 asked for, so with 8-byte pointers that is
// 5 x 108 = 540.
TEST(MemPoolEx, LastFreeReleasesTheChunkAndTheNextAllocRebuildsIt) {
    MemPoolEx pool("test.MemPoolEx", 100, 4);
    const MemMonitorRecord start = record("test.MemPoolEx");
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(pool.alloc());
    EXPECT_EQ(pool.chunkCount(), 2u);
    const MemMonitorRecord two = record("test.MemPoolEx");
    EXPECT_EQ(two.reservedBlocks, 8);
    EXPECT_EQ(two.usedBlocks, 5);
    EXPECT_EQ(two.usedBytes, 5 * (100 + sizeof(void*)));
    pool.free(blocks[4]);  // the only block of the second chunk
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(record("test.MemPoolEx").reservedBlocks, 4);
    // Empties the first chunk too. The pool then holds no chunk at all, and the alloc below has to
    // build one of 4 blocks again.
    for (int i = 0; i < 4; ++i) pool.free(blocks[i]);
    EXPECT_EQ(pool.chunkCount(), 0u);
    EXPECT_EQ(record("test.MemPoolEx").reservedBytes, start.reservedBytes);
    EXPECT_EQ(record("test.MemPoolEx").usedBlocks, 0);
    void* again = pool.alloc();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(record("test.MemPoolEx").reservedBlocks, 4);
    pool.free(again);
    (void)start;
}

// Four allocs from chunks of 3 need two chunks, so 6 blocks stay reserved after the frees. Their
// bytes are 6 x 32 = 192: the rounded block size counts, not the 24 asked for.
TEST(MemPool, GrowsByWholeChunksAndKeepsThem) {
    MemPool pool("test.MemPool", 24, 3);
    EXPECT_EQ(pool.blockSize(), 32u);  // rounded to keep 16-byte alignment
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(pool.alloc());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 16, 0u);
    }
    EXPECT_EQ(pool.chunkCount(), 2u);
    for (void* b : blocks) pool.free(b);
    EXPECT_EQ(pool.chunkCount(), 2u);  // never given back before destruction
    EXPECT_EQ(pool.freeCount(), 6u);
    const MemMonitorRecord r = record("test.MemPool");
    EXPECT_EQ(r.usedBlocks, 0);
    EXPECT_EQ(r.reservedBlocks, 6);
    EXPECT_EQ(r.reservedBytes, 6u * 32u);
}

TEST(MemMonitor, SameNameSharesOneRecordAndReports) {
    const int a = MemMonitor::registerModule("test.shared");
    const int b = MemMonitor::registerModule("test.shared");
    EXPECT_EQ(a, b);
    {
        // Both pools add to the one record: 1 + 1 blocks used, 2 + 2 reserved. Their destruction
        // at the end of the scope takes the reserved blocks off again.
        MemPool one("test.shared", 16, 2);
        MemPool two("test.shared", 16, 2);
        void* x = one.alloc();
        void* y = two.alloc();
        const MemMonitorRecord r = record("test.shared");
        EXPECT_EQ(r.usedBlocks, 2);
        EXPECT_EQ(r.reservedBlocks, 4);
        one.free(x);
        two.free(y);
    }
    EXPECT_EQ(record("test.shared").reservedBlocks, 0);
    char text[4096];
    const int n = MemMonitor::report(text, sizeof(text));
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::strncmp(text, "block:", 6), 0);
    EXPECT_NE(std::strstr(text, "test.shared[0/0 0/0] "), nullptr);
    char tiny[8];
    // The return value is the length of the full report even when the buffer cuts it short, as
    // with snprintf. The 8-byte buffer gets 7 characters and the closing zero.
    EXPECT_EQ(MemMonitor::report(tiny, sizeof(tiny)), n);
    EXPECT_EQ(std::strlen(tiny), 7u);
}

TEST(CLMemPool, ReallocateKeepsOrMovesTheBytes) {
    CLMemPool pool("test.CLMemPool");
    const size_t classes[] = {32, 128};
    ASSERT_TRUE(pool.init(classes, 2, 8));
    char* p = static_cast<char*>(pool.alloc(10));
    std::memcpy(p, "0123456789", 10);
    // 30 bytes still fit the 32-byte block, so the pointer stays the same. Growing to 100 below
    // needs the 128-byte class and moves the bytes.
    EXPECT_EQ(pool.reallocate(p, 30), p);
    char* q = static_cast<char*>(pool.reallocate(p, 100));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(pool.usableSize(q), 128u);
    // Compares 10 bytes because no more were ever written; the rest of the block has no defined
    // content.
    EXPECT_EQ(std::memcmp(q, "0123456789", 10), 0);
    char* r = static_cast<char*>(pool.reallocate(q, 1000));
    // The two classes have indexes 0 and 1. A block larger than both reports 2, one past the last
    // class.
    EXPECT_EQ(pool.classOf(r), 2);
    EXPECT_EQ(std::memcmp(r, "0123456789", 10), 0);
    pool.free(r);
    // A class size of zero makes init fail, and nothing is allocated from the refused pool.
    const size_t bad[] = {0};
    CLMemPool refused("test.CLMemPool.bad");
    EXPECT_FALSE(refused.init(bad, 1, 8));
}
