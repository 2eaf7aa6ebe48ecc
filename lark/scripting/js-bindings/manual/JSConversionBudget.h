// What one conversion of a script value may copy into native memory.
//
// A script makes a value of any claimed size for nothing: an array whose
// length is set to 2^32 - 1 holds nothing at all, a string of 500 MB is one
// `repeat` away, and one long string may fill every slot of a list. A
// conversion therefore admits what it is about to read before it reads or
// copies it: the slots of each list (holes included) and each property
// value count as elements, the UTF-8 bytes of each text (property names
// too) and the bytes of each binary buffer count as bytes. A value past
// either bound is refused whole, before anything is allocated for it, with
// one log line that names it ("jsb: a list of 4294967295 elements is
// refused ..."); the binding then fails with its argument error. No script
// error is raised here.
#pragma once

#include <cstddef>
#include <cstdint>

class JSConversionBudget {
public:
    // Far more than a property list, a setting or any list an engine
    // function takes holds (path points, animation frames, search paths),
    // and few enough that reading every slot of a list that long, all of
    // them holes, takes milliseconds: the main thread never stalls in a
    // walk the watchdog cannot stop.
    static constexpr uint32_t kMaxElements = 1u << 20;
    // The largest response body the HTTP client hands a script crosses back
    // whole, six times a large JSON text; a native's own copies of that
    // much (UTF-16 for a label, escapes in a file) stay far below what a
    // device can spare.
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

    JSConversionBudget() = default;
    JSConversionBudget(const JSConversionBudget&) = delete;
    JSConversionBudget& operator=(const JSConversionBudget&) = delete;

    // Before the slots of a list are read.
    bool admitList(uint32_t length);
    // One more element read on its own (a property value).
    bool admitElement();
    // Before a text of `length` UTF-16 units is made into UTF-8, which takes
    // at least one byte per unit: nothing is counted yet.
    bool admitTextLength(std::size_t length);
    // Before `bytes` bytes of text (`isText`) or of data are copied.
    bool admitBytes(std::size_t bytes, bool isText);

    // Whether anything was refused: once refused, nothing more is admitted.
    bool refused() const { return _refused; }

private:
    // Whether `amount` more fits `used` of `most`; when not, the refusal's
    // log line (`logAlone` for an amount refused on its own, else one
    // naming the whole value's `together`).
    template <class LogAlone>
    bool admit(std::size_t amount, std::size_t used, std::size_t most, LogAlone logAlone,
               const char* together);

    uint32_t _elements = 0;
    std::size_t _bytes = 0;
    bool _refused = false;
};
