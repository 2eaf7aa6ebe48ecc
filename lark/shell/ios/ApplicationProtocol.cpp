/*
 * The base destructor runs last, so derived destructors can still use both managers.
 */
#include "lark/shell/ios/ApplicationProtocol.h"

#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

}  // namespace lark
