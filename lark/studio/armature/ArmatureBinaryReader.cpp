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
#include <cstring>
#include <string>
#include <vector>

#include "lark/base/Log.h"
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
constexpr int kDisplayObjectMembers = 3;

float binaryFloat(const char* text) {
    return armatureTextToFloat(text);
}

int binaryInt(const char* text) {
    return armatureTextToInt(text);
}

bool hasText(const char* text) {
    return text[0] != '\0';
}

class BinaryArmatureReader {
public:
    BinaryArmatureReader(const BinaryDataDocument& document, ArmatureReadContext* context)
        : _document(document), _context(context), _budget(document.getNodeCount() * 4 + 64) {}

    void readRoot(const BinaryDataNode* root);

private:
    // A node's members, charged against the budget; an empty range once it
    // is spent.
    struct Members {
        const BinaryDataNode* first = nullptr;
        int count = 0;
        const BinaryDataNode* begin() const { return first; }
        const BinaryDataNode* end() const { return first + count; }
    };
    Members members(const BinaryDataNode& node);
    const char* key(const BinaryDataNode& node) const { return node.getName(&_document); }
    const char* value(const BinaryDataNode& node) const { return node.getValue(&_document); }
    bool is(const BinaryDataNode& node, const char* expected) const { return is(key(node), expected); }
    static bool is(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
    float scaled(const BinaryDataNode& node) const {
        return static_cast<float>(double(binaryFloat(value(node))) * double(_context->contentScale));
    }

    // Position (scaled), skew or scale, when the field has a value; false
    // when the name is none of them.
    bool readTransformField(const char* name, const BinaryDataNode& field, BaseData* record) const;
    // The keys bones and frames share; false for any other name.
    bool readNodeField(const char* name, const BinaryDataNode& field, BaseData* record);
    // After the other keys: the colour of files below data version 1.1.
    void finishNode(const Members& fields, BaseData* record);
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
    ArmatureReadContext* _context;
    size_t _budget;
    bool _overBudget = false;
};

BinaryArmatureReader::Members BinaryArmatureReader::members(const BinaryDataNode& node) {
    Members range;
    const BinaryDataNode* children = node.getChildren(&_document);
    if (children == nullptr || _overBudget) {
        return range;
    }
    const auto count = size_t(node.getChildCount());
    if (count > _budget) {
        _overBudget = true;
        lark::log("DataReaderHelper: %s: the node tree lists more than %zu nodes; reading stopped",
                  _context->filename.c_str(), _document.getNodeCount());
        return range;
    }
    _budget -= count;
    range.first = children;
    range.count = int(count);
    return range;
}

void BinaryArmatureReader::readColorObject(const BinaryDataNode& color, BaseData* record) {
    if (color.getType(&_document) != kBinaryDataObject || color.getChildCount() != 4) {
        return;
    }
    const Members channels = members(color);
    if (channels.count != 4) {
        return;
    }
    record->a = binaryInt(value(channels.first[0]));
    record->r = binaryInt(value(channels.first[1]));
    record->g = binaryInt(value(channels.first[2]));
    record->b = binaryInt(value(channels.first[3]));
}

bool BinaryArmatureReader::readNodeField(const char* name, const BinaryDataNode& field, BaseData* record) {
    // Every node key starts with one of these: most frame keys are told
    // apart by their first letter alone.
    switch (name[0]) {
        case 'x':
        case 'y':
        case 'z':
        case 'k':
        case 'c':
            break;
        default:
            return false;
    }
    if (is(name, "color")) {
        if (_context->dataVersion >= 1.1f) {
            readColorObject(field, record);
            record->isUseColorInfo = true;
        }
        return true;
    }
    if (is(name, "z")) {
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

ArmatureData* BinaryArmatureReader::decodeArmature(const BinaryDataNode& node) {
    const Members fields = members(node);
    if (fields.count < kArmatureObjectMembers) {
        lark::log("DataReaderHelper: %s: an armature object has %d members, fewer than %d; skipped",
                  _context->filename.c_str(), fields.count, kArmatureObjectMembers);
        return nullptr;
    }
    auto* armature = new ArmatureData();
    armature->init();
    armature->dataVersion = binaryFloat(value(fields.first[1]));
    _context->dataVersion = armature->dataVersion;
    if (hasText(value(fields.first[2]))) {
        armature->name = value(fields.first[2]);
    }
    for (const BinaryDataNode& boneNode : members(fields.first[3])) {
        BoneData* bone = decodeBone(boneNode);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

BoneData* BinaryArmatureReader::decodeBone(const BinaryDataNode& node) {
    auto* bone = new BoneData();
    bone->init();
    const Members fields = members(node);
    for (const BinaryDataNode& field : fields) {
        const char* name = key(field);
        if (readNodeField(name, field, bone)) {
            continue;
        }
        if (is(name, "name")) {
            bone->name = value(field);
        } else if (is(name, "parent")) {
            bone->parentName = value(field);
        } else if (is(name, "display_data")) {
            for (const BinaryDataNode& displayNode : members(field)) {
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

bool BinaryArmatureReader::readTransformField(const char* name, const BinaryDataNode& field,
                                              BaseData* record) const {
    float* target = nullptr;
    bool positional = false;
    if (is(name, "x")) {
        target = &record->x;
        positional = true;
    } else if (is(name, "y")) {
        target = &record->y;
        positional = true;
    } else if (is(name, "kX")) {
        target = &record->skewX;
    } else if (is(name, "kY")) {
        target = &record->skewY;
    } else if (is(name, "cX")) {
        target = &record->scaleX;
    } else if (is(name, "cY")) {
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

void BinaryArmatureReader::decodeSkin(const BinaryDataNode& skin, BaseData* record) {
    for (const BinaryDataNode& field : members(skin)) {
        readTransformField(key(field), field, record);
    }
}

DisplayData* BinaryArmatureReader::decodeDisplay(const BinaryDataNode& node) {
    const Members fields = members(node);
    if (fields.count < kDisplayObjectMembers) {
        lark::log("DataReaderHelper: %s: a display object has %d members, fewer than %d; skipped",
                  _context->filename.c_str(), fields.count, kDisplayObjectMembers);
        return nullptr;
    }
    if (!is(fields.first[1], "displayType")) {
        return nullptr;
    }
    const int type = binaryInt(value(fields.first[1]));
    DisplayData* display = nullptr;
    switch (type) {
        case kDisplaySprite: {
            auto* sprite = new SpriteDisplayData();
            sprite->displayName = value(fields.first[0]);
            const Members skins = members(fields.first[2]);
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
        case kDisplayParticle:
            display = new ParticleDisplayData();
            for (const BinaryDataNode& field : fields) {
                if (is(field, "plist") && hasText(value(field))) {
                    display->displayName = _context->baseFilePath + value(field);
                }
            }
            break;
        default:
            display = new SpriteDisplayData();
            break;
    }
    display->displayType = type;
    return display;
}

AnimationData* BinaryArmatureReader::decodeAnimation(const BinaryDataNode& node) {
    auto* animation = new AnimationData();
    for (const BinaryDataNode& field : members(node)) {
        const char* name = key(field);
        if (is(name, "name")) {
            animation->name = value(field);
        } else if (is(name, "mov_data")) {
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
    movement->scale = 1.0f;
    for (const BinaryDataNode& field : members(node)) {
        const char* name = key(field);
        const char* text = value(field);
        if (is(name, "name")) {
            movement->name = text;
        } else if (is(name, "lp")) {
            movement->loop = !hasText(text) || std::strcmp(text, "1") == 0;
        } else if (is(name, "drTW")) {
            movement->durationTween = hasText(text) ? binaryInt(text) : 0;
        } else if (is(name, "to")) {
            movement->durationTo = hasText(text) ? binaryInt(text) : 0;
        } else if (is(name, "dr")) {
            movement->duration = hasText(text) ? binaryInt(text) : 0;
        } else if (is(name, "sc")) {
            movement->scale = hasText(text) ? binaryFloat(text) : 1.0f;
        } else if (is(name, "twE")) {
            movement->tweenEasing = hasText(text) ? binaryInt(text) : 0;
        } else if (is(name, "mov_bone_data")) {
            for (const BinaryDataNode& trackNode : members(field)) {
                MovementBoneData* track = decodeTrack(trackNode);
                if (armature_track::hasOrderedFrames(track, _context->filename)) {
                    movement->addMovementBoneData(track);
                }
                track->release();
            }
        }
    }
    return movement;
}

MovementBoneData* BinaryArmatureReader::decodeTrack(const BinaryDataNode& node) {
    auto* track = new MovementBoneData();
    track->init();
    for (const BinaryDataNode& field : members(node)) {
        const char* name = key(field);
        if (is(name, "name")) {
            track->name = value(field);
        } else if (is(name, "dl")) {
            if (hasText(value(field))) {
                track->delay = binaryFloat(value(field));
            }
        } else if (is(name, "frame_data")) {
            for (const BinaryDataNode& frameNode : members(field)) {
                armature_track::appendVersionedFrame(track, decodeFrame(frameNode), _context->dataVersion);
            }
        }
    }
    armature_track::finishVersionedTrack(track, _context->dataVersion);
    return track;
}

FrameData* BinaryArmatureReader::decodeFrame(const BinaryDataNode& node) {
    auto* frame = new FrameData();
    const Members fields = members(node);
    for (const BinaryDataNode& field : fields) {
        const char* name = key(field);
        if (readNodeField(name, field, frame)) {
            continue;
        }
        const char* text = value(field);
        const bool present = hasText(text);
        if (is(name, "twE")) {
            frame->tweenEasing = present ? binaryInt(text) : 0;
        } else if (is(name, "dI")) {
            if (present) frame->displayIndex = binaryInt(text);
        } else if (is(name, "bd_src")) {
            if (present) frame->blendFunc.src = static_cast<uint32_t>(binaryInt(text));
        } else if (is(name, "bd_dst")) {
            if (present) frame->blendFunc.dst = static_cast<uint32_t>(binaryInt(text));
        } else if (is(name, "tweenFrame")) {
            frame->isTween = !present || std::strcmp(text, "1") == 0;
        } else if (is(name, "evt")) {
            if (present) frame->eventName = text;
        } else if (is(name, "dr")) {
            if (_context->dataVersion < 0.3f) {
                frame->duration = present ? binaryInt(text) : 1;
            }
        } else if (is(name, "fi")) {
            if (_context->dataVersion >= 0.3f && present) {
                frame->frameIndex = binaryInt(text);
            }
        } else if (is(name, "twEP")) {
            const Members params = members(field);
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
    finishNode(fields, frame);
    return frame;
}

TextureData* BinaryArmatureReader::decodeTexture(const BinaryDataNode& node) {
    auto* texture = new TextureData();
    texture->init();
    for (const BinaryDataNode& field : members(node)) {
        const char* name = key(field);
        const char* text = value(field);
        if (is(name, "name")) {
            texture->name = text;
        } else if (is(name, "contour_data")) {
            for (const BinaryDataNode& contourNode : members(field)) {
                ContourData* contour = decodeContour(contourNode);
                texture->addContourData(contour);
                contour->release();
            }
        } else if (!hasText(text)) {
            continue;
        } else if (is(name, "width")) {
            texture->width = binaryFloat(text);
        } else if (is(name, "height")) {
            texture->height = binaryFloat(text);
        } else if (is(name, "pX")) {
            texture->pivotX = binaryFloat(text);
        } else if (is(name, "pY")) {
            texture->pivotY = binaryFloat(text);
        }
    }
    return texture;
}

ContourData* BinaryArmatureReader::decodeContour(const BinaryDataNode& node) {
    auto* contour = new ContourData();
    contour->init();
    for (const BinaryDataNode& field : members(node)) {
        if (!is(field, "vertex")) {
            continue;
        }
        const Members vertices = members(field);
        for (int i = vertices.count; i-- > 0;) {
            const Members position = members(vertices.first[i]);
            const float x = position.count > 0 ? binaryFloat(value(position.first[0])) : 0.0f;
            const float y = position.count > 1 ? binaryFloat(value(position.first[1])) : 0.0f;
            contour->addVertex(lark::Vec2(x, y));
        }
        break;
    }
    return contour;
}

void BinaryArmatureReader::readSheets(const BinaryDataNode& root) {
    for (const BinaryDataNode& field : members(root)) {
        if (!is(field, "config_file_path")) {
            continue;
        }
        for (const BinaryDataNode& entry : members(field)) {
            const char* path = value(entry);
            if (!hasText(path)) {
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
    _context->contentScale = 1.0f;
    const Members sections = members(*root);
    for (const BinaryDataNode& section : sections) {
        if (is(section, "content_scale")) {
            if (hasText(value(section))) {
                _context->contentScale = binaryFloat(value(section));
            }
        } else if (is(section, "armature_data")) {
            for (const BinaryDataNode& node : members(section)) {
                if (ArmatureData* armature = decodeArmature(node)) {
                    _context->addArmature(armature);
                }
            }
        } else if (is(section, "animation_data")) {
            for (const BinaryDataNode& node : members(section)) {
                _context->addAnimation(decodeAnimation(node));
            }
        } else if (is(section, "texture_data")) {
            for (const BinaryDataNode& node : members(section)) {
                _context->addTexture(decodeTexture(node));
            }
        }
    }
    if (sections.count > 0 && _context->autoLoadSpriteFile()) {
        readSheets(*root);
    }
}

}  // namespace

void DataReaderHelper::readBinaryDocument(const std::string& content, ArmatureReadContext* context) {
    BinaryDataDocument document;
    if (!document.load(reinterpret_cast<const unsigned char*>(content.data()), content.size())) {
        lark::log("DataReaderHelper: %s is not binary studio data; nothing added", context->filename.c_str());
        return;
    }
    BinaryArmatureReader(document, context).readRoot(document.getRootNode());
}

}  // namespace larkstudio
