// A hash map from keys (usually strings) to Ref-derived pointers that owns
// its values.
//
// Every value held counts as one owner of its object: inserting retains,
// erasing, overwriting and clearing release. Entries are taken out of the
// table before their values are released, so a destructor that runs inside
// a release sees the map in a consistent state. Null values are refused
// with a log line. Main thread only.
#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"

namespace lark {

template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value && std::is_convertible<V, const Ref*>::value,
                  "lark::Map holds pointers to Ref-derived objects");

    using Table = std::unordered_map<K, V>;

public:
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

    Map() = default;

    explicit Map(std::size_t capacity) { _data.reserve(capacity); }

    ~Map() { clear(); }

    Map(const Map& other) : _data(other._data) { retainAll(); }

    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            // The copy retains first, so values shared by both survive.
            Map copy(other);
            _data.swap(copy._data);
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Table old;
            old.swap(_data);
            _data.swap(other._data);
            releaseAll(old);
        }
        return *this;
    }

    void reserve(std::size_t capacity) { _data.reserve(capacity); }
    std::size_t bucketCount() const { return _data.bucket_count(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }

    // Every key under which object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }

    // The value stored under key, or null.
    V at(const K& key) const {
        auto found = _data.find(key);
        return found == _data.end() ? nullptr : found->second;
    }

    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Stores object under key, releasing the value stored there before.
    // Re-inserting the value already stored under key keeps it alive.
    void insert(const K& key, V object) {
        if (object == nullptr) {
            log("Map::insert: null object refused");
            return;
        }
        object->retain();
        auto found = _data.find(key);
        if (found == _data.end()) {
            _data.emplace(key, object);
            return;
        }
        V old = found->second;
        found->second = object;
        old->release();
    }

    // Returns the iterator following the removed entry.
    iterator erase(const_iterator position) {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }

    // Number of entries removed (0 or 1).
    std::size_t erase(const K& key) {
        auto found = _data.find(key);
        if (found == _data.end()) {
            return 0;
        }
        erase(const_iterator(found));
        return 1;
    }

    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) {
            erase(key);
        }
    }

    // Releases every value once.
    void clear() {
        Table old;
        old.swap(_data);
        releaseAll(old);
    }

private:
    void retainAll() {
        for (auto& entry : _data) {
            entry.second->retain();
        }
    }

    static void releaseAll(const Table& table) {
        for (const auto& entry : table) {
            entry.second->release();
        }
    }

    Table _data;
};

}  // namespace lark
