// Looking a key up in a JSON object compares it with the members' names one
// after another. A reader that asks one object for dozens of keys (the
// options of each widget of a UI file) indexes the object while it reads:
// while a JsonMemberIndex of an object lives, the keyed getters of the JSON
// value helper look keys of that object up in the index instead, with the
// same result: the first member whose name is the key.
//
// Scoped and per thread: an index is made on the stack around the reading;
// one made while another lives (a reader reading a nested description)
// hides the outer one until it goes. The object must stay unchanged while
// it is indexed.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace larkstudio {

class JsonMemberIndex {
public:
    explicit JsonMemberIndex(const rapidjson::Value& object);
    ~JsonMemberIndex();
    JsonMemberIndex(const JsonMemberIndex&) = delete;
    JsonMemberIndex& operator=(const JsonMemberIndex&) = delete;

    // Whether `object` is the object of this thread's current index; if so,
    // *member becomes its first member named `key` (NUL-terminated), or null.
    static bool find(const rapidjson::Value& object, const char* key, const rapidjson::Value** member);

private:
    // Objects of up to half this many members are indexed without a heap
    // allocation.
    static constexpr size_t kInlineSlots = 64;

    // Fills the slots; false when they could not be allocated (the object
    // is then left unindexed).
    bool build();

    const rapidjson::Value* _object;
    JsonMemberIndex* _outer;
    // The slots are filled at the first lookup: readers that find their
    // keys another way (JsonOptions) never pay for them.
    bool _built = false;
    // Member position + 1 in each used slot, 0 in an empty one; power-of-two
    // sized, at most half full.
    uint32_t* _slots = _inlineSlots;
    uint32_t _mask = 0;
    uint32_t _inlineSlots[kInlineSlots] = {};
    std::unique_ptr<uint32_t[]> _heapSlots;
};

}  // namespace larkstudio
