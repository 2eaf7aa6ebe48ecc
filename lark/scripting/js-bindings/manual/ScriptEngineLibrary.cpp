/*
 * Brings the JavaScript engine up for the process, gives it the build name and shuts it down at
 * exit. The first ensureInitialised call settles a state that later calls only read. The exit
 * handler relies on a plain count of contexts, so each contextCreated needs its contextDestroyed.
 */
#include "lark/scripting/js-bindings/manual/ScriptEngineLibrary.h"

#include <js/BuildId.h>
#include <js/Initialization.h>
#include <jsapi.h>

#include <cstdlib>
#include <cstring>

#include "lark/base/EngineVersion.h"
#include "lark/base/Log.h"

namespace ScriptEngineLibrary {

namespace {
enum class State { kUninitialised, kReady, kFailed };
// Leaves kUninitialised once and never goes back: after a failed JS_Init, later calls answer false
// without another try or log line.
State s_state = State::kUninitialised;
int s_liveContexts = 0;

// Compiled scripts carry the engine build that wrote them; a file from
// another build is refused instead of being decoded.
bool engineBuildId(JS::BuildIdCharVector* buildId) {
    const std::string& id = ScriptEngineLibrary::buildId();
    return buildId->append(id.data(), id.size());
}

void shutDownAtExit() {
    if (s_state == State::kReady && s_liveContexts == 0) {
        JS_ShutDown();
    }
}
}  // namespace

const std::string& buildId() {
    // Built on the first call and then shared; with 8-byte pointers it ends in "64-bit".
    static const std::string id = std::string("lark-stencil ") + lark::engineVersion() + " " +
                                  JS_GetImplementationVersion() + " " + std::to_string(sizeof(void*) * 8) +
                                  "-bit";
    return id;
}

bool ensureInitialised() {
    if (s_state == State::kUninitialised) {
        if (JS_Init()) {
            s_state = State::kReady;
            JS::SetProcessBuildIdOp(engineBuildId);
            std::atexit(shutDownAtExit);
        } else {
            s_state = State::kFailed;
            lark::log("ScriptingCore: the JavaScript engine could not be initialised");
        }
    }
    return s_state == State::kReady;
}

void contextCreated() {
    ++s_liveContexts;
}

void contextDestroyed() {
    --s_liveContexts;
}

}  // namespace ScriptEngineLibrary
