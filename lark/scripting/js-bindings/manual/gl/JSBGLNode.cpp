/*
 * Gives scripts the GLNode class, with a constructor, a static create and a ctor method. All three
 * take a node from newGLNode and pass it to a helper that ties it to a script object. Registration
 * looks up the prototype of lark::Node, so that class must be registered first.
 */
#include "lark/scripting/js-bindings/manual/gl/JSBGLNode.h"

#include <js/PropertySpec.h>

#include <new>

#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/gl/GLNode.h"

namespace {

// GLNode::onDraw looks up its script class by this same name, so the two spellings must stay
// equal.
constexpr const char* kGLNodeTypeName = "lark::GLNode";

// A fresh node owned by the caller (count 1, not autoreleased), or null.
lark::GLNode* newGLNode() {
    auto* node = new (std::nothrow) lark::GLNode();
    // Nothing else holds the node yet, so a failed init deletes it directly. The callers pass a
    // null on to their helper without a check of their own.
    if (node != nullptr && !node->init()) {
        delete node;
        return nullptr;
    }
    return node;
}

const JSFunctionSpec kGLNodeMethods[] = {JS_FN("ctor", js_lark_GLNode_ctor, 0, kJsbEnumerable), JS_FS_END};
const JSFunctionSpec kGLNodeStatics[] = {JS_FN("create", js_lark_GLNode_create, 0, kJsbEnumerable),
                                         JS_FS_END};

}  // namespace

bool js_lark_GLNode_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Checked before newGLNode runs, so a refused call makes no node.
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    return jsb_construct_new_ref(cx, args, newGLNode(), kGLNodeTypeName, "js_lark_GLNode_constructor");
}

bool js_lark_GLNode_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_return_new_ref(cx, args, newGLNode(), kGLNodeTypeName, "js_lark_GLNode_create");
}

bool js_lark_GLNode_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_ctor_new_ref(cx, args, newGLNode(), kGLNodeTypeName, "js_lark_GLNode_ctor");
}

void jsb_register_gl_node(JSContext* cx, JS::HandleObject lk) {
    JSBClassSpec spec;
    spec.name = "GLNode";
    spec.typeName = kGLNodeTypeName;
    spec.constructor = js_lark_GLNode_constructor;
    spec.methods = kGLNodeMethods;
    spec.statics = kGLNodeStatics;
    spec.extendable = true;
    // As the parent prototype, it gives GLNode objects the methods of Node. It is rooted because
    // registering a class allocates and may start a collection.
    JS::RootedObject nodeProto(cx, jsb_registered_prototype("lark::Node"));
    jsb_register_class(cx, lk, "lk", spec, nodeProto);
}
