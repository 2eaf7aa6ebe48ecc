/*
 * Admits each container of a nested script value by comparing its identity with the containers
 * still open on the path, and latches the first refusal, so that every later entry fails too, even
 * once the walk has backed out.
 */
#include "lark/scripting/js-bindings/manual/JSNestedValueWalk.h"

#include "lark/base/Log.h"

bool JSNestedValueWalk::enter(JSObject* container) {
    if (_refused || _budget.refused()) {
        return false;
    }
    if (_depth >= kMaxDepth) {
        lark::log("jsb: a script value nested deeper than %d lists and objects is refused", kMaxDepth);
        return refuse();
    }
    for (int i = 0; i < _depth; ++i) {
        if (&_path[static_cast<std::size_t>(i)].toObject() == container) {
            lark::log("jsb: a script value that holds itself is refused");
            return refuse();
        }
    }
    _path[static_cast<std::size_t>(_depth)].setObject(*container);
    ++_depth;
    return true;
}

bool JSNestedValueWalk::refuse() {
    _refused = true;
    return false;
}
