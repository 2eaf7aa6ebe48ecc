/*
 * Counts down the visits one read may make and logs once when they run out; a spent budget refuses
 * every later take.
 */
#include "lark/studio/BinaryReadBudget.h"

#include "lark/base/Log.h"
#include "lark/studio/SceneComponentData.h"

namespace larkstudio {

bool BinaryReadBudget::take() {
    if (_left == 0) {
        if (!_reported) {
            _reported = true;
            lark::log("studio data: the tree visits more nodes than the document holds; reading stopped");
        }
        return false;
    }
    --_left;
    return true;
}

int binaryTextToInt(const char* text) {
    return decimalValue(text);
}

}  // namespace larkstudio
