/*
 * Turns the skeleton runtime's structs into JavaScript values. Apart from track entries, which are
 * passed on to jsb_track_entry_object, each struct becomes a new plain object on every call: a
 * snapshot whose numbers do not follow the struct later, and writing to it changes nothing in the
 * skeleton. RecordObject fills these objects, structs that point to others nest their records, and
 * bones and bone data go through chainRecord to nest their ancestors. A null pointer gives null,
 * and so does a record that could not be completed. The jsbg_to overloads at the end offer the
 * same conversions through an out parameter.
 */
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeletonRecords.h"

#include <js/PropertyAndElement.h>

#include <cstring>
#include <vector>

#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBTrackEntry.h"
#include "lark/skeleton/Animation.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/Attachment.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/Timeline.h"

namespace skel {

namespace {

// Scripts can list the properties and assign to them, but cannot delete them.
constexpr unsigned kRecordProperty = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// A new plain object filled property by property; the first failure makes
// the result null.
class RecordObject {
public:
    // If the object cannot be created, _ok starts out false and every later step is skipped, so
    // result gives null without touching the missing object.
    explicit RecordObject(JSContext* cx)
        : _cx(cx), _object(cx, JS_NewPlainObject(cx)), _ok(_object != nullptr) {}

    // The value is rooted at once: nothing runs between its making and
    // this call.
    RecordObject& value(const char* name, const JS::Value& value) {
        JS::RootedValue rooted(_cx, value);
        // Testing _ok first keeps the failure sticky: once one property fails, no more are
        // defined. The arguments of the remaining calls in the chain are still evaluated.
        _ok = _ok && JS_DefineProperty(_cx, _object, name, rooted, kRecordProperty);
        return *this;
    }
    // The float is widened to a double, so a stored 0.1f reads as 0.10000000149011612 in a script;
    // comparisons there should allow for it.
    RecordObject& number(const char* name, float number) { return value(name, JS::NumberValue(number)); }
    RecordObject& integer(const char* name, int number) { return value(name, JS::Int32Value(number)); }
    RecordObject& text(const char* name, const char* text) {
        return value(name, c_string_to_jsval(_cx, text));
    }

    // The value returned is no longer rooted once this object is gone, so the caller has to root
    // or store it before anything else allocates.
    JS::Value result() const { return _ok ? JS::ObjectValue(*_object) : JS::NullValue(); }

private:
    JSContext* _cx;
    JS::RootedObject _object;
    // Must stay declared after _object, because members are initialised in declaration order and
    // _ok is computed from _object.
    bool _ok;
};

// A bone without a name does not count as the root.
bool isSkeletonRootName(const char* name) {
    return name != nullptr && std::strcmp(name, "root") == 0;
}

}  // namespace

JS::Value skeventdata_to_jsval(JSContext* cx, const skEventData* data) {
    if (data == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .text("name", data->name)
        .integer("intValue", data->intValue)
        .number("floatValue", data->floatValue)
        .text("stringValue", data->stringValue)
        .result();
}

// The event's own values and those of its data use the same property names, one level apart:
// `intValue` is the event's, `data.intValue` the one in its data.
JS::Value skevent_to_jsval(JSContext* cx, const skEvent* event) {
    if (event == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .value("data", skeventdata_to_jsval(cx, event->data))
        .integer("intValue", event->intValue)
        .number("floatValue", event->floatValue)
        .text("stringValue", event->stringValue)
        .result();
}

namespace {

// Whether a record of this bone data names its parent: the skeleton's root
// bone never does.
bool boneDataHasParent(const skBoneData* data) {
    // data must not be null. chainRecord keeps to this: it starts from a pointer its callers have
    // checked and moves on only to a parent found here to be set.
    return data->parent != nullptr && !isSkeletonRootName(data->name);
}

bool boneHasParent(const skBone* bone) {
    // A bone without data has no name to test, so its parent pointer alone decides.
    return bone->parent != nullptr && !(bone->data != nullptr && isSkeletonRootName(bone->data->name));
}

// For the outermost link parent is undefined, so the property exists on the record but holds
// undefined, not null.
JS::Value boneDataRecord(JSContext* cx, const skBoneData* data, JS::HandleValue parent) {
    return RecordObject(cx)
        .text("name", data->name)
        .value("parent", parent)
        .number("length", data->length)
        .number("x", data->x)
        .number("y", data->y)
        .number("rotation", data->rotation)
        .number("scaleX", data->scaleX)
        .number("scaleY", data->scaleY)
        .integer("inheritScale", data->inheritScale)
        .integer("inheritRotation", data->inheritRotation)
        .result();
}

// Both data and parent come as handles because creating the record allocates, and a collection at
// that point must still find them rooted.
JS::Value boneRecord(JSContext* cx, const skBone* bone, JS::HandleValue data, JS::HandleValue parent) {
    return RecordObject(cx)
        .value("data", data)
        .value("parent", parent)
        .number("x", bone->x)
        .number("y", bone->y)
        .number("rotation", bone->rotation)
        .number("scaleX", bone->scaleX)
        .number("scaleY", bone->scaleY)
        .number("shearX", bone->shearX)
        .number("shearY", bone->shearY)
        .number("m00", bone->m00)
        .number("m01", bone->m01)
        .number("worldX", bone->worldX)
        .number("m10", bone->m10)
        .number("m11", bone->m11)
        .number("worldY", bone->worldY)
        .number("worldSignX", bone->worldSignX)
        .number("worldSignY", bone->worldSignY)
        .result();
}

// The record of the innermost link with its ancestors' records nested under
// "parent". Built from the outermost ancestor down, never by recursion: a
// skeleton file may chain as many bones as it likes.
template <typename Link, typename HasParent, typename MakeRecord>
JS::Value chainRecord(JSContext* cx, const Link* link, HasParent hasParent, MakeRecord makeRecord) {
    // For leg, whose parent is hip, whose parent is root, the chain holds leg, hip, root. Walking
    // it backwards makes root's record with an undefined parent, then hip's holding root's, then
    // leg's holding hip's, and leg's is returned.
    std::vector<const Link*> chain{link};
    while (hasParent(chain.back())) {
        chain.push_back(chain.back()->parent);
    }
    // Rooted for the whole loop, since each makeRecord call allocates while the record made before
    // it is referenced from nowhere else.
    JS::RootedValue parent(cx, JS::UndefinedValue());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        parent = makeRecord(*it, parent);
    }
    return parent;
}

}  // namespace

JS::Value skbonedata_to_jsval(JSContext* cx, const skBoneData* data) {
    if (data == nullptr) {
        return JS::NullValue();
    }
    return chainRecord(cx, data, boneDataHasParent, [cx](const skBoneData* link, JS::HandleValue parent) {
        return boneDataRecord(cx, link, parent);
    });
}

JS::Value skbone_to_jsval(JSContext* cx, const skBone* bone) {
    if (bone == nullptr) {
        return JS::NullValue();
    }
    // A bone's data usually chains like the bone itself: the record of the
    // parent's data then serves as the parent of this one's, so a chain of
    // n bones makes n data records rather than n * n.
    JS::RootedValue parentDataRecord(cx, JS::UndefinedValue());
    // The data of the link handled just before, which is the current bone's parent because
    // chainRecord goes from the outermost bone inwards. It always belongs to parentDataRecord, so
    // the two must be updated together.
    const skBoneData* parentData = nullptr;
    return chainRecord(cx, bone, boneHasParent, [&](const skBone* link, JS::HandleValue parent) {
        JS::RootedValue data(cx);
        // The saved record is used only if it is exactly what a fresh build would nest: the data's
        // parent has to be the parent bone's data, and a root bone, which names no parent, is left
        // out. With root, hip and leg chained alike, root takes the other branch and hip and leg
        // reuse, making three data records in all.
        if (link->data != nullptr && parentData != nullptr && link->data->parent == parentData &&
            boneDataHasParent(link->data)) {
            data = boneDataRecord(cx, link->data, parentDataRecord);
        } else {
            // Builds the data's whole ancestor chain anew. The outermost bone always comes here; a
            // bone without data gets null, and the bone after it then comes here too because
            // parentData is null.
            data = skbonedata_to_jsval(cx, link->data);
        }
        parentDataRecord = data;
        parentData = link->data;
        return boneRecord(cx, link, data, parent);
    });
}

// Bones and slots are only counted, not nested, which keeps the record small however large the
// skeleton is. The flips arrive as numbers, not booleans.
JS::Value skskeleton_to_jsval(JSContext* cx, const skSkeleton* skeleton) {
    if (skeleton == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .number("x", skeleton->x)
        .number("y", skeleton->y)
        .integer("flipX", skeleton->flipX)
        .integer("flipY", skeleton->flipY)
        .number("time", skeleton->time)
        .integer("boneCount", skeleton->bonesCount)
        .integer("slotCount", skeleton->slotsCount)
        .result();
}

JS::Value skattachment_to_jsval(JSContext* cx, const skAttachment* attachment) {
    if (attachment == nullptr) {
        return JS::NullValue();
    }
    // The type is the runtime's enum value as a plain number.
    return RecordObject(cx).text("name", attachment->name).integer("type", attachment->type).result();
}

JS::Value skslotdata_to_jsval(JSContext* cx, const skSlotData* data) {
    if (data == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .text("name", data->name)
        .text("attachmentName", data->attachmentName)
        .number("r", data->r)
        .number("g", data->g)
        .number("b", data->b)
        .number("a", data->a)
        .integer("blendMode", data->blendMode)
        .value("boneData", skbonedata_to_jsval(cx, data->boneData))
        .result();
}

// The heaviest record here: the bone brings all its ancestors, and the slot data brings its bone
// data with ancestors again. The two sides are built separately, so `bone.data` and
// `data.boneData` are different objects even when they describe the same struct. A slot without an
// attachment has null there.
JS::Value skslot_to_jsval(JSContext* cx, const skSlot* slot) {
    if (slot == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .number("r", slot->r)
        .number("g", slot->g)
        .number("b", slot->b)
        .number("a", slot->a)
        .value("bone", skbone_to_jsval(cx, slot->bone))
        .value("attachment", skattachment_to_jsval(cx, slot->attachment))
        .value("data", skslotdata_to_jsval(cx, slot->data))
        .result();
}

JS::Value skanimationstate_to_jsval(JSContext* cx, const skAnimationState* state) {
    if (state == nullptr) {
        return JS::NullValue();
    }
    return RecordObject(cx)
        .number("timeScale", state->timeScale)
        .integer("trackCount", state->tracksCount)
        .result();
}

JS::Value skanimation_to_jsval(JSContext* cx, const skAnimation* animation) {
    if (animation == nullptr) {
        return JS::NullValue();
    }
    // The first timeline's kind; null for an animation without timelines.
    JS::RootedValue timelines(cx, JS::NullValue());
    // The count is tested before the array is read, so an animation without timelines never has
    // element 0 touched.
    if (animation->timelinesCount > 0 && animation->timelines[0] != nullptr) {
        timelines = RecordObject(cx).integer("type", animation->timelines[0]->type).result();
    }
    // `timelines` had to be rooted above, because creating this object and defining its first
    // properties allocate before the value is stored in it.
    return RecordObject(cx)
        .number("duration", animation->duration)
        .integer("timelineCount", animation->timelinesCount)
        .text("name", animation->name)
        .value("timelines", timelines.get())
        .result();
}

// Takes a pointer that is not const, unlike the other converters, because the entry itself is
// passed on and not copied field by field here.
JS::Value sktrackentry_to_jsval(JSContext* cx, skTrackEntry* entry) {
    return jsb_track_entry_object(cx, entry);
}

// The overloads let a caller use one name for every record type and leave the choice to the
// pointer's static type. They return nothing, so a record that could not be made reaches the
// caller as null, just like a null pointer.
void jsbg_to(JSContext* cx, const skEvent* event, JS::MutableHandleValue out) {
    out.set(skevent_to_jsval(cx, event));
}

void jsbg_to(JSContext* cx, const skBone* bone, JS::MutableHandleValue out) {
    out.set(skbone_to_jsval(cx, bone));
}

void jsbg_to(JSContext* cx, const skSkeleton* skeleton, JS::MutableHandleValue out) {
    out.set(skskeleton_to_jsval(cx, skeleton));
}

void jsbg_to(JSContext* cx, const skAttachment* attachment, JS::MutableHandleValue out) {
    out.set(skattachment_to_jsval(cx, attachment));
}

void jsbg_to(JSContext* cx, const skSlot* slot, JS::MutableHandleValue out) {
    out.set(skslot_to_jsval(cx, slot));
}

void jsbg_to(JSContext* cx, const skAnimationState* state, JS::MutableHandleValue out) {
    out.set(skanimationstate_to_jsval(cx, state));
}

void jsbg_to(JSContext* cx, const skAnimation* animation, JS::MutableHandleValue out) {
    out.set(skanimation_to_jsval(cx, animation));
}

void jsbg_to(JSContext* cx, skTrackEntry* entry, JS::MutableHandleValue out) {
    out.set(sktrackentry_to_jsval(cx, entry));
}

}  // namespace skel
