#pragma once
#include <cstdlib>
#include <cstring>

#include "platform/CCPlatformTypes.h"

namespace cocos2d {

// An owned block of bytes, allocated with malloc.
class Data {
public:
    Data() = default;
    Data(const Data& o) { copy(o._bytes, o._size); }
    Data(Data&& o) noexcept : _bytes(o._bytes), _size(o._size) {
        o._bytes = nullptr;
        o._size = 0;
    }
    Data& operator=(const Data& o) {
        if (this != &o) copy(o._bytes, o._size);
        return *this;
    }
    Data& operator=(Data&& o) noexcept {
        if (this != &o) {
            clear();
            _bytes = o._bytes;
            _size = o._size;
            o._bytes = nullptr;
            o._size = 0;
        }
        return *this;
    }
    ~Data() { clear(); }

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    void copy(const unsigned char* bytes, ssize_t size) {
        clear();
        if (size > 0 && bytes) {
            _bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
            if (!_bytes) return;
            memcpy(_bytes, bytes, static_cast<size_t>(size));
            _size = size;
        }
    }
    // Takes ownership of a malloc'ed buffer.
    void fastSet(unsigned char* bytes, ssize_t size) {
        clear();
        _bytes = bytes;
        _size = bytes ? size : 0;
    }
    // Gives up ownership; the caller frees the buffer.
    unsigned char* takeBuffer(ssize_t* size) {
        unsigned char* b = _bytes;
        if (size) *size = _size;
        _bytes = nullptr;
        _size = 0;
        return b;
    }
    void clear() {
        free(_bytes);
        _bytes = nullptr;
        _size = 0;
    }

    static const Data Null;

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace cocos2d
