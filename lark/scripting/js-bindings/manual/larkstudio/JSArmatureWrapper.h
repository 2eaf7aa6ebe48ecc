// The script callbacks of armatures: movement and frame events of an
// armature's animation, and the progress of an armature file loaded on the
// loading thread. Each wrapper holds a function and its this-object, linked
// to the owner's script object. Main thread only.
#pragma once

#include <jsapi.h>

#include <string>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBindingRefs.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/studio/armature/ArmatureAnimation.h"

namespace larkstudio {
class Armature;
class Bone;
}  // namespace larkstudio

class JSArmatureWrapper : public JSCallbackWrapper {
public:
    explicit JSArmatureWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}

    void onMovementEvent(larkstudio::Armature* armature, larkstudio::MovementEventType type,
                         const std::string& movementID);
    void onFrameEvent(larkstudio::Bone* bone, const std::string& frameEventName, int originFrameIndex,
                      int currentFrameIndex);
    void onAsyncLoadProgress(float progress);

private:
    // Calls the function with the this-object; nothing for no function.
    void call(JSContext* cx, const JS::HandleValueArray& args);
};
