#pragma once
// A bounded queue between threads: any number of producers and consumers.
//
// Producers share the write lock and consumers the read lock; the two
// semaphores keep at most `capacity` items in the ring of capacity + 1 slots,
// so a producer and a consumer never touch the same slot.
//
// What belongs here: only the queue, built on the platform's semaphores; it
// makes no system call of its own.
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "lib/platform/PlatformSync.h"

template <class T>
class ThreadQueue {
public:
    explicit ThreadQueue(int capacity)
        : m_capacity(capacity > 0 ? static_cast<size_t>(capacity) : 1),
          m_size(m_capacity + 1),
          m_items(0),
          m_freeSlots(static_cast<long>(m_capacity)),
          m_buffer(new Slot[m_size]) {}

    ~ThreadQueue() {
        // Whatever is left is destroyed in place; owners of pointer items
        // drain and free them first.
        while (m_read != m_write) {
            item(m_read)->~T();
            m_read = (m_read + 1) % m_size;
        }
    }

    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Waits up to timeoutMs for room (0 = only try); false when there was none.
    bool push(const T& value, int timeoutMs) { return emplace(timeoutMs, value); }
    bool push(T&& value, int timeoutMs) { return emplace(timeoutMs, std::move(value)); }
    // Waits as long as it takes for room.
    bool push(T&& value) { return emplace(-1, std::move(value)); }
    bool push(const T& value) { return emplace(-1, value); }

    // Waits up to timeoutMs for an item (0 = only try); false when there was none.
    bool pop(T& out, int timeoutMs) {
        if (m_items.wait(timeoutMs) != PLATFORM_WAIT_SIGNALLED) return false;
        take(out);
        return true;
    }
    bool pop(T& out) {
        m_items.wait();
        take(out);
        return true;
    }

    // Items queued at this moment; exact only while nobody pushes or pops.
    size_t size() const { return m_count.load(std::memory_order_acquire); }
    size_t capacity() const { return m_capacity; }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    T* item(size_t index) { return std::launder(reinterpret_cast<T*>(m_buffer[index].bytes)); }

    template <class U>
    bool emplace(int timeoutMs, U&& value) {
        if (m_freeSlots.wait(timeoutMs) != PLATFORM_WAIT_SIGNALLED) return false;
        {
            PlatformAutoLock lock(m_writeLock);
            new (m_buffer[m_write].bytes) T(std::forward<U>(value));
            m_write = (m_write + 1) % m_size;
        }
        m_count.fetch_add(1, std::memory_order_release);
        m_items.release();
        return true;
    }

    void take(T& out) {
        {
            PlatformAutoLock lock(m_readLock);
            T* slot = item(m_read);
            out = std::move(*slot);
            slot->~T();
            m_read = (m_read + 1) % m_size;
        }
        m_count.fetch_sub(1, std::memory_order_acq_rel);
        m_freeSlots.release();
    }

    const size_t m_capacity;
    const size_t m_size;
    size_t m_read = 0;
    size_t m_write = 0;
    PlatformMutex m_readLock;
    PlatformMutex m_writeLock;
    PlatformSemaphore m_items;
    PlatformSemaphore m_freeSlots;
    std::unique_ptr<Slot[]> m_buffer;
    std::atomic<size_t> m_count{0};
};
