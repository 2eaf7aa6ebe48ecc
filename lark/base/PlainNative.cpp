#include "lark/base/PlainNative.h"

#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

PlainNative::~PlainNative() {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::engineIfInstalled()) {
        engine->onPlainObjectDestroyed(this);
    }
}

}  // namespace lark
