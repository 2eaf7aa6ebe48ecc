/*
 * Counts what one conversion reads against two separate bounds, elements and bytes. Each public
 * method asks admit() first and adds to its counter only on success, so neither counter passes its
 * bound. The first refusal is logged and ends the budget for good, whatever is asked next.
 */
#include "lark/scripting/js-bindings/manual/JSConversionBudget.h"

#include "lark/base/Log.h"

template <class LogAlone>
bool JSConversionBudget::admit(std::size_t amount, std::size_t used, std::size_t most, LogAlone logAlone,
                               const char* together) {
    if (_refused) {
        return false;
    }
    // Subtracting cannot wrap because used never exceeds most, whereas used + amount could. With
    // 1,048,570 elements counted, a list of 6 still fits and one of 7 is refused.
    if (amount <= most - used) {
        return true;
    }
    // The one thing refused when it alone is too much; else the value.
    if (used == 0) {
        logAlone();
    } else {
        lark::log("jsb: a script value of more than %zu %s is refused", most, together);
    }
    // Later requests fail at the top without logging, so a refused value gives one log line.
    _refused = true;
    return false;
}

bool JSConversionBudget::admitList(uint32_t length) {
    const bool admitted = admit(
        length, _elements, kMaxElements,
        [&] {
            lark::log("jsb: a list of %u elements is refused: a value handed to the engine holds at most %u",
                      length, kMaxElements);
        },
        "elements");
    if (admitted) {
        _elements += length;
    }
    return admitted;
}

bool JSConversionBudget::admitElement() {
    return admitList(1);
}

// This is an early lower bound only: 30,000,000 units of three UTF-8 bytes each pass here, but
// admitBytes then refuses their 90,000,000 bytes.
bool JSConversionBudget::admitTextLength(std::size_t length) {
    return admit(
        length, _bytes, kMaxBytes,
        [&] {
            lark::log(
                "jsb: a text of %zu characters is refused: a value handed to the engine holds at most %zu "
                "bytes of text",
                length, kMaxBytes);
        },
        "bytes of text and data");
}

bool JSConversionBudget::admitBytes(std::size_t bytes, bool isText) {
    const bool admitted = admit(
        bytes, _bytes, kMaxBytes,
        [&] {
            lark::log("jsb: %s of %zu bytes is refused: a value handed to the engine holds at most %zu bytes",
                      isText ? "a text" : "data", bytes, kMaxBytes);
        },
        "bytes of text and data");
    if (admitted) {
        _bytes += bytes;
    }
    return admitted;
}
