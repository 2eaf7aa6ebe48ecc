/*
 * Supplies the version text as a string literal, which callers must not free.
 */
#include "lark/base/EngineVersion.h"

namespace lark {

const char* engineVersion() {
    return "lark-1.0.0";
}

}  // namespace lark
