/*
 * Creates the colour-and-opacity node, handing its construction to createAutoreleased.
 */
#include "lark/scene/NodeRGBA.h"

namespace lark {

__NodeRGBA* __NodeRGBA::create() {
    return createAutoreleased<__NodeRGBA>();
}

}  // namespace lark
