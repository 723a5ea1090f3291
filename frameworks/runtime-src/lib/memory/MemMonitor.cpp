#include "lib/memory/MemMonitor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ccLog.h"
#include "lib/platform/PlatformSync.h"

namespace {

struct Monitor {
    PlatformMutex lock;
    MemMonitorRecord records[MemMonitor::MAX_RECORD_ITEM_COUNT];
    int count = 0;
    MemMonitorRecord total;
};

Monitor& monitor() {
    static Monitor* m = new Monitor();  // outlives every static pool that reports to it
    return *m;
}

template <class F>
void change(int record, F&& f) {
    if (record < 0 || record >= MemMonitor::MAX_RECORD_ITEM_COUNT) return;
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    if (record >= m.count) return;
    f(m.records[record], m.total);
}

}  // namespace

int MemMonitor::registerModule(const char* name) {
    if (!name) name = "";
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    for (int i = 0; i < m.count; ++i)
        if (m.records[i].name == name) return i;
    if (m.count >= MAX_RECORD_ITEM_COUNT) {
        cocos2d::log("MemMonitor::registerModule g_cur_record_num < MAX_RECORD_ITEM_COUNT");
        return -1;
    }
    m.records[m.count].name = name;
    return m.count++;
}

void MemMonitor::addUsed(int record, uint64_t bytes, int blocks) {
    change(record, [&](MemMonitorRecord& r, MemMonitorRecord& t) {
        r.usedBytes += bytes;
        r.usedBlocks += blocks;
        t.usedBytes += bytes;
        t.usedBlocks += blocks;
    });
}

void MemMonitor::subUsed(int record, uint64_t bytes, int blocks) {
    change(record, [&](MemMonitorRecord& r, MemMonitorRecord& t) {
        r.usedBytes -= bytes;
        r.usedBlocks -= blocks;
        t.usedBytes -= bytes;
        t.usedBlocks -= blocks;
    });
}

void MemMonitor::addReserved(int record, uint64_t bytes, int blocks) {
    change(record, [&](MemMonitorRecord& r, MemMonitorRecord& t) {
        r.reservedBytes += bytes;
        r.reservedBlocks += blocks;
        t.reservedBytes += bytes;
        t.reservedBlocks += blocks;
    });
}

void MemMonitor::subReserved(int record, uint64_t bytes, int blocks) {
    change(record, [&](MemMonitorRecord& r, MemMonitorRecord& t) {
        r.reservedBytes -= bytes;
        r.reservedBlocks -= blocks;
        t.reservedBytes -= bytes;
        t.reservedBlocks -= blocks;
    });
}

int MemMonitor::report(char* buffer, size_t size) {
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    std::string text;
    char line[512];
    std::snprintf(line, sizeof(line), "block:%d/%d size:%u/%u(KB) module:%d ", m.total.usedBlocks,
                  m.total.reservedBlocks, static_cast<unsigned>(m.total.usedBytes >> 10),
                  static_cast<unsigned>(m.total.reservedBytes >> 10), m.count);
    text += line;
    for (int i = 0; i < m.count; ++i) {
        const MemMonitorRecord& r = m.records[i];
        std::snprintf(line, sizeof(line), "%s[%d/%d %u/%u] ", r.name.c_str(), r.usedBlocks, r.reservedBlocks,
                      static_cast<unsigned>(r.usedBytes >> 10), static_cast<unsigned>(r.reservedBytes >> 10));
        text += line;
    }
    if (buffer && size > 0) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

void MemMonitor::getUsed(uint64_t& bytes, int& blocks) {
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    bytes = m.total.usedBytes;
    blocks = m.total.usedBlocks;
}

void MemMonitor::getReserved(uint64_t& bytes, int& blocks) {
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    bytes = m.total.reservedBytes;
    blocks = m.total.reservedBlocks;
}

bool MemMonitor::getRecord(const char* name, MemMonitorRecord& out) {
    if (!name) return false;
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    for (int i = 0; i < m.count; ++i) {
        if (m.records[i].name == name) {
            out = m.records[i];
            return true;
        }
    }
    return false;
}

int MemMonitor::recordCount() {
    Monitor& m = monitor();
    PlatformAutoLock lock(m.lock);
    return m.count;
}
