/*
 * A per-thread stack of memos linked through _outer answers repeated key lookups; a text outside
 * the current memo's range goes straight to the table.
 */
#include "lark/studio/readers/ReaderKeyMemo.h"

#include "lark/studio/readers/ReaderKeyTable.h"

namespace larkstudio {

namespace {

thread_local ReaderKeyMemo* currentMemo = nullptr;

}  // namespace

ReaderKeyMemo::ReaderKeyMemo(const char* strings, size_t size)
    : _begin(reinterpret_cast<uintptr_t>(strings)),
      // Offsets are kept in 32 bits; a larger table is remembered in part.
      _size(strings != nullptr ? (size < UINT32_MAX ? size : UINT32_MAX - 1) : 0),
      _outer(currentMemo) {
    currentMemo = this;
}

ReaderKeyMemo::~ReaderKeyMemo() {
    currentMemo = _outer;
}

// Entries do not record which table answered, so the calls served by one memo must pass the same
// table.
ReaderKey ReaderKeyMemo::find(const char* text, const ReaderKeyTable& (*table)()) {
    ReaderKeyMemo* memo = currentMemo;
    const uintptr_t at = reinterpret_cast<uintptr_t>(text);
    if (memo == nullptr || at < memo->_begin || at - memo->_begin >= memo->_size) {
        return table().find(text);
    }
    const uint32_t place = uint32_t(at - memo->_begin);
    // The 32-bit product wraps, and its top nine bits pick one of 512 entries: place 1 gives 316.
    Entry& entry = memo->_entries[(place * 2654435761u) >> (32 - kPlaceBits)];
    if (entry.place != place + 1) {
        entry.place = place + 1;
        entry.key = table().find(text);
    }
    return entry.key;
}

}  // namespace larkstudio
