// Names to positions, for resolving a document's names while reading it:
// the skeleton data's own lookups scan their arrays, and a document may
// name thousands of bones, each looked up again by every key that names
// it. Like those lookups, a name stands for the first position holding it.
#pragma once

#include <cstdint>

namespace skel {

class NameIndex {
public:
    NameIndex() = default;
    ~NameIndex();
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    // Keeps the first position given for a name; the text must outlive the
    // index. A null name is not indexed.
    void add(const char* name, int position);
    // The position, or -1.
    int find(const char* name) const;

private:
    struct Entry {
        const char* name;
        uint32_t hash;
        int position;
    };

    void grow();

    Entry* _entries = nullptr;
    int _capacity = 0;  // a power of two, or 0
    int _count = 0;
};

}  // namespace skel
