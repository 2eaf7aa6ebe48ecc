// What both sweep games share: telling the engine's classes from other
// functions, and making an object of one the ways scripts make them.
// pelu_sweep_test.py puts this file before either sweep game's own.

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
