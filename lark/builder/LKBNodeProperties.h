// The animated properties of one node in every sequence of its document,
// kept flat: one entry per (sequence id, property name), in document order.
//
// The reader records each keyframe as a small plain record; the property
// and keyframe objects a run plays (LKBSequenceProperty, LKBKeyframe) are
// made from them the first time a run asks for them, then kept. The reader
// fills one list per node record, reused from node to node, and the
// animation manager copies it into the lists it shares among all nodes
// (LKBAnimatedNodes).
//
// Properties, and the sprite frames of keyframe records, are retained
// while listed. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lark {
class Ref;
}

namespace larkbuilder {

class LKBSequenceProperty;

// One keyframe as a document codes it; which fields count depends on the
// property kind (a pair, degrees, a flag, a byte, a colour, a sprite frame).
struct LKBKeyframeRecord {
    float time = 0.0f;
    int32_t easingType = 0;
    float easingOpt = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t bytes[3] = {0, 0, 0};
    bool flag = false;
    // Retained by the list the record joins.
    lark::Ref* object = nullptr;
};

// A new property (one reference, the caller's) holding one keyframe per
// record, with the value the records' kind gives.
LKBSequenceProperty* makeSequenceProperty(const std::string& name, int32_t kind,
                                          const LKBKeyframeRecord* records, std::size_t count);

class LKBNodeProperties {
public:
    static constexpr uint32_t kNoNameId = UINT32_MAX;
    struct Entry {
        int32_t sequenceId;
        std::string name;
        // The animation manager's number for the name, kNoNameId when the
        // list was filled without one.
        uint32_t nameId;
        int32_t kind;
        // Null until first asked for when the keyframes are records.
        LKBSequenceProperty* property;
        std::size_t firstRecord;
        std::size_t recordCount;
    };

    LKBNodeProperties() = default;
    ~LKBNodeProperties();
    LKBNodeProperties(LKBNodeProperties&& other) noexcept;
    LKBNodeProperties& operator=(LKBNodeProperties&& other) noexcept;
    LKBNodeProperties(const LKBNodeProperties&) = delete;
    LKBNodeProperties& operator=(const LKBNodeProperties&) = delete;

    // Enters a made property under the id and name, in place of one entered
    // there before. Null is ignored.
    void set(int32_t sequenceId, const std::string& name, LKBSequenceProperty* property);
    // Starts a property of keyframe records under the id and name, in place
    // of one entered there before; addRecord appends to it.
    void begin(int32_t sequenceId, const std::string& name, int32_t kind, uint32_t nameId = kNoNameId);
    void addRecord(const LKBKeyframeRecord& record);
    // Drops every property of the sequence.
    void clearSequence(int32_t sequenceId);

    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    void reserve(std::size_t entries, std::size_t records);
    // Empties the list and keeps its room, for the next node.
    void clear();
    const std::vector<LKBKeyframeRecord>& records() const { return _records; }
    const Entry& entry(std::size_t index) const { return _entries[index]; }
    // The property of an entry, made from its records on first use.
    LKBSequenceProperty* property(std::size_t index);

private:
    void releaseAll();
    // The entry under the id and name, emptied, or a new one at the end.
    Entry& place(int32_t sequenceId, const std::string& name, uint32_t nameId);

    std::vector<Entry> _entries;
    std::vector<LKBKeyframeRecord> _records;
    // The entry addRecord appends to.
    std::size_t _begun = 0;
};

}  // namespace larkbuilder
