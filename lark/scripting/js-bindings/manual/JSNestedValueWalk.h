// One conversion of a script value into the engine's variant, which
// follows nested lists and objects. It keeps the containers it is inside
// of, so that a value that holds itself is refused instead of followed for
// ever; it goes no deeper than the property lists such values are written
// to can nest, which also keeps a hostile value from exhausting the stack;
// and it admits every element and every text through one budget
// (JSConversionBudget.h), since a value may hold one object many times over
// (a list holding the previous list twice doubles with every level)
// without holding itself, and one long text in every slot. The same object
// met again outside its own containers is no cycle and converts again.
//
// A refusal is logged once and ends the whole conversion: the calling
// binding then reports its argument error. No script error is raised here.
#pragma once

#include <js/ValueArray.h>
#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/platform/PlistReader.h"
#include "lark/scripting/js-bindings/manual/JSConversionBudget.h"

class JSNestedValueWalk {
public:
    // Containers one value may nest, the outermost one counted.
    static constexpr int kMaxDepth = lark::PlistReader::kMaxNestingDepth;
    // Elements and property values one conversion may read, nested ones and
    // holes in lists included: the copy of a value that holds one list twice
    // on each of 96 levels would otherwise never end.
    static constexpr uint32_t kMaxElements = JSConversionBudget::kMaxElements;

    explicit JSNestedValueWalk(JSContext* cx) : _path(cx) {}
    JSNestedValueWalk(const JSNestedValueWalk&) = delete;
    JSNestedValueWalk& operator=(const JSNestedValueWalk&) = delete;

    // Inside one container for as long as it lives; false when the
    // container is refused (one too deep, or one it is already inside of).
    class Inside {
    public:
        Inside(JSNestedValueWalk& walk, JSObject* container) : _walk(walk), _entered(walk.enter(container)) {}
        ~Inside() {
            if (_entered) {
                _walk.leave();
            }
        }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        explicit operator bool() const { return _entered; }

    private:
        JSNestedValueWalk& _walk;
        const bool _entered;
    };

    // What the whole conversion admits: its elements and its texts.
    JSConversionBudget& budget() { return _budget; }

    // A walk for a save: every value must reach the copy as it is. What a
    // looser copy leaves out or changes (undefined and null, a function, a
    // text with a lone surrogate half) is noted instead; the walk goes on,
    // and the caller refuses the save with the first such reason.
    void setForSaving() { _forSaving = true; }
    bool forSaving() const { return _forSaving; }
    void noteUnsaveable(std::string reason) {
        if (_unsaveable.empty()) {
            _unsaveable = std::move(reason);
        }
    }
    // Puts the place of the value noted in front of the reason, as the
    // walk comes back out of the containers holding it.
    void placeUnsaveable(const std::string& where) { _unsaveable = where + ": " + _unsaveable; }
    // Empty when everything walked can be saved.
    const std::string& unsaveable() const { return _unsaveable; }

private:
    bool enter(JSObject* container);
    void leave() { --_depth; }
    bool refuse();

    // Rooted, so the comparisons still hold after a getter moved objects.
    JS::RootedValueArray<static_cast<std::size_t>(kMaxDepth)> _path;
    int _depth = 0;
    JSConversionBudget _budget;
    bool _refused = false;
    bool _forSaving = false;
    std::string _unsaveable;
};
