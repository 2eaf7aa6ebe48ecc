// The binary readers look the name of every child of an options node up
// once per pass, several passes per node, and the names of a binary
// document all lie in its string table, which does not change while the
// document is read. While a ReaderKeyMemo of that table lives on this
// thread, readerKeyOf remembers the key of each name it is asked for by the
// name's place in the table, and answers again from there.
//
// Scoped and per thread: made on the stack around the reading of one
// document; one made while another lives (a nested file) hides the outer
// one until it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lark/studio/readers/ReaderKeys.h"

namespace larkstudio {

class ReaderKeyTable;

class ReaderKeyMemo {
public:
    ReaderKeyMemo(const char* strings, size_t size);
    ~ReaderKeyMemo();
    ReaderKeyMemo(const ReaderKeyMemo&) = delete;
    ReaderKeyMemo& operator=(const ReaderKeyMemo&) = delete;

    // The key of `text` in the table `table` gives, remembered when the
    // text lies in the strings of this thread's current memo. The table is
    // asked for only when the memo cannot answer: nearly every name of a
    // document is one asked before.
    static ReaderKey find(const char* text, const ReaderKeyTable& (*table)());

private:
    static constexpr int kPlaceBits = 9;

    struct Entry {
        // The text's offset + 1; 0 for an unused entry.
        uint32_t place = 0;
        ReaderKey key = ReaderKey::Unknown;
    };

    uintptr_t _begin;
    size_t _size;
    ReaderKeyMemo* _outer;
    // One entry per hash of a place; a place that meets another's entry
    // takes it over.
    Entry _entries[size_t(1) << kPlaceBits];
};

}  // namespace larkstudio
