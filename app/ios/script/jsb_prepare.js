// Runs first, before the engine's classes are registered: the namespaces and
// the class helper that every `extend` of an engine class points at.
var lk = lk || {};
var jsb = jsb || {};

(function () {
    var callsSuper = /\b_super\b/;

    // Wraps a method that calls this._super(...) so that the call reaches
    // the parent's method of the same name, and restores the previous value
    // afterwards (methods may call each other through _super).
    function withSuper(parentMethod, method) {
        return function () {
            var saved = this._super;
            this._super = parentMethod;
            try {
                return method.apply(this, arguments);
            } finally {
                this._super = saved;
            }
        };
    }

    // Script subclasses of engine classes: the constructor runs `ctor`,
    // which for an engine class makes and binds the native object.
    function extend(props) {
        var parent = this.prototype;
        var proto = Object.create(parent);
        props = props || {};
        Object.keys(props).forEach(function (name) {
            var value = props[name];
            var parentValue = parent[name];
            if (typeof value === "function" && typeof parentValue === "function" &&
                callsSuper.test(Function.prototype.toString.call(value))) {
                proto[name] = withSuper(parentValue, value);
            } else {
                proto[name] = value;
            }
        });

        function Class() {
            if (typeof this.ctor === "function") {
                this.ctor.apply(this, arguments);
            }
        }
        Class.prototype = proto;
        Object.defineProperty(proto, "constructor", {value: Class, writable: true, configurable: true});
        Class.extend = extend;
        return Class;
    }

    lk.Class = function () {};
    lk.Class.extend = extend;
})();
