/*
 * Wraps a std::vector of pointers and pairs each added slot with one retain, so an object listed
 * twice is retained twice. Copying and adding retain, erasing and clearing release, while moving
 * and swapping hand the references over with the counts untouched. Releases come after the list
 * itself has changed, because a release may run code that comes back to it. Code that goes through
 * raw() bypasses the counting: reordering is harmless, but adding or dropping a pointer there must
 * be balanced by hand.
 */
#pragma once
// A list of engine objects that holds one reference on each element.
#include <algorithm>
#include <vector>

#include "base/ccLog.h"

namespace cocos2d {

// T is itself a pointer type whose target has retain() and release(); lookups that find nothing
// return nullptr.
template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) {}
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // The copy retains the new elements before its destructor releases the old ones, so an
            // object in both lists never drops to zero in between.
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
        }
        return *this;
    }
    ~Vector() { clear(); }

    void swap(Vector& other) { _data.swap(other._data); }
    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void reserve(size_t n) { _data.reserve(n); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    T at(ssize_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= _data.size()) {
            log("Vector::at index %zd out of range (size %zu)", index, _data.size());
            return nullptr;
        }
        return _data[static_cast<size_t>(index)];
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    ssize_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }
    bool contains(T object) const { return getIndex(object) >= 0; }

    void pushBack(T object) {
        if (!object) {
            log("Vector::pushBack refused a null object");
            return;
        }
        _data.push_back(object);
        object->retain();
    }
    void insert(ssize_t index, T object) {
        // An index equal to size() is accepted and appends.
        if (!object || index < 0 || static_cast<size_t>(index) > _data.size()) {
            log("Vector::insert refused index %zd (size %zu)", index, _data.size());
            return;
        }
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    void eraseObject(T object) {
        auto it = std::find(_data.begin(), _data.end(), object);
        // Only the first match goes: erasing A from [A, B, A] leaves [B, A] and drops one
        // reference.
        if (it != _data.end()) {
            _data.erase(it);
            object->release();
        }
    }
    void erase(ssize_t index) {
        if (index < 0 || static_cast<size_t>(index) >= _data.size()) {
            log("Vector::erase index %zd out of range (size %zu)", index, _data.size());
            return;
        }
        T object = _data[static_cast<size_t>(index)];
        _data.erase(_data.begin() + index);
        object->release();
    }
    void clear() {
        std::vector<T> old;
        // With the list emptied first, a destructor that changes this list cannot invalidate the
        // loop below.
        old.swap(_data);
        for (T obj : old) obj->release();
    }
    // Direct access for the engine's own traversals and sorting.
    std::vector<T>& raw() { return _data; }
    const std::vector<T>& raw() const { return _data; }

private:
    void retainAll() {
        for (T obj : _data) obj->retain();
    }
    std::vector<T> _data;
};

}  // namespace cocos2d
