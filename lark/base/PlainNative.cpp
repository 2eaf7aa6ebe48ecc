/*
 * Ends plain natives: the script engine is told of the end, and the memory goes at once or, while
 * deletions are held, with a Ref parked for the frame's drain.
 */
#include "lark/base/PlainNative.h"

#include <new>
#include <utility>

#include "lark/base/PlainNativeEnd.h"
#include "lark/base/Ref.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

namespace {

// Parked in the frame's pool; its destruction at the drain is the deletion.
class ParkedDeletion : public Ref {
public:
    explicit ParkedDeletion(std::function<void()> deletion) : _deletion(std::move(deletion)) {}
    ~ParkedDeletion() override { _deletion(); }

private:
    std::function<void()> _deletion;
};

}  // namespace

void deleteOrPark(std::function<void()> deletion) {
    if (!deletion) {
        return;
    }
    if (Ref::deletionsHeld()) {
        // The deletion is copied, not moved, so it can still run below when the allocation gives
        // null.
        if (auto* parked = new (std::nothrow) ParkedDeletion(deletion)) {
            parked->release();  // parked: deletions are held
            return;
        }
    }
    deletion();
}

void announcePlainNativeEnd(const PlainNative* object) {
    ScriptEngineProtocol* engine = ScriptEngineManager::engineIfInstalled();
    if (engine != nullptr && object != nullptr) {
        engine->onPlainObjectDestroyed(object);
    }
}

// Derived destructors have already run by now, so only the base part is left behind the pointer.
PlainNative::~PlainNative() {
    announcePlainNativeEnd(this);
}

}  // namespace lark
