// What the sweep games share: telling the engine's classes from other
// functions, finding every class scripts reach, and making an object of one
// the ways scripts make them. The sweep tests put this file before each
// sweep game's own.

function isNativeClass(value) {
    return typeof value === "function" && typeof value.prototype === "object" && value.prototype !== null &&
           value.prototype.__nativeObj !== undefined;
}

function makeObject(C) {
    var ways = [function () { return new C(); }, function () { return C.create(); },
                function () { return C.getInstance(); }];
    for (var i = 0; i < ways.length; ++i) {
        try {
            var object = ways[i]();
            if (object !== null && typeof object === "object") return object;
        } catch (e) {}
    }
    return null;
}

var NAMESPACES = ["lk", "lkui", "lks", "sk", "jsb"];

// Every class scripts reach, by its script path, once (an alias names a
// class already found).
function findClasses() {
    var found = {}, seen = [];
    function add(path, C) {
        if (seen.indexOf(C) >= 0) return;
        seen.push(C);
        found[path] = C;
    }
    NAMESPACES.forEach(function (ns) {
        var object = globalThis[ns];
        if (!object) return;
        Object.getOwnPropertyNames(object).sort().forEach(function (key) {
            var value;
            try { value = object[key]; } catch (e) { return; }
            if (isNativeClass(value)) add(ns + "." + key, value);
        });
    });
    Object.getOwnPropertyNames(globalThis).sort().forEach(function (key) {
        var value;
        try { value = globalThis[key]; } catch (e) { return; }
        if (isNativeClass(value)) add(key, value);
    });
    return found;
}
