/*
 * Pairs native type names with their method tables in one fixed list and installs each pair on the
 * prototype of that name, so a further class needs just its own row.
 */
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"

#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"

namespace {

// Rows own nothing: both pointers refer to storage that lasts for the whole program.
struct PrototypeMethods {
    const char* typeName;
    const JSFunctionSpec* functions;
};

const PrototypeMethods kPrototypeMethods[] = {
    {"lark::TMXLayer", kJsbTMXLayerFunctions}, {"lark::Texture2D", kJsbTexture2DFunctions},
    {"lark::Sprite", kJsbSpriteFunctions},     {"lark::SpriteBatchNode", kJsbSpriteBatchNodeFunctions},
    {"lark::Camera", kJsbCameraFunctions},
};

}  // namespace

void jsb_install_scene_graph_bindings(JSContext* cx, JS::HandleObject lk) {
    if (cx == nullptr || lk == nullptr) {
        return;
    }
    for (const PrototypeMethods& entry : kPrototypeMethods) {
        jsb_install_on_prototype(cx, entry.typeName, entry.functions);
    }
}
