// What an animation manager knows of every animated node of its document:
// the node's properties per sequence with their keyframes, its document
// values (base values) and the sprite frames of its animated sprite-frame
// properties.
//
// A large document animates a few properties of each of many nodes, so
// everything lies in a handful of lists shared by all nodes, freed in one
// go; a node is known by a small slot number, found through one open
// table. Property names are kept once and referred to by number. Keyframes
// are kept as the small plain records the reader decodes, and runs play
// them as they are (LKBPropertyTimeline); property and keyframe objects
// (LKBSequenceProperty, LKBKeyframe) are made of them only for a caller
// that asks for them (property), then kept. A slot
// holds the node's life flag: a node that died is dropped, and a node made
// later at the same address starts afresh.
//
// Properties, keyframe sprite frames and objects are retained while listed.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Value.h"

namespace lark {
class Node;
class Ref;
}  // namespace lark

namespace larkbuilder {

class LKBKeyframe;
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
    // Retained by the store the record joins.
    lark::Ref* object = nullptr;
};

class LKBAnimatedNodes {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Entry {
        int32_t sequenceId;
        uint32_t nameId;
        int32_t kind;
        // Null until first asked for when the keyframes are records.
        LKBSequenceProperty* property;
        uint32_t firstRecord;
        uint32_t recordCount;
    };

    LKBAnimatedNodes() = default;
    ~LKBAnimatedNodes();
    LKBAnimatedNodes(const LKBAnimatedNodes&) = delete;
    LKBAnimatedNodes& operator=(const LKBAnimatedNodes&) = delete;

    // --- names
    uint32_t nameId(const std::string& name);
    // kNone when the name was never listed.
    uint32_t findName(const std::string& name) const;
    const std::string& name(uint32_t id) const { return *_names[id]; }
    std::size_t nameCount() const { return _names.size(); }

    // --- slots
    // The node's slot, made on first use.
    uint32_t slotOf(lark::Node* node);
    // The live node's slot, or kNone.
    uint32_t findSlot(const lark::Node* node) const;
    std::size_t slotCount() const { return _slots.size(); }
    // Null when the slot was dropped or its node died.
    lark::Node* liveNode(uint32_t slot) const;
    void forgetDeadNodes();
    // Everything listed for `from` now belongs to `to`, in place of what
    // `to` had.
    void moveNode(lark::Node* from, lark::Node* to);

    // --- sizes
    // Room, before a document's first animated node, for what its remaining
    // `bytes` usually hold (a hint: the lists still grow past it), so they
    // do not grow step by step while it is read.
    void reserveFor(std::size_t bytes);
    // Gives back room that a document left mostly unused.
    void fitToSize();

    // --- properties, filled one node at a time
    // Starts the slot's properties afresh; the calls below add to them
    // until endProperties or abandonProperties.
    void beginProperties(uint32_t slot);
    // Drops what the node lists under the sequence.
    void clearSequence(int32_t sequenceId);
    // Starts a property of keyframe records, in place of one listed under
    // the id and name; addRecord appends to it.
    void beginProperty(int32_t sequenceId, uint32_t nameId, int32_t kind);
    void addRecord(const LKBKeyframeRecord& record);
    // Lists a made property (retained) in place of one listed under the id
    // and name.
    void addProperty(int32_t sequenceId, uint32_t nameId, LKBSequenceProperty* property);
    void endProperties() { _filling = kNone; }
    // Takes back everything added since beginProperties.
    void abandonProperties();
    uint32_t firstEntry(uint32_t slot) const { return _slots[slot].firstEntry; }
    uint32_t entryCount(uint32_t slot) const { return _slots[slot].entryCount; }
    const Entry& entry(uint32_t index) const { return _entries[index]; }
    // The property of an entry, made from its records on first use.
    LKBSequenceProperty* property(uint32_t index);
    // A record of an entry (firstRecord up to firstRecord + recordCount).
    // Records stay where they are once read: a running timeline reads them
    // by index.
    const LKBKeyframeRecord& record(uint32_t index) const { return _records[index]; }
    // Fills a fresh keyframe with what a record stands for, as the reader
    // has always made it (the value by property kind); a run's keyframe of
    // the moment lives on the stack.
    static void fillKeyframe(const LKBKeyframeRecord& record, int32_t kind, LKBKeyframe* keyframe);

    // --- base values, in the order first recorded under their names
    // Replaces the slot's base value of that name. A number (FLOAT) is kept
    // as one, and a position or scale pair as its three numbers, until the
    // value is asked for: most never are.
    void setBaseValue(uint32_t slot, uint32_t nameId, lark::Value&& value);
    // The pair's value is [x (FLOAT), y (FLOAT), type (INTEGER)].
    void setBasePair(uint32_t slot, uint32_t nameId, float x, float y, int32_t type);
    void setBaseNumber(uint32_t slot, uint32_t nameId, float number);
    // The index of the slot's base value of that name, kNone when none.
    uint32_t findBaseValue(uint32_t slot, uint32_t nameId) const;
    uint32_t firstBaseValue(uint32_t slot) const { return _slots[slot].firstBase; }
    uint32_t nextBaseValue(uint32_t index) const { return _baseValues[index].next; }
    uint32_t baseValueName(uint32_t index) const { return _baseValues[index].nameId; }
    // Stays valid while the store lives, whatever is set later.
    const lark::Value& baseValue(uint32_t index) const;

    // --- objects
    struct Object {
        uint32_t nameId;
        uint32_t next;
        lark::Ref* object;
    };
    // Retains the object and releases the one stored before; null removes.
    void setObject(uint32_t slot, uint32_t nameId, lark::Ref* object);
    lark::Ref* findObject(uint32_t slot, uint32_t nameId) const;
    uint32_t firstObject(uint32_t slot) const { return _slots[slot].firstObject; }
    const Object& object(uint32_t index) const { return _objects[index]; }

private:
    struct Slot {
        const lark::Node* node;
        std::shared_ptr<const bool> alive;
        uint32_t firstEntry;
        uint32_t entryCount;
        uint32_t firstBase;
        uint32_t lastBase;
        uint32_t firstObject;
    };

    enum class BaseForm : uint8_t { NUMBER, PAIR, BOXED };
    struct BaseValue {
        uint32_t nameId;
        uint32_t next;
        BaseForm form;
        float x;
        float y;
        int32_t type;
        // The made value in _boxedValues; kNone until asked for.
        uint32_t boxed;
    };

    bool isLive(const Slot& slot) const { return slot.alive && *slot.alive; }
    // The slot's base value of that name, or a new one, without its value.
    BaseValue& baseValueSlot(uint32_t slot, uint32_t nameId);
    // Releases what the slot lists and forgets its node.
    void dropSlot(uint32_t slot);
    void releaseEntries(uint32_t first, uint32_t count);
    // The entry of the node being filled under the id and name, emptied,
    // or a new one.
    Entry& placeEntry(int32_t sequenceId, uint32_t nameId, int32_t kind);

    // The node index: open addressing, linear probing, power-of-two size.
    uint32_t indexPosition(const lark::Node* node) const;
    void indexInsert(const lark::Node* node, uint32_t slot);
    void indexErase(const lark::Node* node);
    void indexGrow();
    // Rebuilds the index with that many cells (a power of two, at least
    // twice the nodes listed).
    void indexResize(std::size_t cells);
    static constexpr std::size_t kSmallestIndex = 64;

    std::vector<Slot> _slots;
    std::vector<Entry> _entries;
    std::vector<LKBKeyframeRecord> _records;
    // Mutable: values are made when first asked for. Made values never
    // move, so what baseValue hands out stays put.
    mutable std::vector<BaseValue> _baseValues;
    mutable std::deque<lark::Value> _boxedValues;
    std::vector<Object> _objects;
    struct IndexCell {
        const lark::Node* node;
        uint32_t slot;
    };
    std::vector<IndexCell> _index;
    std::size_t _indexUsed = 0;
    // The slot slotOf gave last: the reader asks for one node many times
    // in a row.
    uint32_t _lastSlot = kNone;
    // The slot being filled, the entry addRecord appends to and where the
    // node's records began.
    uint32_t _filling = kNone;
    uint32_t _currentEntry = kNone;
    std::size_t _fillingRecords = 0;
    std::vector<const std::string*> _names;
    std::unordered_map<std::string, uint32_t> _nameIds;
};

}  // namespace larkbuilder
