// A sequence of Ref-derived pointers that owns what it holds.
//
// Every pointer held counts as one owner of its object: whatever puts an
// element in retains it, whatever takes one out or overwrites it releases
// it. Elements are removed from the storage before they are released, so a
// destructor that runs inside a release sees the vector in a consistent
// state. Null elements are refused with a log line. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"

namespace lark {

template <class T>
class Vector {
    static_assert(std::is_pointer<T>::value && std::is_convertible<T, const Ref*>::value,
                  "lark::Vector holds pointers to Ref-derived objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;

    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }

    Vector(std::initializer_list<T> objects) {
        _data.reserve(objects.size());
        for (T object : objects) {
            pushBack(object);
        }
    }

    ~Vector() { clear(); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }

    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // The copy retains first, so elements shared by both survive.
            Vector copy(other);
            _data.swap(copy._data);
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> old;
            old.swap(_data);
            _data.swap(other._data);
            releaseAll(old);
        }
        return *this;
    }

    void reserve(std::size_t capacity) { _data.reserve(capacity); }
    std::size_t capacity() const { return _data.capacity(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Null when the index is out of range.
    T at(std::size_t index) const {
        if (index >= _data.size()) {
            log("Vector::at: index %zu out of range (size %zu)", index, _data.size());
            return nullptr;
        }
        return _data[index];
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    // Index of the first occurrence, or -1.
    std::ptrdiff_t getIndex(T object) const {
        auto found = find(object);
        return found == _data.end() ? -1 : found - _data.begin();
    }
    bool contains(T object) const { return find(object) != _data.end(); }
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object) {
        if (object == nullptr) {
            log("Vector::pushBack: null object refused");
            return;
        }
        _data.push_back(object);
        object->retain();
    }

    void pushBack(const Vector& other) {
        // Copy first: other may be this vector.
        std::vector<T> added(other._data);
        _data.reserve(_data.size() + added.size());
        for (T object : added) {
            pushBack(object);
        }
    }

    // Inserts before index; index == size() appends.
    void insert(std::size_t index, T object) {
        if (object == nullptr || index > _data.size()) {
            log("Vector::insert: %s refused", object == nullptr ? "null object" : "index out of range");
            return;
        }
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
        object->retain();
    }

    void popBack() {
        if (_data.empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Removes the first occurrence, or every occurrence when removeAll is
    // set, releasing once per removed occurrence. An absent object changes
    // nothing.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            auto firstRemoved = std::remove(_data.begin(), _data.end(), object);
            auto removed = static_cast<std::size_t>(_data.end() - firstRemoved);
            _data.erase(firstRemoved, _data.end());
            for (std::size_t i = 0; i < removed; ++i) {
                object->release();
            }
        } else {
            auto found = find(object);
            if (found != _data.end()) {
                erase(found);
            }
        }
    }

    // Returns the iterator following the removed element.
    iterator erase(iterator position) {
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }

    iterator erase(iterator first, iterator last) {
        std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        releaseAll(removed);
        return next;
    }

    iterator erase(std::size_t index) {
        if (index >= _data.size()) {
            log("Vector::erase: index %zu out of range (size %zu)", index, _data.size());
            return _data.end();
        }
        return erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Releases every element once, first to last.
    void clear() {
        std::vector<T> old;
        old.swap(_data);
        releaseAll(old);
        // Keep the storage for reuse unless a destructor refilled the vector.
        if (_data.empty()) {
            old.clear();
            _data.swap(old);
        }
    }

    // Puts object at index in place of the element there, which is released.
    void replace(std::size_t index, T object) {
        if (object == nullptr || index >= _data.size()) {
            log("Vector::replace: %s refused", object == nullptr ? "null object" : "index out of range");
            return;
        }
        object->retain();
        T old = _data[index];
        _data[index] = object;
        old->release();
    }

    // Exchanges the positions of two held objects; counts do not change.
    void swap(T first, T second) {
        auto a = find(first);
        auto b = find(second);
        if (a != _data.end() && b != _data.end()) {
            std::iter_swap(a, b);
        }
    }

    void swap(std::size_t first, std::size_t second) {
        if (first < _data.size() && second < _data.size()) {
            std::swap(_data[first], _data[second]);
        }
    }

    void reverse() { std::reverse(_data.begin(), _data.end()); }

private:
    void retainAll() {
        for (T object : _data) {
            object->retain();
        }
    }

    static void releaseAll(const std::vector<T>& objects) {
        for (T object : objects) {
            object->release();
        }
    }

    std::vector<T> _data;
};

}  // namespace lark
