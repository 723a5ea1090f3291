#pragma once
// Reserved and used memory of every pool, counted per pool name. One lock
// guards all counts, so pools on different threads can share a record.
#include <cstddef>
#include <cstdint>
#include <string>

struct MemMonitorRecord {
    std::string name;
    uint64_t usedBytes = 0;
    int usedBlocks = 0;
    uint64_t reservedBytes = 0;
    int reservedBlocks = 0;
};

class MemMonitor {
public:
    static constexpr int MAX_RECORD_ITEM_COUNT = 1024;

    // The record of `name`, made on first use; a name already known returns
    // its record. -1 when the table is full (the counts of that pool are then
    // not kept).
    static int registerModule(const char* name);

    static void addUsed(int record, uint64_t bytes, int blocks);
    static void subUsed(int record, uint64_t bytes, int blocks);
    static void addReserved(int record, uint64_t bytes, int blocks);
    static void subReserved(int record, uint64_t bytes, int blocks);

    // "block:%d/%d size:%u/%u(KB) module:%d " then one "%s[%d/%d %u/%u] " per
    // record, cut to `size`. Returns the length of the whole report, like snprintf.
    static int report(char* buffer, size_t size);

    // Totals over all records.
    static void getUsed(uint64_t& bytes, int& blocks);
    static void getReserved(uint64_t& bytes, int& blocks);
    // A copy of the record of `name`; false when there is none.
    static bool getRecord(const char* name, MemMonitorRecord& out);
    static int recordCount();
};
