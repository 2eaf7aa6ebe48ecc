// The hand-written methods of `GLProgram` (uniform setters by argument
// count and matrix dimension, the GL program name) and of `GLProgramState`
// (the vertex attribute pointer, a Vec4 uniform by name or location).
//
// Nothing a script passes is taken as a memory address: matrix data must
// hold every matrix the count names, and a vertex attribute "pointer" is an
// offset into the array buffer bound when the state is applied, used only
// when that buffer exists and holds the offset. Main thread only, with the
// GL context current.
#pragma once

#include <jsapi.h>

void jsb_install_gl_program_functions(JSContext* cx, JS::HandleObject glProgramProto);
void jsb_install_gl_program_state_functions(JSContext* cx, JS::HandleObject glProgramStateProto);

bool js_lark_GLProgram_setUniformLocationF32(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLProgram_getProgram(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLProgram_setUniformLocationWithMatrixfvUnion(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLProgramState_setVertexAttribPointer(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_GLProgramState_setUniformVec4(JSContext* cx, unsigned argc, JS::Value* vp);
