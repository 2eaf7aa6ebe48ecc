// ScriptObjectList: a list of script objects the host keeps alive, held in
// a script array under one root.
//
// A root is traced at every collection, the quick ones of young objects
// included, which come about once per few megabytes a script allocates. A
// list of many objects rooted one by one (the promise jobs Promise.all of
// 200,000 promises queues, the rejections noted meanwhile) would be walked
// whole each time: the cost of running the list would grow with its square.
// Held in an array, the list is one root; the engine walks the array itself
// only when it collects old objects, and learns of the young objects put
// in it as they are put. Entries are only ever defined as the array's own
// elements, never set or read through its prototype: no script of the
// game's (a setter on Array.prototype) runs. Main thread only.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <functional>

class ScriptObjectList {
public:
    explicit ScriptObjectList(JSContext* cx) : _cx(cx), _array(cx) {}
    ScriptObjectList(const ScriptObjectList&) = delete;
    ScriptObjectList& operator=(const ScriptObjectList&) = delete;

    // False (no exception left pending) when the engine is out of memory.
    bool append(JS::HandleObject object);
    std::size_t length() const { return _length; }
    bool empty() const { return _length == 0; }
    // The object at `index`, or null for one let go (or past the end).
    JSObject* at(std::size_t index) const;
    // Lets go of the object at `index`: its slot holds nothing from now on.
    void letGo(std::size_t index);
    // Keeps, in order, the objects from `first` on that `keep` accepts
    // (slots let go are dropped); they are at 0 onwards afterwards.
    void keepFrom(std::size_t first, const std::function<bool(JS::HandleObject object)>& keep);
    // Empties the list (the array stays for the next objects).
    void clear();

private:
    JSContext* _cx;
    JS::PersistentRootedObject _array;
    std::size_t _length = 0;
};
