/*
 * Keeps entries and states in two parallel vectors indexed by id. A slot goes round from add
 * through remove to release, and only release pushes its id onto the stack that add pops from.
 * Both add and remove adjust the count and the bounds, so a walk can stay within the used range.
 */
#include "basicnetwork/HandlerTable.h"

HandlerTable::HandlerTable() {
    m_entries.resize(32);
    m_state.resize(32, SLOT_FREE);
}

NetID HandlerTable::add(BasicNetworkHandler* handler) {
    NetID id;
    if (!m_freed.empty()) {
        id = m_freed.back();
        m_freed.pop_back();
    } else {
        if (m_highWater == capacity()) {
            // Growing may move the entries, so a HandlerEntry pointer obtained before an add must
            // not be used after it.
            m_entries.resize(m_entries.size() * 2);
            m_state.resize(m_state.size() * 2, SLOT_FREE);
        }
        id = m_highWater++;
    }
    m_entries[id].handler = handler;
    m_entries[id].pending = 0;
    // The number survives remove and release: a slot's first handler gets 1, its second 2, and a
    // lookup with 1 then returns null.
    ++m_entries[id].generation;
    m_state[id] = SLOT_USED;
    if (m_count == 0) {
        m_first = id;
        m_pastLast = id + 1;
    } else {
        if (id < m_first) m_first = id;
        if (id >= m_pastLast) m_pastLast = id + 1;
    }
    ++m_count;
    return id;
}

HandlerEntry* HandlerTable::entry(NetID id) {
    if (id < 0 || id >= m_highWater || m_state[id] != SLOT_USED) return nullptr;
    return &m_entries[id];
}

HandlerEntry* HandlerTable::entry(NetID id, uint32_t generation) {
    HandlerEntry* e = entry(id);
    return e && e->generation == generation ? e : nullptr;
}

BasicNetworkHandler* HandlerTable::get(NetID id) const {
    if (id < 0 || id >= m_highWater || m_state[id] != SLOT_USED) return nullptr;
    return m_entries[id].handler;
}

HandlerTable::SlotState HandlerTable::state(NetID id) const {
    if (id < 0 || id >= m_highWater) return SLOT_FREE;
    return static_cast<SlotState>(m_state[id]);
}

bool HandlerTable::remove(NetID id) {
    if (!entry(id)) return false;
    m_entries[id].handler = nullptr;
    m_entries[id].pending = 0;
    m_state[id] = SLOT_CLOSING;
    --m_count;
    // With slots 2, 5 and 7 used, removing 2 moves m_first to 5, while removing 5 leaves the
    // bounds at 2 and 8.
    if (m_count == 0) {
        m_first = m_pastLast = 0;
        return true;
    }
    while (m_first < m_pastLast && m_state[m_first] != SLOT_USED) ++m_first;
    while (m_pastLast > m_first && m_state[m_pastLast - 1] != SLOT_USED) --m_pastLast;
    return true;
}

bool HandlerTable::release(NetID id) {
    if (id < 0 || id >= m_highWater || m_state[id] != SLOT_CLOSING) return false;
    m_state[id] = SLOT_FREE;
    m_freed.push_back(id);
    return true;
}
