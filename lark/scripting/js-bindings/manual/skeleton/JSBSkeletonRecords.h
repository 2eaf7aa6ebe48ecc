// The skeletal runtime's records as plain script objects: snapshots of
// their values at the moment of the call, with enumerable, permanent
// properties in a fixed order (null when a record is null or an object
// cannot be made). Track entries are the exception: one object of the
// script class "TrackEntry" per live entry (JSBTrackEntry.h), refreshed by
// every conversion.
//
// The jsbg_to overloads let the generated bindings of `sk` hand these
// records to scripts (results and listener arguments); they live in the
// records' namespace so that the generated templates find them. Main
// thread only.
#pragma once

#include <jsapi.h>

// Complete types: the generated code's templates test them for lark::Ref.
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

namespace skel {

JS::Value skeventdata_to_jsval(JSContext* cx, const skEventData* data);
JS::Value skevent_to_jsval(JSContext* cx, const skEvent* event);
JS::Value skbonedata_to_jsval(JSContext* cx, const skBoneData* data);
JS::Value skbone_to_jsval(JSContext* cx, const skBone* bone);
JS::Value skskeleton_to_jsval(JSContext* cx, const skSkeleton* skeleton);
JS::Value skattachment_to_jsval(JSContext* cx, const skAttachment* attachment);
JS::Value skslotdata_to_jsval(JSContext* cx, const skSlotData* data);
JS::Value skslot_to_jsval(JSContext* cx, const skSlot* slot);
JS::Value skanimationstate_to_jsval(JSContext* cx, const skAnimationState* state);
JS::Value skanimation_to_jsval(JSContext* cx, const skAnimation* animation);
JS::Value sktrackentry_to_jsval(JSContext* cx, skTrackEntry* entry);

void jsbg_to(JSContext* cx, const skEvent* event, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skBone* bone, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skSkeleton* skeleton, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skAttachment* attachment, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skSlot* slot, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skAnimationState* state, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, const skAnimation* animation, JS::MutableHandleValue out);
void jsbg_to(JSContext* cx, skTrackEntry* entry, JS::MutableHandleValue out);

}  // namespace skel
