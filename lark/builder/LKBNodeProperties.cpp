/*
 * Keeps the entries in one list and their keyframe records in another, where an entry names its
 * run of records by first index and count. An entry is filled by begin and the addRecord calls
 * after it, or gets a finished property through set; property() builds the objects on first use
 * and keeps them. Replacing or dropping an entry releases its property at once, but its records
 * and the objects they hold stay until releaseAll, which keeps the other entries' start indexes
 * valid.
 */
#include "lark/builder/LKBNodeProperties.h"

#include <algorithm>
#include <utility>

#include "lark/base/Value.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/LKBTypes.h"

namespace larkbuilder {

namespace {

// The keyframe a record stands for: the value by property kind, as the
// reader has always made it.
LKBKeyframe* makeKeyframe(const LKBKeyframeRecord& record, int32_t kind) {
    auto* keyframe = new LKBKeyframe();
    keyframe->setTime(record.time);
    keyframe->setEasingType(record.easingType);
    keyframe->setEasingOpt(record.easingOpt);
    // Only the fields the kind uses are read; a kind not listed here gives a keyframe with its
    // time and easing but neither value nor object.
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
    return keyframe;
}

}  // namespace

LKBSequenceProperty* makeSequenceProperty(const std::string& name, int32_t kind,
                                          const LKBKeyframeRecord* records, std::size_t count) {
    auto* made = new LKBSequenceProperty();
    made->setName(name);
    made->setType(kind);
    made->getKeyframes().reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        LKBKeyframe* keyframe = makeKeyframe(records[i], kind);
        made->getKeyframes().pushBack(keyframe);
        keyframe->release();
    }
    return made;
}

LKBNodeProperties::~LKBNodeProperties() {
    releaseAll();
}

LKBNodeProperties::LKBNodeProperties(LKBNodeProperties&& other) noexcept
    : _entries(std::move(other._entries)), _records(std::move(other._records)), _begun(other._begun) {
    // The other list is emptied so that its destructor finds nothing to release: the references
    // now belong to this one.
    other._entries.clear();
    other._records.clear();
}

LKBNodeProperties& LKBNodeProperties::operator=(LKBNodeProperties&& other) noexcept {
    if (this != &other) {
        // The references held so far must go before the lists are overwritten, since raw pointers
        // release nothing by themselves.
        releaseAll();
        _entries = std::move(other._entries);
        _records = std::move(other._records);
        _begun = other._begun;
        other._entries.clear();
        other._records.clear();
    }
    return *this;
}

void LKBNodeProperties::clear() {
    releaseAll();
    _entries.clear();
    _records.clear();
    _begun = 0;
}

void LKBNodeProperties::reserve(std::size_t entries, std::size_t records) {
    _entries.reserve(entries);
    _records.reserve(records);
}

LKBNodeProperties::Entry& LKBNodeProperties::place(int32_t sequenceId, const std::string& name,
                                                   uint32_t nameId) {
    for (Entry& entry : _entries) {
        // Name ids decide only when both sides have one; otherwise the strings are compared, so an
        // entry made by set, which has no id, is still found by a begin that has one.
        const bool sameName =
            nameId != kNoNameId && entry.nameId != kNoNameId ? entry.nameId == nameId : entry.name == name;
        if (entry.sequenceId == sequenceId && sameName) {
            if (entry.property != nullptr) {
                entry.property->release();
                entry.property = nullptr;
            }
            // Records of a replaced entry stay unused in the list.
            entry.recordCount = 0;
            return entry;
        }
    }
    _entries.push_back({sequenceId, name, nameId, 0, nullptr, 0, 0});
    return _entries.back();
}

void LKBNodeProperties::set(int32_t sequenceId, const std::string& name, LKBSequenceProperty* property) {
    if (property == nullptr) {
        return;
    }
    // Retained before place runs: if this same property is already entered there, place releases
    // it, and that could be its last reference.
    property->retain();
    Entry& entry = place(sequenceId, name, kNoNameId);
    entry.kind = property->getType();
    entry.property = property;
}

void LKBNodeProperties::begin(int32_t sequenceId, const std::string& name, int32_t kind, uint32_t nameId) {
    Entry& entry = place(sequenceId, name, nameId);
    entry.kind = kind;
    // The records of one entry lie together: they are added before the
    // next entry begins.
    entry.firstRecord = _records.size();
    // Kept as an index, since a later push_back may move the entries and leave a pointer dangling.
    _begun = static_cast<std::size_t>(&entry - _entries.data());
}

void LKBNodeProperties::addRecord(const LKBKeyframeRecord& record) {
    // Right after clear or clearSequence this index equals the entry count, so a record arriving
    // then is dropped without being retained.
    if (_begun >= _entries.size()) {
        return;
    }
    if (record.object != nullptr) {
        record.object->retain();
    }
    _records.push_back(record);
    ++_entries[_begun].recordCount;
}

void LKBNodeProperties::clearSequence(int32_t sequenceId) {
    // Ids rarely repeat: most calls find nothing to drop.
    if (std::none_of(_entries.begin(), _entries.end(),
                     [sequenceId](const Entry& entry) { return entry.sequenceId == sequenceId; })) {
        _begun = _entries.size();
        return;
    }
    // A stable partition keeps the remaining entries in order and, unlike remove_if, leaves the
    // dropped ones whole, so their properties can still be released below.
    auto kept = std::stable_partition(_entries.begin(), _entries.end(), [sequenceId](const Entry& entry) {
        return entry.sequenceId != sequenceId;
    });
    for (auto entry = kept; entry != _entries.end(); ++entry) {
        if (entry->property != nullptr) {
            entry->property->release();
        }
    }
    _entries.erase(kept, _entries.end());
    _begun = _entries.size();
}

LKBSequenceProperty* LKBNodeProperties::property(std::size_t index) {
    Entry& entry = _entries[index];
    // Records added after this first call do not reach the property already made. The entry keeps
    // the reference makeSequenceProperty returns.
    if (entry.property == nullptr) {
        entry.property = makeSequenceProperty(entry.name, entry.kind, _records.data() + entry.firstRecord,
                                              entry.recordCount);
    }
    return entry.property;
}

void LKBNodeProperties::releaseAll() {
    for (const Entry& entry : _entries) {
        if (entry.property != nullptr) {
            entry.property->release();
        }
    }
    // Goes over the whole list, including records of replaced or dropped entries, which still hold
    // the reference addRecord took.
    for (const LKBKeyframeRecord& record : _records) {
        if (record.object != nullptr) {
            record.object->release();
        }
    }
}

}  // namespace larkbuilder
