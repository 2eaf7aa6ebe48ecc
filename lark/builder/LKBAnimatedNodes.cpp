/*
 * Keeps the animation data of many nodes in flat lists joined by index: a slot per node, with its
 * property entries, keyframe records, base values and objects. Names become small ids, and a hash
 * table leads from a node's address to its slot. To fill a node, call slotOf, then
 * beginProperties, then beginProperty with addRecord, or addProperty; abandonProperties undoes an
 * unfinished fill. Property and value objects are built from the compact records when first asked
 * for. A stored life flag tells a node from a later one at the same address.
 */
#include "lark/builder/LKBAnimatedNodes.h"

#include <algorithm>
#include <utility>

#include "lark/base/Ref.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"

namespace larkbuilder {

// The kind decides which fields of the record are read; the others are ignored. Sprite frames go
// through setObject and the rest through setValue. An unknown kind gives a keyframe with time and
// easing but no value.
void LKBAnimatedNodes::fillKeyframe(const LKBKeyframeRecord& record, int32_t kind, LKBKeyframe* keyframe) {
    keyframe->setTime(record.time);
    keyframe->setEasingType(record.easingType);
    keyframe->setEasingOpt(record.easingOpt);
    switch (static_cast<LKBPropertyKind>(kind)) {
        case LKBPropertyKind::POSITION:
        case LKBPropertyKind::SCALE_PAIR:
        case LKBPropertyKind::FLOAT_PAIR:
            keyframe->setValue(lark::Value(lark::ValueVector{lark::Value(record.x), lark::Value(record.y)}));
            break;
        case LKBPropertyKind::DEGREES:
            keyframe->setValue(lark::Value(record.x));
            break;
        case LKBPropertyKind::FLAG:
            keyframe->setValue(lark::Value(record.flag));
            break;
        case LKBPropertyKind::SPRITE_FRAME:
            keyframe->setObject(record.object);
            break;
        case LKBPropertyKind::BYTE:
            keyframe->setValue(lark::Value(record.bytes[0]));
            break;
        case LKBPropertyKind::COLOR:
            keyframe->setValue(lark::Value(lark::ValueMap{{"r", lark::Value(record.bytes[0])},
                                                          {"g", lark::Value(record.bytes[1])},
                                                          {"b", lark::Value(record.bytes[2])}}));
            break;
        default:
            break;
    }
}

namespace {

// Below this many names a scan beats hashing the name.
constexpr std::size_t kScannedNames = 8;

uint64_t hashNode(const lark::Node* node) {
    // Multiplying by an odd number keeps the zero low bits of an aligned address, and the table
    // masks off all but the low bits. Folding the upper half down is what spreads such addresses
    // over the cells.
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

}  // namespace

LKBAnimatedNodes::~LKBAnimatedNodes() {
    // Each retained reference is given up once. Entries and objects released earlier were set to
    // null and are skipped, while records of replaced entries are still in the list and are
    // released in the loop below.
    releaseEntries(0, static_cast<uint32_t>(_entries.size()));
    for (const LKBKeyframeRecord& record : _records) {
        if (record.object != nullptr) {
            record.object->release();
        }
    }
    for (const Object& object : _objects) {
        if (object.object != nullptr) {
            object.object->release();
        }
    }
}

// --- names

uint32_t LKBAnimatedNodes::findName(const std::string& name) const {
    if (_names.size() <= kScannedNames) {
        for (std::size_t i = 0; i < _names.size(); ++i) {
            if (*_names[i] == name) {
                return static_cast<uint32_t>(i);
            }
        }
        return kNone;
    }
    auto found = _nameIds.find(name);
    return found != _nameIds.end() ? found->second : kNone;
}

// Ids are positions in _names, handed out from 0 in order of first use. The same name gets the
// same id again, so the lists can compare ids instead of strings.
uint32_t LKBAnimatedNodes::nameId(const std::string& name) {
    const uint32_t found = findName(name);
    if (found != kNone) {
        return found;
    }
    const auto id = static_cast<uint32_t>(_names.size());
    // The map's keys stay put, so the list points at them.
    auto entry = _nameIds.emplace(name, id).first;
    _names.push_back(&entry->first);
    return id;
}

// --- slots

lark::Node* LKBAnimatedNodes::liveNode(uint32_t slot) const {
    const Slot& s = _slots[slot];
    // Null stands both for a dropped slot and for a node that has died but whose slot has not been
    // dropped yet.
    return s.node != nullptr && isLive(s) ? const_cast<lark::Node*>(s.node) : nullptr;
}

uint32_t LKBAnimatedNodes::findSlot(const lark::Node* node) const {
    if (node == nullptr || _index.empty()) {
        return kNone;
    }
    const uint32_t position = indexPosition(node);
    if (_index[position].node != node) {
        return kNone;
    }
    const uint32_t slot = _index[position].slot;
    // Being const, this reports a dead node's slot as kNone but leaves it in place; slotOf,
    // moveNode or forgetDeadNodes may drop it later.
    return isLive(_slots[slot]) ? slot : kNone;
}

uint32_t LKBAnimatedNodes::slotOf(lark::Node* node) {
    // Consecutive calls for one node skip the hash lookup. The life check is needed here too,
    // since a new node can sit at the address of a dead one.
    if (_lastSlot != kNone && _slots[_lastSlot].node == node && isLive(_slots[_lastSlot])) {
        return _lastSlot;
    }
    uint32_t position = _index.empty() ? kNone : indexPosition(node);
    if (position != kNone && _index[position].node == node) {
        const uint32_t slot = _index[position].slot;
        if (isLive(_slots[slot])) {
            _lastSlot = slot;
            return slot;
        }
        // A node that died left its slot at this address.
        dropSlot(slot);
        // Dropping the slot erased an index cell and may have shifted others, so the probed
        // position is stale. kNone sends the new node through indexInsert, which probes again.
        position = kNone;
    }
    const auto slot = static_cast<uint32_t>(_slots.size());
    // The node must not be null, as its life flag is read here. The flag is stored beside the
    // address so that a later node reusing the address can be told apart.
    _slots.push_back({node, node->getLifeFlag(), 0, 0, kNone, kNone, kNone});
    // The probe above found the empty cell the node goes in, unless the
    // table must grow first.
    if (position != kNone && 2 * (_indexUsed + 1) <= _index.size()) {
        _index[position] = IndexCell{node, slot};
        ++_indexUsed;
    } else {
        indexInsert(node, slot);
    }
    _lastSlot = slot;
    return slot;
}

void LKBAnimatedNodes::forgetDeadNodes() {
    for (uint32_t slot = 0; slot < _slots.size(); ++slot) {
        if (_slots[slot].node != nullptr && !isLive(_slots[slot])) {
            // A dropped slot is emptied, not removed, so the numbers of the other slots stay
            // valid.
            dropSlot(slot);
        }
    }
}

// The slot keeps its number and everything it lists and merely changes its node. If the
// destination already had a slot, that slot's data is dropped in favour of the moved data.
void LKBAnimatedNodes::moveNode(lark::Node* from, lark::Node* to) {
    if (from == nullptr || to == nullptr || from == to || _index.empty()) {
        return;
    }
    const uint32_t position = indexPosition(from);
    if (_index[position].node != from) {
        return;
    }
    const uint32_t moved = _index[position].slot;
    indexErase(from);
    // The destination is looked up after the erase, because erasing can shift its cell.
    if (!_index.empty() && _index[indexPosition(to)].node == to) {
        dropSlot(_index[indexPosition(to)].slot);
    }
    _slots[moved].node = to;
    // The flag must change together with the address, or the slot would be judged by the life of
    // the old node.
    _slots[moved].alive = to->getLifeFlag();
    indexInsert(to, moved);
}

void LKBAnimatedNodes::dropSlot(uint32_t slot) {
    Slot& s = _slots[slot];
    if (s.node == nullptr) {
        return;
    }
    // The index is cleared while s.node still holds the address the lookup needs; the slot itself
    // is reset last.
    indexErase(s.node);
    releaseEntries(s.firstEntry, s.entryCount);
    for (uint32_t i = s.firstObject; i != kNone; i = _objects[i].next) {
        if (_objects[i].object != nullptr) {
            _objects[i].object->release();
            _objects[i].object = nullptr;
        }
    }
    // What the slot listed stays in the lists, unused, until they go.
    s = Slot{nullptr, nullptr, 0, 0, kNone, kNone, kNone};
    if (_lastSlot == slot) {
        _lastSlot = kNone;
    }
    // Losing the slot being filled ends the fill, so later addRecord or addProperty calls do
    // nothing instead of writing to an emptied slot.
    if (_filling == slot) {
        _filling = kNone;
        _currentEntry = kNone;
    }
}

// Clearing the pointer makes a second pass over the same range harmless. That matters because
// dropSlot leaves its entries in the list and the destructor visits them again.
void LKBAnimatedNodes::releaseEntries(uint32_t first, uint32_t count) {
    for (uint32_t i = first; i < first + count; ++i) {
        if (_entries[i].property != nullptr) {
            _entries[i].property->release();
            _entries[i].property = nullptr;
        }
    }
}

// --- sizes

namespace {

// The index cells for that many nodes: a power of two, at most half full.
std::size_t indexCellsFor(std::size_t nodes, std::size_t smallest) {
    // The smallest size must be a nonzero power of two. For 20 nodes starting at 16 cells the size
    // goes 16, 32, 64 and stops, since 64 >= 40.
    std::size_t cells = smallest;
    while (cells < 2 * nodes) {
        cells *= 2;
    }
    return cells;
}

}  // namespace

void LKBAnimatedNodes::reserveFor(std::size_t bytes) {
    // The hint counts only while no record storage exists; later calls return at once.
    if (_records.capacity() != 0) {
        return;
    }
    // A hint, so bounded: past this the lists grow as they fill.
    constexpr std::size_t kMostHintedBytes = 256 * 1024;
    bytes = std::min(bytes, kMostHintedBytes);
    // A keyframe takes about a dozen bytes of a document, a property twice
    // that, a node's record with its base values a few dozen more.
    _records.reserve(bytes / 12);
    _entries.reserve(bytes / 24);
    _baseValues.reserve(bytes / 32);
    const std::size_t nodes = bytes / 64;
    _slots.reserve(nodes);
    // An index in use must not be assigned afresh, as that would lose its cells.
    if (_index.empty()) {
        _index.assign(indexCellsFor(nodes, kSmallestIndex), IndexCell{nullptr, 0});
    }
}

void LKBAnimatedNodes::fitToSize() {
    const auto fit = [](auto& list) {
        // Small slack is left alone to avoid a pointless copy: a list of 100 elements is shrunk
        // only when its capacity exceeds 264. Shrinking may move the elements, so references into
        // these lists must not be kept across the call.
        if (list.capacity() > 2 * list.size() + 64) {
            list.shrink_to_fit();
        }
    };
    fit(_records);
    fit(_entries);
    fit(_baseValues);
    fit(_slots);
    const std::size_t cells = indexCellsFor(_indexUsed, kSmallestIndex);
    if (_index.size() > 2 * cells) {
        indexResize(cells);
    }
}

// --- node index

uint32_t LKBAnimatedNodes::indexPosition(const lark::Node* node) const {
    // The result is the node's own cell or the empty cell where it would go, so callers must
    // compare the node. The table must not be empty, its size must be a power of two for the mask
    // to work, and one cell must be free for the probe to end.
    const std::size_t mask = _index.size() - 1;
    std::size_t position = hashNode(node) & mask;
    while (_index[position].node != nullptr && _index[position].node != node) {
        position = (position + 1) & mask;
    }
    return static_cast<uint32_t>(position);
}

void LKBAnimatedNodes::indexInsert(const lark::Node* node, uint32_t slot) {
    // At most half full, so every probe ends at an empty cell.
    if (2 * (_indexUsed + 1) > _index.size()) {
        // With 16 cells the eighth node still fits, as 2 * 8 = 16; the ninth would need 18 and
        // doubles the table first.
        indexGrow();
    }
    // The cell is found after any growth, because growing replaces the table. Overwriting a node's
    // existing cell leaves the count unchanged.
    IndexCell& cell = _index[indexPosition(node)];
    if (cell.node == nullptr) {
        ++_indexUsed;
    }
    cell = IndexCell{node, slot};
}

void LKBAnimatedNodes::indexErase(const lark::Node* node) {
    if (_index.empty()) {
        return;
    }
    const std::size_t mask = _index.size() - 1;
    std::size_t hole = indexPosition(node);
    if (_index[hole].node != node) {
        return;
    }
    _index[hole].node = nullptr;
    --_indexUsed;
    // Later cells of the run move up into the hole when their own start
    // lies at or before it, so no probe stops short of them.
    for (std::size_t next = (hole + 1) & mask; _index[next].node != nullptr; next = (next + 1) & mask) {
        const std::size_t home = hashNode(_index[next].node) & mask;
        // The second form handles a run that wraps past the end. With 8 cells, hole 2 and next 4,
        // a home of 1 or 2 moves, while 3 or 4 stays. With hole 6 and next 0, a home of 6 moves,
        // while 7 or 0 stays, since its probe starts after the hole.
        const bool movable = next > hole ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            _index[hole] = _index[next];
            _index[next].node = nullptr;
            // The vacated cell is the new hole, and the walk goes on until an empty cell ends the
            // run.
            hole = next;
        }
    }
}

void LKBAnimatedNodes::indexGrow() {
    indexResize(_index.empty() ? kSmallestIndex : 2 * _index.size());
}

void LKBAnimatedNodes::indexResize(std::size_t cells) {
    std::vector<IndexCell> old = std::move(_index);
    _index.assign(cells, IndexCell{nullptr, 0});
    _indexUsed = 0;
    for (const IndexCell& cell : old) {
        if (cell.node != nullptr) {
            // The mask depends on the table size, so each occupied cell is probed anew. Slot
            // numbers are copied unchanged.
            _index[indexPosition(cell.node)] = cell;
            ++_indexUsed;
        }
    }
}

// --- properties

void LKBAnimatedNodes::beginProperties(uint32_t slot) {
    Slot& s = _slots[slot];
    // Filling a node again discards its previous properties. The new range starts at the end of
    // _entries, and the old cells stay behind with null pointers.
    releaseEntries(s.firstEntry, s.entryCount);
    s.firstEntry = static_cast<uint32_t>(_entries.size());
    s.entryCount = 0;
    _filling = slot;
    _currentEntry = kNone;
    // Marks where this fill's records begin, so that abandonProperties can cut them off again.
    _fillingRecords = _records.size();
}

LKBAnimatedNodes::Entry& LKBAnimatedNodes::placeEntry(int32_t sequenceId, uint32_t nameId, int32_t kind) {
    // Needs a fill in progress. The returned reference is good until the next entry is added,
    // which may move the list.
    Slot& s = _slots[_filling];
    // The node being filled lists its entries last.
    for (uint32_t i = s.firstEntry; i < s.firstEntry + s.entryCount; ++i) {
        Entry& entry = _entries[i];
        if (entry.sequenceId == sequenceId && entry.nameId == nameId) {
            releaseEntries(i, 1);
            // Records of a replaced entry stay unused in the list.
            entry.kind = kind;
            // Records are appended at the end of the list, so an entry's range has to start at the
            // current end. A repeated pair of sequence and name keeps its place in the order but
            // starts over with no keyframes.
            entry.firstRecord = static_cast<uint32_t>(_records.size());
            entry.recordCount = 0;
            _currentEntry = i;
            return entry;
        }
    }
    _currentEntry = static_cast<uint32_t>(_entries.size());
    _entries.push_back(Entry{sequenceId, nameId, kind, nullptr, static_cast<uint32_t>(_records.size()), 0});
    ++s.entryCount;
    return _entries.back();
}

void LKBAnimatedNodes::clearSequence(int32_t sequenceId) {
    if (_filling == kNone) {
        return;
    }
    Slot& s = _slots[_filling];
    const auto begin = _entries.begin() + s.firstEntry;
    const auto end = begin + s.entryCount;
    // Ids rarely repeat within a node: most calls find nothing to drop.
    if (std::none_of(begin, end,
                     [sequenceId](const Entry& entry) { return entry.sequenceId == sequenceId; })) {
        return;
    }
    uint32_t kept = s.firstEntry;
    for (uint32_t i = s.firstEntry; i < s.firstEntry + s.entryCount; ++i) {
        if (_entries[i].sequenceId == sequenceId) {
            releaseEntries(i, 1);
        } else {
            // Kept entries slide down in order: sequence ids 1, 2, 1, 3 with 1 cleared leave 2, 3.
            // The property pointer moves without a retain, and the leftover copies are cut off
            // below without a release, so the reference count stays right.
            _entries[kept++] = _entries[i];
        }
    }
    // Cutting the shared list is possible because the node being filled has its entries last.
    _entries.resize(kept);
    s.entryCount = kept - s.firstEntry;
    // Entries may have moved, so the remembered index no longer holds; a new beginProperty is
    // needed before more records.
    _currentEntry = kNone;
}

void LKBAnimatedNodes::beginProperty(int32_t sequenceId, uint32_t nameId, int32_t kind) {
    if (_filling != kNone) {
        placeEntry(sequenceId, nameId, kind);
    }
}

void LKBAnimatedNodes::addRecord(const LKBKeyframeRecord& record) {
    if (_currentEntry == kNone) {
        // Without a current entry the record is dropped, for example after addProperty or
        // clearSequence.
        return;
    }
    if (record.object != nullptr) {
        // This reference belongs to the record and is released by abandonProperties or the
        // destructor.
        record.object->retain();
    }
    _records.push_back(record);
    ++_entries[_currentEntry].recordCount;
}

void LKBAnimatedNodes::addProperty(int32_t sequenceId, uint32_t nameId, LKBSequenceProperty* property) {
    if (_filling == kNone || property == nullptr) {
        return;
    }
    // Retained before placeEntry, which releases a replaced property: if that is the same object,
    // it could otherwise be destroyed here.
    property->retain();
    placeEntry(sequenceId, nameId, property->getType()).property = property;
    // A ready-made property brings its own keyframes, so following records must not be counted to
    // its entry.
    _currentEntry = kNone;
}

void LKBAnimatedNodes::abandonProperties() {
    if (_filling == kNone) {
        return;
    }
    Slot& s = _slots[_filling];
    releaseEntries(s.firstEntry, s.entryCount);
    _entries.resize(s.firstEntry);
    s.entryCount = 0;
    // Only records added since beginProperties are released and removed. Properties the node had
    // before that call are already gone, so it ends with none.
    for (std::size_t i = _fillingRecords; i < _records.size(); ++i) {
        if (_records[i].object != nullptr) {
            _records[i].object->release();
        }
    }
    _records.resize(_fillingRecords);
    _filling = kNone;
    _currentEntry = kNone;
}

LKBSequenceProperty* LKBAnimatedNodes::property(uint32_t index) {
    Entry& entry = _entries[index];
    // Built on the first request and then kept, with the entry owning the reference from new.
    // Records added to the entry after that are not picked up by the finished property.
    if (entry.property == nullptr) {
        auto* made = new LKBSequenceProperty();
        made->setName(name(entry.nameId));
        made->setType(entry.kind);
        made->getKeyframes().reserve(entry.recordCount);
        // A property without keyframes may begin past the last record:
        // nothing is read there.
        for (uint32_t i = 0; i < entry.recordCount; ++i) {
            auto* keyframe = new LKBKeyframe();
            fillKeyframe(_records[entry.firstRecord + i], entry.kind, keyframe);
            made->getKeyframes().pushBack(keyframe);
            // Gives up the creating reference and leaves the keyframe to the list.
            keyframe->release();
        }
        entry.property = made;
    }
    return entry.property;
}

// --- base values

LKBAnimatedNodes::BaseValue& LKBAnimatedNodes::baseValueSlot(uint32_t slot, uint32_t nameId) {
    // Finds the value of that name or appends one at the end of the slot's chain. The returned
    // reference is good until another base value is added.
    Slot& s = _slots[slot];
    for (uint32_t i = s.firstBase; i != kNone; i = _baseValues[i].next) {
        if (_baseValues[i].nameId == nameId) {
            // A value made before stays where it was for whoever holds it.
            _baseValues[i].boxed = kNone;
            return _baseValues[i];
        }
    }
    const auto index = static_cast<uint32_t>(_baseValues.size());
    _baseValues.push_back(BaseValue{nameId, kNone, BaseForm::NUMBER, 0.0f, 0.0f, 0, kNone});
    // Links are indexes, not pointers, so they survive growth of the list.
    if (s.lastBase != kNone) {
        _baseValues[s.lastBase].next = index;
    } else {
        s.firstBase = index;
    }
    s.lastBase = index;
    return _baseValues.back();
}

void LKBAnimatedNodes::setBaseValue(uint32_t slot, uint32_t nameId, lark::Value&& value) {
    if (value.getType() == lark::Value::Type::FLOAT) {
        // Floats are stored in the base value itself, without a Value object until baseValue is
        // asked for one.
        setBaseNumber(slot, nameId, value.asFloat());
        return;
    }
    BaseValue& base = baseValueSlot(slot, nameId);
    base.form = BaseForm::BOXED;
    base.boxed = static_cast<uint32_t>(_boxedValues.size());
    _boxedValues.push_back(std::move(value));
}

void LKBAnimatedNodes::setBaseNumber(uint32_t slot, uint32_t nameId, float number) {
    BaseValue& base = baseValueSlot(slot, nameId);
    base.form = BaseForm::NUMBER;
    base.x = number;
}

void LKBAnimatedNodes::setBasePair(uint32_t slot, uint32_t nameId, float x, float y, int32_t type) {
    BaseValue& base = baseValueSlot(slot, nameId);
    base.form = BaseForm::PAIR;
    base.x = x;
    base.y = y;
    base.type = type;
}

uint32_t LKBAnimatedNodes::findBaseValue(uint32_t slot, uint32_t nameId) const {
    for (uint32_t i = _slots[slot].firstBase; i != kNone; i = _baseValues[i].next) {
        if (_baseValues[i].nameId == nameId) {
            return i;
        }
    }
    return kNone;
}

const lark::Value& LKBAnimatedNodes::baseValue(uint32_t index) const {
    BaseValue& base = _baseValues[index];
    // The object is made at the first read and reused after that. A pair of 3 and 4 with type 1
    // becomes the list 3, 4, 1. BOXED values do not get here, since setBaseValue gave them an
    // index.
    if (base.boxed == kNone) {
        base.boxed = static_cast<uint32_t>(_boxedValues.size());
        if (base.form == BaseForm::PAIR) {
            lark::ValueVector numbers;
            numbers.reserve(3);
            numbers.emplace_back(base.x);
            numbers.emplace_back(base.y);
            numbers.emplace_back(base.type);
            _boxedValues.emplace_back(std::move(numbers));
        } else {
            _boxedValues.emplace_back(base.x);
        }
    }
    return _boxedValues[base.boxed];
}

// --- objects

void LKBAnimatedNodes::setObject(uint32_t slot, uint32_t nameId, lark::Ref* object) {
    Slot& s = _slots[slot];
    // Pointing at the link instead of the element lets the first object be removed in the same way
    // as a later one.
    uint32_t* link = &s.firstObject;
    while (*link != kNone && _objects[*link].nameId != nameId) {
        link = &_objects[*link].next;
    }
    if (*link != kNone) {
        Object& stored = _objects[*link];
        // The new object is retained before the old one is released, so storing the same object
        // again does not destroy it.
        if (object != nullptr) {
            object->retain();
        }
        if (stored.object != nullptr) {
            stored.object->release();
        }
        stored.object = object;
        // Storing null removes the name. The cell stays in _objects, unlinked and holding null,
        // and the destructor skips it.
        if (object == nullptr) {
            *link = stored.next;
        }
        return;
    }
    if (object == nullptr) {
        return;
    }
    object->retain();
    // New objects go last, so a walk meets them in the order first stored.
    *link = static_cast<uint32_t>(_objects.size());
    // The link may lie inside _objects, so it is written before this call, which can move the
    // list.
    _objects.push_back(Object{nameId, kNone, object});
}

// The result is not retained for the caller; the store keeps its reference until the object is
// replaced, removed or dropped with its slot.
lark::Ref* LKBAnimatedNodes::findObject(uint32_t slot, uint32_t nameId) const {
    for (uint32_t i = _slots[slot].firstObject; i != kNone; i = _objects[i].next) {
        if (_objects[i].nameId == nameId) {
            return _objects[i].object;
        }
    }
    return nullptr;
}

}  // namespace larkbuilder
