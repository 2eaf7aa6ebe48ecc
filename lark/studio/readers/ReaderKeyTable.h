// The table behind readerKeyOf. The binary readers look a key up for every
// child of every options node, once per pass and several passes per node,
// so the lookup is one probe of an open-addressing table in most cases,
// every hit confirmed by comparing the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "lark/studio/readers/ReaderKeys.h"

namespace larkstudio {

class ReaderKeyTable {
public:
    // A text named twice keeps its first entry.
    ReaderKeyTable(std::initializer_list<std::pair<std::string_view, ReaderKey>> entries);

    // The key of a NUL-terminated text; Unknown for any other text.
    ReaderKey find(const char* text) const;
    // The key of `length` bytes at `text`.
    ReaderKey find(const char* text, size_t length) const;

private:
    struct Slot {
        const char* text = nullptr;
        uint32_t length = 0;
        ReaderKey key = ReaderKey::Unknown;
    };

    // Power-of-two sized and at most a quarter full, so that probes stay
    // short and an absent text soon meets an empty slot.
    std::vector<Slot> _slots;
    uint32_t _mask = 0;
    // The length of the longest key.
    size_t _longest = 0;
};

}  // namespace larkstudio
