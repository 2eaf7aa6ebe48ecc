// The script class lk.GLNode (a subclass of lk.Node, subclassed in turn by
// scripts through lk.GLNode.extend): `new lk.GLNode()`, `lk.GLNode.create()`
// and the prototype's `ctor` for script subclasses. Its objects stand for
// lark::GLNode natives, whose "draw" method the node calls each frame.
#pragma once

#include <jsapi.h>

// Registers lk.GLNode on `lk` (needs lk.Node registered first).
void jsb_register_gl_node(JSContext* cx, JS::HandleObject lk);

bool js_lark_GLNode_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLNode_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLNode_ctor(JSContext* cx, unsigned argc, JS::Value* vp);
