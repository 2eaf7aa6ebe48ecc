// The hand-written part of `sk`: the lookup, debug and track functions of
// the two skeleton nodes that hand out the runtime's records (findBone,
// findSlot, setDebugBones, setDebugSolots, getAttachment on sk.Skeleton;
// getCurrent, setAnimation, addAnimation on sk.SkeletonAnimation) and the
// class "TrackEntry". Registered right after the generated `sk` classes,
// whose prototypes it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_skeleton(JSContext* cx, JS::HandleObject global);
