#pragma once
// A growable byte buffer with a read offset, owned by one handler.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/common/LogLimiter.h"

struct ByteBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    size_t length = 0;
    size_t offset = 0;

    ByteBuffer() = default;
    ~ByteBuffer() { release(); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    size_t unread() const { return length - offset; }
    const char* readPointer() const { return data + offset; }

    // Sets the capacity to exactly `newCapacity` (not below the length); false
    // when the memory could not be had, with the buffer unchanged.
    bool resize(size_t newCapacity) {
        if (newCapacity < length) newCapacity = length;
        if (newCapacity == capacity) return true;
        if (newCapacity == 0) {
            release();
            return true;
        }
        char* p = static_cast<char*>(std::realloc(data, newCapacity));
        if (!p) return false;
        data = p;
        capacity = newCapacity;
        return true;
    }

    // Copies the next sizeof(T) bytes out; the caller has checked they are there.
    template <class T>
    T read() {
        T value{};
        if (sizeof(T) + offset > length) {
            networkErrorLog().log("ByteBuffer::read (int)sizeof(T) + buff_offset <= buff_length");
            return value;
        }
        std::memcpy(&value, data + offset, sizeof(T));
        offset += sizeof(T);
        return value;
    }

    // Moves the unread bytes to the front.
    void compact() {
        if (offset == 0) return;
        const size_t n = unread();
        if (n) std::memmove(data, data + offset, n);
        length = n;
        offset = 0;
    }

    void swap(ByteBuffer& other) {
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
        std::swap(length, other.length);
        std::swap(offset, other.offset);
    }

    void release() {
        std::free(data);
        data = nullptr;
        capacity = length = offset = 0;
    }
};
