/*
 * Gives scripts the functions of the two skeleton nodes that look up bones, slots, attachments and
 * tracks, start or queue animations and switch debug drawing. A call first checks `this` and the
 * argument count, then converts its arguments, and where a conversion may run script it fetches
 * the node a second time before using it. What the node returns goes through the converters of
 * JSBSkeletonRecords, so scripts receive JavaScript values and no raw pointers. Shared helpers
 * carry most of the work, and the registration at the end puts the functions on prototypes that
 * must already exist.
 */
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeleton.h"

#include <js/Conversions.h>

#include <string>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeletonRecords.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBTrackEntry.h"
#include "lark/skeleton/SkeletonAnimation.h"
#include "lark/skeleton/SkeletonRenderer.h"

namespace {

// The node bound to `this`, or a logged "Invalid Native Object" failure.
template <typename Node>
Node* skeletonThis(JSContext* cx, const JS::CallArgs& args, const char* bindingName) {
    Node* node = jsb_this_native<Node>(args, nullptr);
    if (node == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
    }
    return node;
}

// Logged; the message is raised unless a conversion already raised its own.
bool skeletonArgumentsFailed(JSContext* cx, const char* bindingName) {
    jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing arguments");
    return false;
}

// The checks every function starts with: `this`, then the count (a plain
// failure naming the expected count).
template <typename Node>
Node* skeletonCall(JSContext* cx, const JS::CallArgs& args, unsigned minimum, unsigned maximum,
                   const char* bindingName) {
    // `this` is checked before the count, so a call that is wrong in both ways is reported as an
    // invalid object.
    Node* node = skeletonThis<Node>(cx, args, bindingName);
    if (node == nullptr) {
        return nullptr;
    }
    if (args.length() < minimum || args.length() > maximum) {
        // The limit that was broken is the one reported: with 3 to 4 allowed, two arguments name 3
        // and five name 4.
        jsb_wrong_argument_count(cx, nullptr, args.length(), args.length() < minimum ? minimum : maximum);
        return nullptr;
    }
    return node;
}

// One text argument, then `lookUp` on the node, converted.
template <typename Record>
bool skeletonLookup(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName,
                    Record* (skel::SkeletonRenderer::*lookUp)(const std::string&) const,
                    JS::Value (*convert)(JSContext*, const Record*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The node is only compared with null here and not kept, because converting the name below can
    // call a script's toString, after which the pointer might be stale.
    if (skeletonCall<skel::SkeletonRenderer>(cx, args, 1, 1, bindingName) == nullptr) {
        return false;
    }
    std::string name;
    if (!jsval_to_std_string(cx, args[0], &name)) {
        return skeletonArgumentsFailed(cx, bindingName);
    }
    auto* node = skeletonThis<skel::SkeletonRenderer>(cx, args, bindingName);
    if (node == nullptr) {
        return false;
    }
    // lookUp is a member pointer, so one body serves bones and slots alike. A name that is not
    // found needs no branch here, as the converters turn a null record into a JavaScript null.
    args.rval().set(convert(cx, (node->*lookUp)(name)));
    return true;
}

// Fetches the node once, unlike the lookups: ToBoolean runs no script, so nothing can release the
// node between the check and the call. It cannot fail either, and any value is accepted: 0, an
// empty string, null and undefined switch the flag off, an object switches it on.
bool skeletonDebugFlag(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName,
                       void (skel::SkeletonRenderer::*set)(bool)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* node = skeletonCall<skel::SkeletonRenderer>(cx, args, 1, 1, bindingName);
    if (node == nullptr) {
        return false;
    }
    (node->*set)(JS::ToBoolean(args[0]));
    args.rval().setUndefined();
    return true;
}

// The track index, name and loop of setAnimation and addAnimation.
struct TrackRequest {
    int32_t track = 0;
    std::string name;
    bool loop = false;
    // Stays 0 unless a fourth argument is given, and is passed on by addAnimation alone.
    float delay = 0;
};

// Reads args[0] to args[2] without looking at the count, so the caller must have made sure of
// three arguments. Conversions run from left to right and stop at the first failure; the request
// may then be partly filled and must not be used.
bool readTrackRequest(JSContext* cx, const JS::CallArgs& args, TrackRequest* request) {
    double delay = 0;
    if (!jsval_to_int32(cx, args[0], &request->track) || !jsval_to_std_string(cx, args[1], &request->name) ||
        (args.length() > 3 && !jsb_to_number(cx, args[3], &delay))) {
        return false;
    }
    // Read last and without a check, since a conversion to boolean cannot fail.
    request->loop = JS::ToBoolean(args[2]);
    request->delay = static_cast<float>(delay);
    return true;
}

// The shared body of setAnimation and addAnimation. The flag `add` decides two things, whether a
// fourth argument is allowed and which node method runs, so setAnimation refuses a delay as a
// wrong count and does not silently drop it.
bool skeletonTrackCall(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName, bool add) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (skeletonCall<skel::SkeletonAnimation>(cx, args, 3, add ? 4 : 3, bindingName) == nullptr) {
        return false;
    }
    TrackRequest request;
    if (!readTrackRequest(cx, args, &request)) {
        return skeletonArgumentsFailed(cx, bindingName);
    }
    // Converting may have run script that let the node go.
    auto* node = skeletonThis<skel::SkeletonAnimation>(cx, args, bindingName);
    if (node == nullptr) {
        return false;
    }
    skel::skTrackEntry* entry =
        add ? node->addAnimation(request.track, request.name, request.loop, request.delay)
            : node->setAnimation(request.track, request.name, request.loop);
    // The entry is converted straight after the node returned it, with no script run in between
    // that could change the track.
    args.rval().set(skel::sktrackentry_to_jsval(cx, entry));
    return true;
}

// __func__ is passed from each binding and not taken inside the helper, so that a logged failure
// names the function the script called.
bool jsb_lark_skel_findBone(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonLookup<skel::skBone>(cx, argc, vp, __func__, &skel::SkeletonRenderer::findBone,
                                        skel::skbone_to_jsval);
}

bool jsb_lark_skel_findSlot(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonLookup<skel::skSlot>(cx, argc, vp, __func__, &skel::SkeletonRenderer::findSlot,
                                        skel::skslot_to_jsval);
}

bool jsb_lark_skel_setDebugBones(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonDebugFlag(cx, argc, vp, __func__, &skel::SkeletonRenderer::setDebugBonesEnabled);
}

bool jsb_lark_skel_setDebugSolots(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonDebugFlag(cx, argc, vp, __func__, &skel::SkeletonRenderer::setDebugSlotsEnabled);
}

bool jsb_lark_skel_getAttachment(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (skeletonCall<skel::SkeletonRenderer>(cx, args, 2, 2, __func__) == nullptr) {
        return false;
    }
    std::string slotName;
    std::string attachmentName;
    // Both names are converted before the node is fetched again; converting the second one can run
    // script just as the first can.
    if (!jsval_to_std_string(cx, args[0], &slotName) || !jsval_to_std_string(cx, args[1], &attachmentName)) {
        return skeletonArgumentsFailed(cx, __func__);
    }
    auto* node = skeletonThis<skel::SkeletonRenderer>(cx, args, __func__);
    if (node == nullptr) {
        return false;
    }
    args.rval().set(skel::skattachment_to_jsval(cx, node->getAttachment(slotName, attachmentName)));
    return true;
}

bool jsb_lark_skel_getCurrent(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (skeletonCall<skel::SkeletonAnimation>(cx, args, 0, 1, __func__) == nullptr) {
        return false;
    }
    // Without an argument the call asks for track 0.
    int32_t track = 0;
    if (args.length() > 0 && !jsval_to_int32(cx, args[0], &track)) {
        return skeletonArgumentsFailed(cx, __func__);
    }
    auto* node = skeletonThis<skel::SkeletonAnimation>(cx, args, __func__);
    if (node == nullptr) {
        return false;
    }
    args.rval().set(skel::sktrackentry_to_jsval(cx, node->getCurrent(track)));
    return true;
}

bool jsb_lark_skel_setAnimation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonTrackCall(cx, argc, vp, __func__, false);
}

bool jsb_lark_skel_addAnimation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return skeletonTrackCall(cx, argc, vp, __func__, true);
}

// The number in each entry is only the function's `length` as scripts see it. The count accepted
// is decided by skeletonCall: addAnimation shows 4 yet takes three arguments as well. The closing
// JS_FS_END marks the end of the table and has to stay last.
const JSFunctionSpec kSkeletonMethods[] = {
    JS_FN("findBone", jsb_lark_skel_findBone, 1, kJsbEnumerable),
    JS_FN("findSlot", jsb_lark_skel_findSlot, 1, kJsbEnumerable),
    JS_FN("setDebugBones", jsb_lark_skel_setDebugBones, 1, kJsbEnumerable),
    JS_FN("setDebugSolots", jsb_lark_skel_setDebugSolots, 1, kJsbEnumerable),
    JS_FN("getAttachment", jsb_lark_skel_getAttachment, 1, kJsbEnumerable),
    JS_FS_END};

// Kept apart from the table above because these functions need a SkeletonAnimation as `this`; on
// the SkeletonRenderer prototype they would be offered to nodes without tracks.
const JSFunctionSpec kSkeletonAnimationMethods[] = {
    JS_FN("getCurrent", jsb_lark_skel_getCurrent, 1, kJsbEnumerable),
    JS_FN("setAnimation", jsb_lark_skel_setAnimation, 3, kJsbEnumerable),
    JS_FN("addAnimation", jsb_lark_skel_addAnimation, 4, kJsbEnumerable), JS_FS_END};

}  // namespace

// Does nothing without a context or a global object. The track entry class is registered first,
// before any function that returns such an entry can be reached by a script.
void register_lark_js_skeleton(JSContext* cx, JS::HandleObject global) {
    if (cx == nullptr || global == nullptr) {
        return;
    }
    jsb_register_track_entry_class(cx, global);
    jsb_install_on_prototype(cx, "skel::SkeletonRenderer", kSkeletonMethods);
    jsb_install_on_prototype(cx, "skel::SkeletonAnimation", kSkeletonAnimationMethods);
}
