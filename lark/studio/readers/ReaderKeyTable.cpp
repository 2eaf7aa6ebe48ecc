/*
 * An open-addressing hash table with linear probing maps key texts to ReaderKey values. The
 * constructor fills it once and the lookups only read it.
 */
#include "lark/studio/readers/ReaderKeyTable.h"

#include <cstring>

#include "lark/studio/ShortKey.h"

namespace larkstudio {

// Slots keep pointers into the given texts, not copies, so those texts must outlive the table. A
// hundred entries need at least 400 slots, which doubling from 16 rounds up to 512.
ReaderKeyTable::ReaderKeyTable(std::initializer_list<std::pair<std::string_view, ReaderKey>> entries) {
    size_t size = 16;
    while (size < 4 * entries.size()) size *= 2;
    _slots.resize(size);
    _mask = uint32_t(size - 1);
    for (const auto& [text, key] : entries) {
        _longest = text.size() > _longest ? text.size() : _longest;
        const ShortKey entry(text.data(), text.size());
        for (uint32_t at = entry.hash() & _mask;; at = (at + 1) & _mask) {
            Slot& slot = _slots[at];
            if (slot.text == nullptr) {
                slot = Slot{text.data(), uint32_t(text.size()), key};
                break;
            }
            if (entry.matches(slot.text, slot.length)) {
                break;
            }
        }
    }
}

ReaderKey ReaderKeyTable::find(const char* text) const {
    // A name longer than every key is none of them, however long it is: a
    // file may name its members with a text of megabytes.
    const size_t length = strnlen(text, _longest + 1);
    return length <= _longest ? find(text, length) : ReaderKey::Unknown;
}

ReaderKey ReaderKeyTable::find(const char* text, size_t length) const {
    const ShortKey wanted(text, length);
    // The mask wraps the probe to slot 0 after the last one. The loop ends because the constructor
    // leaves empty slots.
    for (uint32_t at = wanted.hash() & _mask;; at = (at + 1) & _mask) {
        const Slot& slot = _slots[at];
        if (slot.text == nullptr) {
            return ReaderKey::Unknown;
        }
        if (wanted.matches(slot.text, slot.length)) {
            return slot.key;
        }
    }
}

}  // namespace larkstudio
