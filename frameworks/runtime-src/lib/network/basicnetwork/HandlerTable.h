#pragma once
// Every socket of the process has a slot here; the slot index is its NetID.
//
// A slot goes through three states: used while its handler lives, closing
// from the removal of the handler until its disconnect event is gone, then
// free. Freed slots are reused most recently freed first. Holding a slot
// back while it closes keeps events still queued for the old connection
// from reaching a new connection under the same id.
//
// Not locked: the network core guards it with its own lock.
#include <cstdint>
#include <vector>

#include "basicnetwork/NetDefs.h"

class BasicNetworkHandler;

struct HandlerEntry {
    BasicNetworkHandler* handler = nullptr;
    int64_t pending = 0;      // bytes framed for sending and not yet written
    uint32_t generation = 0;  // counts the connections that held the slot
};

class HandlerTable {
public:
    enum SlotState : uint8_t { SLOT_FREE = 0, SLOT_USED = 1, SLOT_CLOSING = 2 };

    HandlerTable();

    // Stores the handler in the most recently freed slot, or else the next
    // slot never used (doubling the table when it is full), and starts a new
    // generation of the slot.
    NetID add(BasicNetworkHandler* handler);
    // The entry of a used slot, or null.
    HandlerEntry* entry(NetID id);
    // The entry of a used slot still held by the given generation, or null.
    HandlerEntry* entry(NetID id, uint32_t generation);
    BasicNetworkHandler* get(NetID id) const;
    // Used -> closing; false when the slot was not in use.
    bool remove(NetID id);
    // Closing -> free; false when the slot was not closing.
    bool release(NetID id);
    SlotState state(NetID id) const;

    int count() const { return m_count; }
    // The used slots all lie in [first(), pastLast()).
    int first() const { return m_first; }
    int pastLast() const { return m_pastLast; }
    int capacity() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<HandlerEntry> m_entries;
    std::vector<uint8_t> m_state;
    int m_highWater = 0;  // slots [0, m_highWater) have been used at least once
    std::vector<NetID> m_freed;
    int m_first = 0;
    int m_pastLast = 0;
    int m_count = 0;
};
