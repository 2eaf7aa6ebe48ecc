/*
 * Implements a hash table with open addressing and linear probing, where a null name marks an
 * empty entry. Adding and finding walk the same probe sequence, which relies on the capacity being
 * a power of two and on the table keeping empty entries. Names are compared by content, but only
 * their pointers are stored.
 */
#include "lark/skeleton/NameIndex.h"

#include <cstring>

#include "lark/skeleton/Memory.h"

namespace skel {
namespace {

// FNV-1a over the bytes of the name.
uint32_t hashName(const char* name) {
    uint32_t hash = 2166136261u;
    // Read as unsigned, so that bytes above 127 are not sign-extended into the hash.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
        hash = (hash ^ *c) * 16777619u;
    }
    return hash;
}

}  // namespace

NameIndex::~NameIndex() {
    skMemory_free(_entries);
}

void NameIndex::grow() {
    const int capacity = _capacity > 0 ? _capacity * 2 : 64;
    auto* entries = skNewArray<Entry>(size_t(capacity));
    if (entries == nullptr) {
        return;
    }
    for (int i = 0; i < _capacity; ++i) {
        const Entry& entry = _entries[i];
        if (entry.name == nullptr) continue;
        // The mask differs after doubling, so entries are placed anew; the stored hash saves
        // reading the names again.
        int slot = int(entry.hash & uint32_t(capacity - 1));
        while (entries[slot].name != nullptr) slot = (slot + 1) & (capacity - 1);
        entries[slot] = entry;
    }
    skMemory_free(_entries);
    _entries = entries;
    _capacity = capacity;
}

void NameIndex::add(const char* name, int position) {
    if (name == nullptr) {
        return;
    }
    // At most half full, so every probe ends at an empty entry.
    if ((_count + 1) * 2 > _capacity) {
        // With 64 entries the 33rd name triggers this, as 33 * 2 exceeds 64. If memory runs out
        // the old table stays and the name is left out.
        grow();
        if ((_count + 1) * 2 > _capacity) {
            return;
        }
    }
    const uint32_t hash = hashName(name);
    int slot = int(hash & uint32_t(_capacity - 1));
    while (_entries[slot].name != nullptr) {
        if (_entries[slot].hash == hash && std::strcmp(_entries[slot].name, name) == 0) {
            // The name is already present, and its first position wins.
            return;
        }
        slot = (slot + 1) & (_capacity - 1);
    }
    _entries[slot] = Entry{name, hash, position};
    ++_count;
}

int NameIndex::find(const char* name) const {
    // Without a table there is no entry for the probe to start from.
    if (name == nullptr || _capacity == 0) {
        return -1;
    }
    const uint32_t hash = hashName(name);
    for (int slot = int(hash & uint32_t(_capacity - 1)); _entries[slot].name != nullptr;
         slot = (slot + 1) & (_capacity - 1)) {
        if (_entries[slot].hash == hash && std::strcmp(_entries[slot].name, name) == 0) {
            return _entries[slot].position;
        }
    }
    return -1;
}

}  // namespace skel
