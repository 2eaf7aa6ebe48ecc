/*
 * Keeps a hash table with linear probing from member names to member positions for one JSON
 * object, reached through a per-thread pointer. The constructor makes the new index current and
 * remembers the one it hides; the destructor puts that one back, so indexes must be destroyed in
 * the reverse order of their making, on the same thread. The static lookup fills the table on
 * first use and returns false when the caller has to search the object itself.
 */
#include "lark/studio/JsonMemberIndex.h"

#include <cstring>
#include <new>

#include "lark/studio/ShortKey.h"

namespace larkstudio {

namespace {

thread_local JsonMemberIndex* currentIndex = nullptr;

bool nameIs(const rapidjson::Value& name, const ShortKey& key) {
    return name.IsString() && key.matches(name.GetString(), name.GetStringLength());
}

}  // namespace

JsonMemberIndex::JsonMemberIndex(const rapidjson::Value& object) : _object(&object), _outer(currentIndex) {
    currentIndex = this;
}

bool JsonMemberIndex::build() {
    _built = true;
    const rapidjson::Value& object = *_object;
    const size_t count = object.IsObject() ? object.MemberCount() : 0;
    // Doubling until there are two slots per member leaves empty slots in every table, and the
    // probe loops need one to stop at. 32 members give 64 slots and stay inline; 40 members give
    // 128 and go to the heap.
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (size > kInlineSlots) {
        // The trailing () zeroes the slots, which probing relies on because 0 means empty.
        _heapSlots.reset(new (std::nothrow) uint32_t[size]());
        if (_heapSlots == nullptr) {
            // Unindexed: lookups of this object compare names in turn.
            _object = nullptr;
            return false;
        }
        _slots = _heapSlots.get();
    }
    _mask = uint32_t(size - 1);
    const auto members = count > 0 ? object.MemberBegin() : rapidjson::Value::ConstMemberIterator();
    for (uint32_t i = 0; i < count; ++i) {
        const rapidjson::Value& name = members[i].name;
        if (!name.IsString()) {
            continue;
        }
        const ShortKey key(name.GetString(), name.GetStringLength());
        for (uint32_t at = key.hash() & _mask;; at = (at + 1) & _mask) {
            if (_slots[at] == 0) {
                _slots[at] = i + 1;
                break;
            }
            // A repeated name keeps the position stored first, so the index agrees with a search
            // from the front of the object.
            if (nameIs(members[_slots[at] - 1].name, key)) {
                break;
            }
        }
    }
    return true;
}

JsonMemberIndex::~JsonMemberIndex() {
    currentIndex = _outer;
}

bool JsonMemberIndex::find(const rapidjson::Value& object, const char* key, const rapidjson::Value** member) {
    JsonMemberIndex* index = currentIndex;
    if (index == nullptr || index->_object != &object || (!index->_built && !index->build())) {
        return false;
    }
    const ShortKey wanted(key, std::strlen(key));
    const auto members = object.MemberBegin();
    for (uint32_t at = wanted.hash() & index->_mask;; at = (at + 1) & index->_mask) {
        const uint32_t slot = index->_slots[at];
        if (slot == 0) {
            *member = nullptr;
            return true;
        }
        if (nameIs(members[slot - 1].name, wanted)) {
            *member = &members[slot - 1].value;
            return true;
        }
    }
}

}  // namespace larkstudio
