// The JSON armature format (".json", ".exportjson"): written by the studio
// editor in the engine's conventions (points, y up, radians). Several rules
// follow the data version of the last armature decoded: below 0.3 frames
// carry durations and tracks get a closing frame, below 1.0 skews are
// unwrapped, below 1.1 colour comes only from array nodes.
#include <rapidjson/document.h>

#include <string>

#include "lark/base/Log.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/ArmatureSheetList.h"
#include "lark/studio/armature/ArmatureTrackRules.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace larkstudio {

namespace {

using JsonValue = rapidjson::Value;

const JsonValueHelper& jsonHelper() {
    return *JsonValueHelper::getInstance();
}

// Turns a null result into an empty string, because constructing a std::string from a null pointer
// is undefined.
std::string jsonText(const JsonValue& value, const char* key) {
    const char* text = jsonHelper().getString(value, key);
    return text != nullptr ? std::string(text) : std::string();
}

// Clamps before the cast: a count of -1 would otherwise become 4294967295 and drive the callers'
// loops.
unsigned jsonCount(const JsonValue& value, const char* key) {
    const int count = jsonHelper().getArrayCount(value, key);
    return count > 0 ? unsigned(count) : 0u;
}

// Multiplies in double and narrows once at the end; a position of 10.5 with a content scale of 2
// gives 21.
float scaledPosition(const JsonValue& value, const char* key, const ArmatureReadContext* context) {
    return static_cast<float>(double(jsonHelper().getFloat(value, key)) * double(context->contentScale));
}

// Channels left out count as 255, so a colour holding only "r": 128 becomes opaque with r 128, g
// 255 and b 255. The flag tells that the node carried a colour of its own.
void readJsonColor(const JsonValue& color, BaseData* node) {
    node->a = jsonHelper().getInt(color, "a", 255);
    node->r = jsonHelper().getInt(color, "r", 255);
    node->g = jsonHelper().getInt(color, "g", 255);
    node->b = jsonHelper().getInt(color, "b", 255);
    node->isUseColorInfo = true;
}

// Fills the part that bones and frames share. Only the position follows the content scale; skews
// and scales are taken as written. The context must already hold the data version, which decides
// where colour is looked for.
void decodeJsonNode(const JsonValue& json, BaseData* node, const ArmatureReadContext* context) {
    const JsonValueHelper& helper = jsonHelper();
    node->x = scaledPosition(json, "x", context);
    node->y = scaledPosition(json, "y", context);
    node->zOrder = helper.getInt(json, "z");
    node->skewX = helper.getFloat(json, "kX");
    node->skewY = helper.getFloat(json, "kY");
    node->scaleX = helper.getFloat(json, "cX", 1.0f);
    node->scaleY = helper.getFloat(json, "cY", 1.0f);

    // From 1.1 on the colour is an object under its own key. Before that only the first element of
    // an array node supplies one, so an older node that is a plain object leaves the colour fields
    // as they were.
    if (context->dataVersion >= 1.1f) {
        if (helper.hasKey(json, "color")) {
            readJsonColor(helper.getObject(json, "color"), node);
        }
    } else if (json.IsArray() && !json.Empty()) {
        readJsonColor(json[0], node);
    }
}

// Returns a new record whose single reference belongs to the caller. A display without a type is
// read as a sprite.
DisplayData* decodeJsonDisplay(const JsonValue& json, const ArmatureReadContext* context) {
    const JsonValueHelper& helper = jsonHelper();
    const int type = helper.getInt(json, "displayType", kDisplaySprite);
    DisplayData* display = nullptr;
    switch (type) {
        case kDisplaySprite: {
            auto* sprite = new SpriteDisplayData();
            sprite->displayName = jsonText(json, "name");
            // Only the first skin entry is used; without one, skinData keeps its constructed
            // values.
            const JsonValue& skin = helper.getObjectAt(json, "skin_data", 0);
            if (skin.IsObject()) {
                sprite->skinData.x = scaledPosition(skin, "x", context);
                sprite->skinData.y = scaledPosition(skin, "y", context);
                sprite->skinData.scaleX = helper.getFloat(skin, "cX", 1.0f);
                sprite->skinData.scaleY = helper.getFloat(skin, "cY", 1.0f);
                sprite->skinData.skewX = helper.getFloat(skin, "kX", 1.0f);
                sprite->skinData.skewY = helper.getFloat(skin, "kY", 1.0f);
            }
            display = sprite;
            break;
        }
        case kDisplayArmature:
            display = new ArmatureDisplayData();
            display->displayName = jsonText(json, "name");
            break;
        case kDisplayParticle: {
            display = new ParticleDisplayData();
            const char* plist = helper.getString(json, "plist");
            // Checked so that a missing plist does not leave the bare base path as the name. The
            // two are joined with no separator: "fx/" and "smoke.plist" give "fx/smoke.plist".
            if (plist != nullptr) {
                display->displayName = context->baseFilePath + plist;
            }
            break;
        }
        default:
            display = new SpriteDisplayData();
            break;
    }
    // Keeps the number as read, so a type outside the three cases above ends as a nameless sprite
    // record that still carries its own type.
    display->displayType = type;
    return display;
}

BoneData* decodeJsonBone(const JsonValue& json, const ArmatureReadContext* context) {
    auto* bone = new BoneData();
    // Runs before any field is decoded, so that it cannot overwrite what the file says.
    bone->init();
    decodeJsonNode(json, bone, context);
    bone->name = jsonText(json, "name");
    bone->parentName = jsonText(json, "parent");
    const unsigned count = jsonCount(json, "display_data");
    for (unsigned i = 0; i < count; ++i) {
        DisplayData* display = decodeJsonDisplay(jsonHelper().getObjectAt(json, "display_data", i), context);
        bone->addDisplayData(display);
        // Gives up the reference held since creation; from here on the bone keeps the display.
        // Bones, tracks, movements and contours are handed over in the same way.
        display->release();
    }
    return bone;
}

ArmatureData* decodeJsonArmature(const JsonValue& json, ArmatureReadContext* context) {
    auto* armature = new ArmatureData();
    armature->init();
    armature->name = jsonText(json, "name");
    // A file without a version counts as 0.1 and so falls under all the older rules.
    armature->dataVersion = jsonHelper().getFloat(json, "version", 0.1f);
    // Must precede the bone loop, since decodeJsonNode reads the version from the context. The
    // value stays there afterwards and governs the animations too.
    context->dataVersion = armature->dataVersion;
    const unsigned count = jsonCount(json, "bone_data");
    for (unsigned i = 0; i < count; ++i) {
        BoneData* bone = decodeJsonBone(jsonHelper().getObjectAt(json, "bone_data", i), context);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* decodeJsonFrame(const JsonValue& json, const ArmatureReadContext* context) {
    const JsonValueHelper& helper = jsonHelper();
    auto* frame = new FrameData();
    decodeJsonNode(json, frame, context);
    frame->tweenEasing = helper.getInt(json, "twE");
    frame->displayIndex = helper.getInt(json, "dI");
    frame->blendFunc.src = static_cast<uint32_t>(helper.getInt(json, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(helper.getInt(json, "bd_dst", 771));
    frame->isTween = helper.getBool(json, "tweenFrame", true);
    frame->eventName = jsonText(json, "evt");
    // An old frame says how long it lasts, a newer one where it stands. At version 0.2, "dr": 5
    // sets the duration to 5 and "fi" is ignored; at 0.5, "fi": 5 sets the frame index and "dr" is
    // ignored.
    if (context->dataVersion < 0.3f) {
        frame->duration = helper.getInt(json, "dr", 1);
    } else {
        frame->frameIndex = helper.getInt(json, "fi");
    }
    const unsigned count = jsonCount(json, "twEP");
    // Without parameters the setter is not called and the frame keeps its constructed easing. The
    // buffer lives only inside this block.
    if (count > 0) {
        std::vector<float> params(count);
        for (unsigned i = 0; i < count; ++i) {
            params[i] = helper.getFloatAt(json, "twEP", i);
        }
        frame->setEasingParams(params.data(), int(count));
    }
    return frame;
}

MovementBoneData* decodeJsonTrack(const JsonValue& json, const ArmatureReadContext* context) {
    auto* track = new MovementBoneData();
    track->init();
    track->delay = jsonHelper().getFloat(json, "dl");
    track->name = jsonText(json, "name");
    const unsigned count = jsonCount(json, "frame_data");
    for (unsigned i = 0; i < count; ++i) {
        // No release follows, unlike in the other loops: the new frame's reference passes to
        // appendVersionedFrame.
        armature_track::appendVersionedFrame(
            track, decodeJsonFrame(jsonHelper().getObjectAt(json, "frame_data", i), context),
            context->dataVersion);
    }
    // Comes after the loop because a closing frame can only follow the last real one; it is called
    // for a track without frames as well.
    armature_track::finishVersionedTrack(track, context->dataVersion);
    return track;
}

MovementData* decodeJsonMovement(const JsonValue& json, const ArmatureReadContext* context) {
    const JsonValueHelper& helper = jsonHelper();
    auto* movement = new MovementData();
    movement->name = jsonText(json, "name");
    movement->loop = helper.getBool(json, "lp", true);
    movement->durationTween = helper.getInt(json, "drTW");
    movement->durationTo = helper.getInt(json, "to");
    movement->duration = helper.getInt(json, "dr");
    // The scale counts only beside a duration: "dr": 10 with "sc": 0.5 gives 0.5, while "sc": 0.5
    // alone gives 1.
    movement->scale = helper.hasKey(json, "dr") ? helper.getFloat(json, "sc", 1.0f) : 1.0f;
    movement->tweenEasing = helper.getInt(json, "twE");
    const unsigned count = jsonCount(json, "mov_bone_data");
    for (unsigned i = 0; i < count; ++i) {
        MovementBoneData* track = decodeJsonTrack(helper.getObjectAt(json, "mov_bone_data", i), context);
        // A track that fails the order check is left out by itself and the movement keeps its
        // other tracks. The release below runs in both cases, and for a rejected track it drops
        // the reference held since creation.
        if (armature_track::hasOrderedFrames(track, context->filename)) {
            movement->addMovementBoneData(track);
        }
        track->release();
    }
    return movement;
}

AnimationData* decodeJsonAnimation(const JsonValue& json, const ArmatureReadContext* context) {
    auto* animation = new AnimationData();
    animation->name = jsonText(json, "name");
    const unsigned count = jsonCount(json, "mov_data");
    for (unsigned i = 0; i < count; ++i) {
        MovementData* movement = decodeJsonMovement(jsonHelper().getObjectAt(json, "mov_data", i), context);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

ContourData* decodeJsonContour(const JsonValue& json) {
    auto* contour = new ContourData();
    contour->init();
    const JsonValue& vertices = jsonHelper().getObject(json, "vertex");
    // A missing or non-array "vertex" counts as zero and yields an empty contour. The coordinates
    // are stored unscaled, as no context reaches this function.
    const unsigned count = vertices.IsArray() ? vertices.Size() : 0u;
    // Stored from the last vertex to the first.
    for (unsigned i = count; i-- > 0;) {
        const JsonValue& vertex = vertices[i];
        contour->addVertex(
            lark::Vec2(jsonHelper().getFloat(vertex, "x"), jsonHelper().getFloat(vertex, "y")));
    }
    return contour;
}

// Size and pivot are kept as written; the content scale is not applied to them.
TextureData* decodeJsonTexture(const JsonValue& json) {
    const JsonValueHelper& helper = jsonHelper();
    auto* texture = new TextureData();
    texture->init();
    texture->name = jsonText(json, "name");
    texture->width = helper.getFloat(json, "width");
    texture->height = helper.getFloat(json, "height");
    texture->pivotX = helper.getFloat(json, "pX");
    texture->pivotY = helper.getFloat(json, "pY");
    const unsigned count = jsonCount(json, "contour_data");
    for (unsigned i = 0; i < count; ++i) {
        ContourData* contour = decodeJsonContour(helper.getObjectAt(json, "contour_data", i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

}  // namespace

void DataReaderHelper::readJsonDocument(const std::string& content, ArmatureReadContext* context) {
    const char* text = content.data();
    size_t length = content.size();
    // Skips a UTF-8 byte order mark so that parsing starts at the JSON text itself. The length
    // test ensures the three bytes exist before they are read.
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    rapidjson::Document document;
    if (!parseJsonDocument(document, text, length, context->filename.c_str())) {
        // After a failed parse an empty object stands in, so the lookups below still have an
        // object to search and find no records in it.
        document.SetObject();
    }
    const JsonValueHelper& helper = jsonHelper();
    // Read before any record, because scaledPosition multiplies by it while bones and frames are
    // decoded.
    context->contentScale = helper.getFloat(document, "content_scale", 1.0f);

    // Armatures go first because each one sets the version the animations are read by. With
    // armatures of versions 1.0 and then 0.2, all animations follow the 0.2 rules; with no
    // armature, the version already in the context applies.
    const unsigned armatures = jsonCount(document, "armature_data");
    for (unsigned i = 0; i < armatures; ++i) {
        // The new record's reference passes to the context, so there is no release here or in the
        // two loops below.
        context->addArmature(decodeJsonArmature(helper.getObjectAt(document, "armature_data", i), context));
    }
    const unsigned animations = jsonCount(document, "animation_data");
    for (unsigned i = 0; i < animations; ++i) {
        context->addAnimation(
            decodeJsonAnimation(helper.getObjectAt(document, "animation_data", i), context));
    }
    const unsigned textures = jsonCount(document, "texture_data");
    for (unsigned i = 0; i < textures; ++i) {
        context->addTexture(decodeJsonTexture(helper.getObjectAt(document, "texture_data", i)));
    }

    // By now every record has been handed over; only the sheets listed in the file are skipped.
    if (!context->autoLoadSpriteFile()) {
        return;
    }
    const unsigned sheets = jsonCount(document, "config_file_path");
    for (unsigned i = 0; i < sheets; ++i) {
        const char* entry = helper.getStringAt(document, "config_file_path", i);
        if (entry == nullptr) {
            // Ends the list instead of skipping one entry: a null at index 1 of 4 leaves entries 2
            // and 3 unread.
            break;
        }
        armature_sheet::addListedSheet(context, entry, true);
    }
}

}  // namespace larkstudio
