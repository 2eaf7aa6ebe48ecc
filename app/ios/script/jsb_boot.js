// Runs after the engine's classes are registered and before main.js: the
// script side of the native-reference graph, value helpers and the
// construction hooks of the common engine classes.

// The native-reference graph: the host calls these so that a script value
// held by a native object (a callback, a listener, a child) stays reachable
// from that object's script object while the native link exists.
(function () {
    function refsOf(owner, create) {
        if (owner === null || (typeof owner !== "object" && typeof owner !== "function")) {
            return null;
        }
        var refs = owner.__nativeRefs;
        if (!refs && create) {
            refs = [];
            Object.defineProperty(owner, "__nativeRefs", {value: refs, writable: true, configurable: true});
        }
        return refs || null;
    }

    jsb._root = jsb._root || {};

    jsb.registerNativeRef = function (owner, target) {
        var refs = refsOf(owner, true);
        if (refs && target !== undefined && target !== null && refs.indexOf(target) < 0) {
            refs.push(target);
        }
    };

    jsb.unregisterNativeRef = function (owner, target) {
        var refs = refsOf(owner, false);
        if (!refs) {
            return;
        }
        var index = refs.indexOf(target);
        if (index >= 0) {
            refs.splice(index, 1);
        }
    };

    jsb.unregisterAllNativeRefs = function (owner) {
        var refs = refsOf(owner, false);
        if (refs) {
            refs.length = 0;
        }
    };
})();

// Value records as the bindings read them.
lk.p = function (x, y) {
    if (x === undefined) {
        return {x: 0, y: 0};
    }
    if (y === undefined) {
        return {x: x.x, y: x.y};
    }
    return {x: x, y: y};
};

lk.size = function (width, height) {
    if (width === undefined) {
        return {width: 0, height: 0};
    }
    if (height === undefined) {
        return {width: width.width, height: width.height};
    }
    return {width: width, height: height};
};

lk.rect = function (x, y, width, height) {
    if (x === undefined) {
        return {x: 0, y: 0, width: 0, height: 0};
    }
    if (y === undefined) {
        return {x: x.x, y: x.y, width: x.width, height: x.height};
    }
    return {x: x, y: y, width: width, height: height};
};

// lk.color(r, g, b[, a]) or lk.color("#rrggbb"); alpha defaults to 255.
// Only the first eight digits are read: a longer text is read no further.
lk.color = function (r, g, b, a) {
    if (typeof r === "string") {
        var hex = r.substr(r.charAt(0) === "#" ? 1 : 0, 8);
        var value = parseInt(hex, 16);
        return {r: (value >> 16) & 0xff, g: (value >> 8) & 0xff, b: value & 0xff, a: 255};
    }
    if (r === undefined) {
        return {r: 0, g: 0, b: 0, a: 255};
    }
    if (typeof r === "object") {
        return {r: r.r, g: r.g, b: r.b, a: r.a === undefined ? 255 : r.a};
    }
    return {r: r, g: g, b: b, a: a === undefined ? 255 : a};
};

lk.log = function () {
    console.log(Array.prototype.join.call(arguments, " "));
};

// Construction hooks: `new lk.X(args)` makes a default native and hands the
// arguments here. Installed only for classes the engine registered. An
// initialiser that reports failure throws from `_ctor`, and so does one that
// refuses its arguments: `new` throws that error at the game's line, and the
// object made for it stands for no native (a subclass's `this` after a
// `_super` that threw included), as after any `_ctor` that throws.
jsb._checkInit = function (object, initialised) {
    if (initialised === false) {
        throw new Error(object._className + ": the object could not be initialised with these arguments");
    }
};

(function () {
    function hook(className, ctor) {
        var cls = lk[className];
        if (cls && cls.prototype) {
            cls.prototype._ctor = ctor;
        }
    }
    var check = jsb._checkInit;

    // Every node: its virtual init (a scene makes its default camera, a
    // draw node its buffers). Classes with arguments override this below.
    hook("Node", function () {
        check(this, this.init());
    });

    hook("Sprite", function (source, rect) {
        if (source === undefined) {
            this.init && check(this, this.init());
        } else if (typeof source === "string") {
            if (source.charAt(0) === "#") {
                check(this, this.initWithSpriteFrameName(source.substr(1)));
            } else if (rect === undefined) {
                check(this, this.initWithFile(source));
            } else {
                check(this, this.initWithFile(source, rect));
            }
        } else if (rect === undefined) {
            check(this, this.initWithTexture(source));
        } else {
            check(this, this.initWithTexture(source, rect));
        }
    });

    hook("LayerColor", function (color, width, height) {
        var c = color === undefined ? lk.color(0, 0, 0, 0) : lk.color(color);
        if (width === undefined) {
            check(this, this.initWithColor(c));
        } else {
            check(this, this.initWithColor(c, width, height));
        }
    });

    hook("LayerGradient", function (start, end, along) {
        if (start === undefined) {
            check(this, this.init());
        } else if (along === undefined) {
            check(this, this.initWithColor(lk.color(start), lk.color(end)));
        } else {
            check(this, this.initWithColor(lk.color(start), lk.color(end), along));
        }
    });
})();

// The hooks of the widgets, extension controls, editor runtimes and
// skeletons, registered on lkui, lk, lks and sk.
require("script/jsb_module_ctors.js");
