/*
 * Guards between a caller's float and a stored widget field: the field is written only after the
 * value passes its test, so a refused number leaves the old one in place and puts both in the log.
 */
#include "lark/ui/WidgetValues.h"

#include <cmath>
#include <limits>

#include "lark/base/Log.h"

namespace lark {
namespace ui {

bool acceptFiniteValue(float value, float* field, const char* caller) {
    if (!std::isfinite(value)) {
        log("%s: %g is not a finite number; %g stays", caller, static_cast<double>(value),
            static_cast<double>(*field));
        return false;
    }
    *field = value;
    return true;
}

// As a float, INT32_MAX rounds up to 2147483648, hence the strict upper bound. 2.9 stores 2 and
// -2.9 stores -2.
bool acceptWholeValue(float value, int32_t* field, const char* caller) {
    // The range test is false for NaN too.
    const bool inRange = value >= static_cast<float>(std::numeric_limits<int32_t>::min()) &&
                         value < static_cast<float>(std::numeric_limits<int32_t>::max());
    if (!inRange) {
        log("%s: %g is not a whole size; %d stays", caller, static_cast<double>(value), *field);
        return false;
    }
    *field = static_cast<int32_t>(value);
    return true;
}

}  // namespace ui
}  // namespace lark
