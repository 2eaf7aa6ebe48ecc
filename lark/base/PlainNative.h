// The base of every native class that is not reference counted and whose
// objects scripts may hold (singletons an `end` or `destroyInstance` takes
// away, records a facade owns): its destructor tells the installed script
// engine, which unbinds the object's script object, so a script that kept
// it gets the binding's "Invalid Native Object" error, never the freed
// memory, and the next lookup (a new `getInstance`) makes a new script
// object. It holds nothing: copies are new objects, and assignment leaves
// an object's identity as it was. Main thread only, as the bindings are.
#pragma once

namespace lark {

class PlainNative {
protected:
    PlainNative() = default;
    PlainNative(const PlainNative&) {}
    PlainNative& operator=(const PlainNative&) { return *this; }
    ~PlainNative();
};

}  // namespace lark
