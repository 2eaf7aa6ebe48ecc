#include "lark/studio/BinaryReadBudget.h"

#include <cfloat>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/Utils.h"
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

float binaryTextToFloat(const char* text) {
    const double value = lark::utils::atof(text);
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    if (value > double(FLT_MAX)) return FLT_MAX;
    if (value < -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace larkstudio
