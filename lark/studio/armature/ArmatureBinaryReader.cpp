// The binary armature format (".lsb"): the JSON form's content as a binary
// studio-data document. Members are found by key in file order, a few by
// position; every number is text. The same data-version rules as the JSON
// reader apply.
//
// The document checks its own tables, but a node may still list its parent
// or share children with its siblings: every member list the reader walks
// is charged against a budget of a few times the node table, so a file
// whose tree fans out or loops stops with a log line instead of running
// for ever.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/armature/ArmatureNumberText.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/ArmatureSheetList.h"
#include "lark/studio/armature/ArmatureTrackRules.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace larkstudio {

namespace {

// Readers of the armature objects by position need this many members.
constexpr int kArmatureObjectMembers = 4;
// A display is read by position: name first, type second, skins third.
constexpr int kDisplayObjectMembers = 3;

float binaryFloat(const char* text) {
    return armatureTextToFloat(text);
}

int binaryInt(const char* text) {
    return armatureTextToInt(text);
}

// An empty value counts as a member without a value. Most readers then keep the record's default,
// while some flags treat it as true.
bool hasText(const char* text) {
    return text[0] != '\0';
}

// One byte wide so that a key fits an entry of the pair cache. The values must stay below 0xFF,
// which that cache uses for pairs not looked up yet.
enum class BinaryKey : uint8_t {
    kUnknown,
    kAnimationData,
    kArmatureData,
    kBdDst,
    kBdSrc,
    kCX,
    kCY,
    kColor,
    kConfigFilePath,
    kContentScale,
    kContourData,
    kDI,
    kDisplayData,
    kDisplayType,
    kDl,
    kDr,
    kDrTW,
    kEvt,
    kFi,
    kFrameData,
    kHeight,
    kKX,
    kKY,
    kLp,
    kMovBoneData,
    kMovData,
    kName,
    kPX,
    kPY,
    kParent,
    kPlist,
    kSc,
    kTextureData,
    kTo,
    kTwE,
    kTwEP,
    kTweenFrame,
    kVertex,
    kWidth,
    kX,
    kY,
    kZ,
};

// Every key the reader asks for, by its text.
constexpr struct {
    // Compared with strcmp, so the spelling is case-sensitive; the order of the entries does not
    // affect the result.
    const char* text;
    BinaryKey key;
} kBinaryKeys[] = {
    {"animation_data", BinaryKey::kAnimationData},
    {"armature_data", BinaryKey::kArmatureData},
    {"bd_dst", BinaryKey::kBdDst},
    {"bd_src", BinaryKey::kBdSrc},
    {"cX", BinaryKey::kCX},
    {"cY", BinaryKey::kCY},
    {"color", BinaryKey::kColor},
    {"config_file_path", BinaryKey::kConfigFilePath},
    {"content_scale", BinaryKey::kContentScale},
    {"contour_data", BinaryKey::kContourData},
    {"dI", BinaryKey::kDI},
    {"display_data", BinaryKey::kDisplayData},
    {"displayType", BinaryKey::kDisplayType},
    {"dl", BinaryKey::kDl},
    {"dr", BinaryKey::kDr},
    {"drTW", BinaryKey::kDrTW},
    {"evt", BinaryKey::kEvt},
    {"fi", BinaryKey::kFi},
    {"frame_data", BinaryKey::kFrameData},
    {"height", BinaryKey::kHeight},
    {"kX", BinaryKey::kKX},
    {"kY", BinaryKey::kKY},
    {"lp", BinaryKey::kLp},
    {"mov_bone_data", BinaryKey::kMovBoneData},
    {"mov_data", BinaryKey::kMovData},
    {"name", BinaryKey::kName},
    {"pX", BinaryKey::kPX},
    {"pY", BinaryKey::kPY},
    {"parent", BinaryKey::kParent},
    {"plist", BinaryKey::kPlist},
    {"sc", BinaryKey::kSc},
    {"texture_data", BinaryKey::kTextureData},
    {"to", BinaryKey::kTo},
    {"twE", BinaryKey::kTwE},
    {"twEP", BinaryKey::kTwEP},
    {"tweenFrame", BinaryKey::kTweenFrame},
    {"vertex", BinaryKey::kVertex},
    {"width", BinaryKey::kWidth},
    {"x", BinaryKey::kX},
    {"y", BinaryKey::kY},
    {"z", BinaryKey::kZ},
};

// A linear scan over the table, which is why keyOf remembers its answers. Text outside the table
// gives kUnknown, and the decoders pass over such members.
BinaryKey binaryKeyOfText(const char* text) {
    for (const auto& entry : kBinaryKeys) {
        if (std::strcmp(entry.text, text) == 0) {
            return entry.key;
        }
    }
    return BinaryKey::kUnknown;
}

// Walks the document from the root and turns each section into records handed to the context. The
// decode methods return new objects whose first reference belongs to the caller. The context also
// carries state between them: the content scale and the data version read earlier decide how later
// nodes are interpreted.
class BinaryArmatureReader {
public:
    // Holds the document by reference, so the document must outlive the reader. The budget for 100
    // nodes is 100 * 4 + 64 = 464 listed members; the constant gives tiny files some room.
    BinaryArmatureReader(const BinaryDataDocument& document, ArmatureReadContext* context)
        : _document(document), _context(context), _budget(document.getNodeCount() * 4 + 64) {}

    void readRoot(const BinaryDataNode* root);

private:
    // A node's members, charged against the budget; an empty range once it
    // is spent.
    struct Members {
        // The defaults form an empty range: begin and end are then both null, so a range loop over
        // it runs zero times.
        const BinaryDataNode* first = nullptr;
        int count = 0;
        const BinaryDataNode* begin() const { return first; }
        const BinaryDataNode* end() const { return first + count; }
    };
    Members members(const BinaryDataNode& node);
    const char* key(const BinaryDataNode& node) const { return node.getName(&_document); }
    const char* value(const BinaryDataNode& node) const { return node.getValue(&_document); }
    // A member's key depends only on its object type and attribute index:
    // each pair is looked up by text once.
    BinaryKey keyOf(const BinaryDataNode& node);
    // Multiplied in double and rounded to float once, at the end.
    float scaled(const BinaryDataNode& node) const {
        return static_cast<float>(double(binaryFloat(value(node))) * double(_context->contentScale));
    }

    // Position (scaled), skew or scale, when the field has a value; false
    // when the name is none of them.
    bool readTransformField(BinaryKey name, const BinaryDataNode& field, BaseData* record) const;
    // The keys bones and frames share; false for any other name.
    bool readNodeField(BinaryKey name, const BinaryDataNode& field, BaseData* record);
    // After the other keys: the colour of files below data version 1.1.
    void finishNode(const Members& fields, BaseData* record);
    // Channels are stored in the order alpha, red, green, blue.
    void readColorObject(const BinaryDataNode& color, BaseData* record);
    ArmatureData* decodeArmature(const BinaryDataNode& node);
    BoneData* decodeBone(const BinaryDataNode& node);
    DisplayData* decodeDisplay(const BinaryDataNode& node);
    void decodeSkin(const BinaryDataNode& skin, BaseData* record);
    AnimationData* decodeAnimation(const BinaryDataNode& node);
    MovementData* decodeMovement(const BinaryDataNode& node);
    MovementBoneData* decodeTrack(const BinaryDataNode& node);
    FrameData* decodeFrame(const BinaryDataNode& node);
    TextureData* decodeTexture(const BinaryDataNode& node);
    ContourData* decodeContour(const BinaryDataNode& node);
    void readSheets(const BinaryDataNode& root);

    const BinaryDataDocument& _document;
    // Not owned. It receives the finished records and holds the file name, scale and version used
    // while decoding.
    ArmatureReadContext* _context;
    // Members that may still be listed; it only goes down, across the whole read.
    size_t _budget;
    // Once set it stays set, so each later member list is empty and the recursion unwinds with
    // what was read so far.
    bool _overBudget = false;
    // Keys of (object type, attribute index) pairs below kCachedPairs;
    // kUnknownYet until asked.
    static constexpr int kCachedPairs = 256;
    // Differs from kUnknown, which is a real answer: a key looked up and not found is cached too
    // and is not searched for again.
    static constexpr uint8_t kUnknownYet = 0xFF;
    // Stays empty until the first cacheable pair is asked for, then has its full size of 256 * 256
    // = 65536 bytes.
    std::vector<uint8_t> _keysByPair;
};

BinaryKey BinaryArmatureReader::keyOf(const BinaryDataNode& node) {
    const int objectType = node.objectTypeIndex();
    const int attribute = node.attributeIndex();
    // Editor files have a few dozen object types of a few dozen members;
    // other pairs (and hostile ones) are looked up by text every time, so
    // the table never grows past its fixed size.
    if (objectType < 0 || attribute < 0 || objectType >= kCachedPairs || attribute >= kCachedPairs) {
        return binaryKeyOfText(key(node));
    }
    if (_keysByPair.empty()) {
        _keysByPair.assign(size_t(kCachedPairs) * kCachedPairs, kUnknownYet);
    }
    // Object types are rows and attributes are columns: type 3 with attribute 5 is entry 3 * 256 +
    // 5 = 773.
    uint8_t& cached = _keysByPair[size_t(objectType) * kCachedPairs + size_t(attribute)];
    if (cached == kUnknownYet) {
        cached = static_cast<uint8_t>(binaryKeyOfText(key(node)));
    }
    return static_cast<BinaryKey>(cached);
}

// The way to a node's children for all decoders. Callers must test the returned count, not the
// node's own child count, because a spent budget gives an empty range for a node that does have
// children.
BinaryArmatureReader::Members BinaryArmatureReader::members(const BinaryDataNode& node) {
    Members range;
    const BinaryDataNode* children = node.getChildren(&_document);
    if (children == nullptr || _overBudget) {
        return range;
    }
    const auto count = size_t(node.getChildCount());
    // The whole list is charged before any of it is visited. With 464 left, a list of 300 leaves
    // 164, and a second list of 300 stops the reading. The log line is written once, as later
    // calls return above.
    if (count > _budget) {
        _overBudget = true;
        lark::log("DataReaderHelper: %s: the node tree lists more than %zu nodes; reading stopped",
                  lark::printableName(_context->filename).c_str(), _document.getNodeCount());
        return range;
    }
    _budget -= count;
    range.first = children;
    range.count = int(count);
    return range;
}

void BinaryArmatureReader::readColorObject(const BinaryDataNode& color, BaseData* record) {
    // Anything but an object of exactly four members leaves the record's colour as it was.
    if (color.getType(&_document) != kBinaryDataObject || color.getChildCount() != 4) {
        return;
    }
    const Members channels = members(color);
    // Needed despite the test above: with the budget spent the range is empty, and indexing it
    // would read through a null pointer.
    if (channels.count != 4) {
        return;
    }
    record->a = binaryInt(value(channels.first[0]));
    record->r = binaryInt(value(channels.first[1]));
    record->g = binaryInt(value(channels.first[2]));
    record->b = binaryInt(value(channels.first[3]));
}

// Returns true when the key is handled, even if the value was empty or skipped, so callers go
// straight on to the next member.
bool BinaryArmatureReader::readNodeField(BinaryKey name, const BinaryDataNode& field, BaseData* record) {
    if (name == BinaryKey::kColor) {
        // In older files the key is still consumed here, but its value is left to finishNode,
        // which finds the colour by position.
        if (_context->dataVersion >= 1.1f) {
            readColorObject(field, record);
            record->isUseColorInfo = true;
        }
        return true;
    }
    if (name == BinaryKey::kZ) {
        const char* text = value(field);
        if (hasText(text)) record->zOrder = binaryInt(text);
        return true;
    }
    return readTransformField(name, field, record);
}

void BinaryArmatureReader::finishNode(const Members& fields, BaseData* record) {
    // Older files keep colour in the node's first member.
    if (_context->dataVersion < 1.1f && fields.count > 0 && fields.first[0].getChildCount() > 0) {
        record->isUseColorInfo = true;
        readColorObject(fields.first[0], record);
    }
}

// Reads by position: member 1 is the data version, 2 the name, 3 the bone list; member 0 is not
// used. Returns null for an object too short for that, which is also the outcome once the budget
// is spent.
ArmatureData* BinaryArmatureReader::decodeArmature(const BinaryDataNode& node) {
    const Members fields = members(node);
    if (fields.count < kArmatureObjectMembers) {
        lark::log("DataReaderHelper: %s: an armature object has %d members, fewer than %d; skipped",
                  lark::printableName(_context->filename).c_str(), fields.count, kArmatureObjectMembers);
        return nullptr;
    }
    auto* armature = new ArmatureData();
    armature->init();
    armature->dataVersion = binaryFloat(value(fields.first[1]));
    // Must be set before the bones are decoded, because their colour handling depends on it. It
    // remains in force for the animations read afterwards, until another armature replaces it.
    _context->dataVersion = armature->dataVersion;
    if (hasText(value(fields.first[2]))) {
        armature->name = value(fields.first[2]);
    }
    for (const BinaryDataNode& boneNode : members(fields.first[3])) {
        BoneData* bone = decodeBone(boneNode);
        armature->addBoneData(bone);
        // Gives up the reference from creation; the armature's list keeps the bone from here on.
        // The same add-then-release pairing is used for displays, movements, tracks and contours.
        bone->release();
    }
    return armature;
}

BoneData* BinaryArmatureReader::decodeBone(const BinaryDataNode& node) {
    auto* bone = new BoneData();
    bone->init();
    const Members fields = members(node);
    for (const BinaryDataNode& field : fields) {
        const BinaryKey name = keyOf(field);
        // Shared keys are tried first; only names it does not know reach the bone's own keys
        // below.
        if (readNodeField(name, field, bone)) {
            continue;
        }
        if (name == BinaryKey::kName) {
            bone->name = value(field);
        } else if (name == BinaryKey::kParent) {
            bone->parentName = value(field);
        } else if (name == BinaryKey::kDisplayData) {
            for (const BinaryDataNode& displayNode : members(field)) {
                // Null stands for a display object that was too short or did not have its type in
                // second place; the bone simply goes without it.
                if (DisplayData* display = decodeDisplay(displayNode)) {
                    bone->addDisplayData(display);
                    display->release();
                }
            }
        }
    }
    finishNode(fields, bone);
    return bone;
}

// Picks the target field by key and writes it only when there is text, so an empty value keeps the
// record's default. Only x and y follow the content scale: with scale 0.5 an x of 10 is stored as
// 5, while a skew or scale of 10 stays 10.
bool BinaryArmatureReader::readTransformField(BinaryKey name, const BinaryDataNode& field,
                                              BaseData* record) const {
    float* target = nullptr;
    bool positional = false;
    if (name == BinaryKey::kX) {
        target = &record->x;
        positional = true;
    } else if (name == BinaryKey::kY) {
        target = &record->y;
        positional = true;
    } else if (name == BinaryKey::kKX) {
        target = &record->skewX;
    } else if (name == BinaryKey::kKY) {
        target = &record->skewY;
    } else if (name == BinaryKey::kCX) {
        target = &record->scaleX;
    } else if (name == BinaryKey::kCY) {
        target = &record->scaleY;
    } else {
        return false;
    }
    const char* text = value(field);
    if (hasText(text)) {
        *target = positional ? scaled(field) : binaryFloat(text);
    }
    return true;
}

// The result is ignored on purpose of the loop: members other than position, skew and scale are
// passed over.
void BinaryArmatureReader::decodeSkin(const BinaryDataNode& skin, BaseData* record) {
    for (const BinaryDataNode& field : members(skin)) {
        readTransformField(keyOf(field), field, record);
    }
}

DisplayData* BinaryArmatureReader::decodeDisplay(const BinaryDataNode& node) {
    const Members fields = members(node);
    if (fields.count < kDisplayObjectMembers) {
        lark::log("DataReaderHelper: %s: a display object has %d members, fewer than %d; skipped",
                  lark::printableName(_context->filename).c_str(), fields.count, kDisplayObjectMembers);
        return nullptr;
    }
    // Since members are taken by position, the key is checked to confirm that the second one
    // really is the type. A mismatch drops the display without a log line.
    if (keyOf(fields.first[1]) != BinaryKey::kDisplayType) {
        return nullptr;
    }
    const int type = binaryInt(value(fields.first[1]));
    DisplayData* display = nullptr;
    switch (type) {
        case kDisplaySprite: {
            auto* sprite = new SpriteDisplayData();
            sprite->displayName = value(fields.first[0]);
            const Members skins = members(fields.first[2]);
            // Only the first skin is used. The count test covers both an empty list and a spent
            // budget.
            if (skins.count > 0) {
                decodeSkin(skins.first[0], &sprite->skinData);
            }
            display = sprite;
            break;
        }
        case kDisplayArmature:
            display = new ArmatureDisplayData();
            display->displayName = value(fields.first[0]);
            break;
        // A particle takes its name from the plist member instead of the first one, prefixed with
        // the base path of the file. Without a plist value the name is left at its default.
        case kDisplayParticle:
            display = new ParticleDisplayData();
            for (const BinaryDataNode& field : fields) {
                if (keyOf(field) == BinaryKey::kPlist && hasText(value(field))) {
                    display->displayName = _context->baseFilePath + value(field);
                }
            }
            break;
        // An unknown type becomes a sprite record without name or skin, so the bone's later
        // displays keep their indexes.
        default:
            display = new SpriteDisplayData();
            break;
    }
    // Written after the switch, so the record carries the number from the file even when that
    // number is unknown.
    display->displayType = type;
    return display;
}

AnimationData* BinaryArmatureReader::decodeAnimation(const BinaryDataNode& node) {
    auto* animation = new AnimationData();
    for (const BinaryDataNode& field : members(node)) {
        const BinaryKey name = keyOf(field);
        if (name == BinaryKey::kName) {
            animation->name = value(field);
        } else if (name == BinaryKey::kMovData) {
            for (const BinaryDataNode& movementNode : members(field)) {
                MovementData* movement = decodeMovement(movementNode);
                animation->addMovement(movement);
                movement->release();
            }
        }
    }
    return animation;
}

MovementData* BinaryArmatureReader::decodeMovement(const BinaryDataNode& node) {
    auto* movement = new MovementData();
    // A file that leaves out the scale plays at normal speed; the scale multiplies the clock, so
    // it must not start at 0.
    movement->scale = 1.0f;
    for (const BinaryDataNode& field : members(node)) {
        const BinaryKey name = keyOf(field);
        const char* text = value(field);
        if (name == BinaryKey::kName) {
            movement->name = text;
        } else if (name == BinaryKey::kLp) {
            // Present without a value means looping, as does "1"; any other text, such as "0" or
            // "true", means a single pass.
            movement->loop = !hasText(text) || std::strcmp(text, "1") == 0;
        } else if (name == BinaryKey::kDrTW) {
            // The 0 stored for an empty value makes ArmatureAnimation::play use the movement's own
            // duration.
            movement->durationTween = hasText(text) ? binaryInt(text) : 0;
        } else if (name == BinaryKey::kTo) {
            movement->durationTo = hasText(text) ? binaryInt(text) : 0;
        } else if (name == BinaryKey::kDr) {
            movement->duration = hasText(text) ? binaryInt(text) : 0;
        } else if (name == BinaryKey::kSc) {
            movement->scale = hasText(text) ? binaryFloat(text) : 1.0f;
        } else if (name == BinaryKey::kTwE) {
            movement->tweenEasing = hasText(text) ? binaryInt(text) : 0;
        } else if (name == BinaryKey::kMovBoneData) {
            for (const BinaryDataNode& trackNode : members(field)) {
                MovementBoneData* track = decodeTrack(trackNode);
                // A track failing the frame-order check is left out of the movement, and the bone
                // is then treated as having no track. The release below runs in both cases and
                // frees a rejected track.
                if (armature_track::hasOrderedFrames(track, _context->filename)) {
                    movement->addMovementBoneData(track);
                }
                track->release();
            }
        }
    }
    return movement;
}

// The data version has to be known by now, since both helpers take it; it comes from the armature
// read last.
MovementBoneData* BinaryArmatureReader::decodeTrack(const BinaryDataNode& node) {
    auto* track = new MovementBoneData();
    track->init();
    for (const BinaryDataNode& field : members(node)) {
        const BinaryKey name = keyOf(field);
        if (name == BinaryKey::kName) {
            track->name = value(field);
        } else if (name == BinaryKey::kDl) {
            if (hasText(value(field))) {
                track->delay = binaryFloat(value(field));
            }
        } else if (name == BinaryKey::kFrameData) {
            for (const BinaryDataNode& frameNode : members(field)) {
                // The new frame is not released here, so its first reference goes to the helper
                // along with it.
                armature_track::appendVersionedFrame(track, decodeFrame(frameNode), _context->dataVersion);
            }
        }
    }
    // Runs after the loop because it needs all the frames in place.
    armature_track::finishVersionedTrack(track, _context->dataVersion);
    return track;
}

FrameData* BinaryArmatureReader::decodeFrame(const BinaryDataNode& node) {
    auto* frame = new FrameData();
    const Members fields = members(node);
    for (const BinaryDataNode& field : fields) {
        const BinaryKey name = keyOf(field);
        if (readNodeField(name, field, frame)) {
            continue;
        }
        const char* text = value(field);
        const bool present = hasText(text);
        if (name == BinaryKey::kTwE) {
            // Unlike the display index and blend factors, which keep their defaults, an empty
            // easing is written as 0.
            frame->tweenEasing = present ? binaryInt(text) : 0;
        } else if (name == BinaryKey::kDI) {
            if (present) frame->displayIndex = binaryInt(text);
        } else if (name == BinaryKey::kBdSrc) {
            if (present) frame->blendFunc.src = static_cast<uint32_t>(binaryInt(text));
        } else if (name == BinaryKey::kBdDst) {
            if (present) frame->blendFunc.dst = static_cast<uint32_t>(binaryInt(text));
        } else if (name == BinaryKey::kTweenFrame) {
            // Same reading as a movement's loop flag: an empty value or "1" turns tweening on,
            // other text turns it off.
            frame->isTween = !present || std::strcmp(text, "1") == 0;
        } else if (name == BinaryKey::kEvt) {
            if (present) frame->eventName = text;
        } else if (name == BinaryKey::kDr) {
            // Files below data version 0.3 give each frame a length, later ones a position on the
            // track through the "fi" key. Each key is ignored in files of the other kind, so the
            // two cannot mix. An empty length counts as 1 frame.
            if (_context->dataVersion < 0.3f) {
                frame->duration = present ? binaryInt(text) : 1;
            }
        } else if (name == BinaryKey::kFi) {
            if (_context->dataVersion >= 0.3f && present) {
                frame->frameIndex = binaryInt(text);
            }
        } else if (name == BinaryKey::kTwEP) {
            const Members params = members(field);
            // An empty parameter list leaves the frame's easing parameters untouched.
            if (params.count > 0) {
                std::vector<float> values;
                values.reserve(size_t(params.count));
                for (const BinaryDataNode& param : params) {
                    values.push_back(binaryFloat(value(param)));
                }
                frame->setEasingParams(values.data(), params.count);
            }
        }
    }
    // Comes last so that an old file's colour, found by position, is applied after the keyed
    // members.
    finishNode(fields, frame);
    return frame;
}

TextureData* BinaryArmatureReader::decodeTexture(const BinaryDataNode& node) {
    auto* texture = new TextureData();
    texture->init();
    for (const BinaryDataNode& field : members(node)) {
        const BinaryKey name = keyOf(field);
        const char* text = value(field);
        if (name == BinaryKey::kName) {
            texture->name = text;
        } else if (name == BinaryKey::kContourData) {
            // Handled before the empty-text test below, because a contour list is recognised by
            // its key and its children, whatever its own text is.
            for (const BinaryDataNode& contourNode : members(field)) {
                ContourData* contour = decodeContour(contourNode);
                texture->addContourData(contour);
                contour->release();
            }
        } else if (!hasText(text)) {
            continue;
        } else if (name == BinaryKey::kWidth) {
            // Size and pivot are stored as written; the content scale is not applied to them.
            texture->width = binaryFloat(text);
        } else if (name == BinaryKey::kHeight) {
            texture->height = binaryFloat(text);
        } else if (name == BinaryKey::kPX) {
            texture->pivotX = binaryFloat(text);
        } else if (name == BinaryKey::kPY) {
            texture->pivotY = binaryFloat(text);
        }
    }
    return texture;
}

ContourData* BinaryArmatureReader::decodeContour(const BinaryDataNode& node) {
    auto* contour = new ContourData();
    contour->init();
    for (const BinaryDataNode& field : members(node)) {
        if (keyOf(field) != BinaryKey::kVertex) {
            continue;
        }
        const Members vertices = members(field);
        // Vertices are added from last to first, which reverses the outline's direction. For three
        // vertices the condition tests 3, 2, 1 and the body sees 2, 1, 0; an empty list skips the
        // body.
        for (int i = vertices.count; i-- > 0;) {
            const Members position = members(vertices.first[i]);
            // A missing coordinate becomes 0, so a vertex with one member lies on the x axis.
            const float x = position.count > 0 ? binaryFloat(value(position.first[0])) : 0.0f;
            const float y = position.count > 1 ? binaryFloat(value(position.first[1])) : 0.0f;
            contour->addVertex(lark::Vec2(x, y));
        }
        // Only the first vertex list of a contour counts.
        break;
    }
    return contour;
}

// Walks the root's members a second time, and that list is charged against the budget again.
void BinaryArmatureReader::readSheets(const BinaryDataNode& root) {
    for (const BinaryDataNode& field : members(root)) {
        if (keyOf(field) != BinaryKey::kConfigFilePath) {
            continue;
        }
        for (const BinaryDataNode& entry : members(field)) {
            const char* path = value(entry);
            if (!hasText(path)) {
                // An empty path ends the reading of sheets altogether, including any entries after
                // it.
                return;
            }
            armature_sheet::addListedSheet(_context, path, false);
        }
    }
}

void BinaryArmatureReader::readRoot(const BinaryDataNode* root) {
    if (root == nullptr || root->getType(&_document) != kBinaryDataObject) {
        return;
    }
    // Reset so that a scale left from elsewhere does not apply to a file without its own.
    _context->contentScale = 1.0f;
    const Members sections = members(*root);
    // Sections are taken in file order, and scale and version work forwards: content_scale affects
    // positions in the sections after it, and animations use the version of the armatures before
    // them.
    for (const BinaryDataNode& section : sections) {
        if (keyOf(section) == BinaryKey::kContentScale) {
            if (hasText(value(section))) {
                _context->contentScale = binaryFloat(value(section));
            }
        } else if (keyOf(section) == BinaryKey::kArmatureData) {
            for (const BinaryDataNode& node : members(section)) {
                if (ArmatureData* armature = decodeArmature(node)) {
                    // No release follows, here or for animations and textures: the context takes
                    // over the reference from decoding.
                    _context->addArmature(armature);
                }
            }
        } else if (keyOf(section) == BinaryKey::kAnimationData) {
            for (const BinaryDataNode& node : members(section)) {
                _context->addAnimation(decodeAnimation(node));
            }
        } else if (keyOf(section) == BinaryKey::kTextureData) {
            for (const BinaryDataNode& node : members(section)) {
                _context->addTexture(decodeTexture(node));
            }
        }
    }
    // Sheets are listed only after all records are in the context, and only when the context asks
    // for them.
    if (sections.count > 0 && _context->autoLoadSpriteFile()) {
        readSheets(*root);
    }
}

}  // namespace

void DataReaderHelper::readBinaryDocument(const std::string& content, ArmatureReadContext* context) {
    BinaryDataDocument document;
    // The document checks its tables while loading, so a failure ends here before any record is
    // created and the context stays as it was.
    if (!document.load(reinterpret_cast<const unsigned char*>(content.data()), content.size())) {
        lark::log("DataReaderHelper: %s is not binary studio data; nothing added",
                  lark::printableName(context->filename).c_str());
        return;
    }
    // The reader is a temporary that ends with this statement, well within the life of the
    // document it refers to.
    BinaryArmatureReader(document, context).readRoot(document.getRootNode());
}

}  // namespace larkstudio
