// Slots of the handler table: reuse order and the hold while a slot closes.
#include <gtest/gtest.h>

#include <vector>

#include "basicnetwork/HandlerTable.h"

namespace {
// Checks which slot numbers the handler table hands out as slots are taken, removed and released,
// and how its range and capacity follow. The handlers are made-up addresses, 16 bytes apart from
// 0x1000, which may be stored and compared but never dereferenced. Each test builds its own table,
// and its expected indices depend on the exact order of the calls before them.
BasicNetworkHandler* fake(int n) { return reinterpret_cast<BasicNetworkHandler*>(static_cast<uintptr_t>(0x1000 + n * 16)); }
}  // namespace

TEST(HandlerTable, ClosingSlotsWaitThenComeBackMostRecentlyFreedFirst) {
    HandlerTable table;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.add(fake(i)), i);
    EXPECT_TRUE(table.remove(1));
    EXPECT_FALSE(table.remove(1)) << "a second removal is skipped";
    EXPECT_TRUE(table.remove(2));
    EXPECT_EQ(table.get(1), nullptr);
    EXPECT_EQ(table.state(1), HandlerTable::SLOT_CLOSING);
    EXPECT_EQ(table.add(fake(9)), 4) << "closing slots are not handed out";
    EXPECT_FALSE(table.release(0)) << "only a closing slot can be freed";
    EXPECT_TRUE(table.release(1));
    EXPECT_TRUE(table.release(2));
    EXPECT_FALSE(table.release(2));
    // Slot 1 was released before slot 2, so 2 is reused first, then 1, and only then the new slot
    // 5.
    EXPECT_EQ(table.add(fake(10)), 2);
    EXPECT_EQ(table.add(fake(11)), 1);
    EXPECT_EQ(table.add(fake(12)), 5);
    EXPECT_EQ(table.count(), 6);
    EXPECT_EQ(table.get(1), fake(11));
}

TEST(HandlerTable, RangeNarrowsToUsedSlotsAndTheTableGrows) {
    HandlerTable table;
    EXPECT_EQ(table.capacity(), 32);
    for (int i = 0; i < 70; ++i) ASSERT_EQ(table.add(fake(i)), i);
    EXPECT_EQ(table.capacity(), 128);
    for (int i = 0; i < 70; ++i)
        if (i != 10 && i != 40) table.remove(i);
    // No slot was released here, so closing slots already fall outside the range. It is half open:
    // with 10 and 40 in use it runs from 10 to 41.
    EXPECT_EQ(table.first(), 10);
    EXPECT_EQ(table.pastLast(), 41);
    EXPECT_EQ(table.count(), 2);
    table.remove(10);
    table.remove(40);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.first(), table.pastLast());
    EXPECT_EQ(table.entry(-1), nullptr);
    EXPECT_EQ(table.entry(1000), nullptr);
}
