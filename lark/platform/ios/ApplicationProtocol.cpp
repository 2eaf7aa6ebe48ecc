/*
 * Tears down the script engine manager, then the pool manager, when the application object is
 * destroyed.
 */
#include "lark/platform/ios/ApplicationProtocol.h"

#include "lark/core/PoolManager.h"
#include "lark/core/ScriptEngineProtocol.h"

namespace lark {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

}  // namespace lark
