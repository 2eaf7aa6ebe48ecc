/*
 * Defers a node's drawing to its script object. draw only queues a command; when the renderer runs
 * it, onDraw enters the script realm, finds the object's "draw" and calls it between a matrix push
 * and pop. The early exits come before any matrix or GL state is touched.
 */
#include "lark/scripting/js-bindings/manual/gl/GLNode.h"

#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {

GLNode* GLNode::create() {
    return createAutoreleased<GLNode>();
}

GLNode::~GLNode() = default;

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs after draw has returned, so the transform and flags are captured by value.
    // `this` and the queued member command are not copied: the node must live until the renderer
    // has run the command.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags) {
    (void)flags;
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedObject object(cx, jsb_get_or_create_script_object(
                                    cx, this, jsb_type_class_of(this, "lark::GLNode"), "lark::GLNode"));
    if (object == nullptr) {
        return;
    }
    bool hasDraw = false;
    if (!JS_HasProperty(cx, object, "draw", &hasDraw) || !hasDraw) {
        // No script caller waits here to receive an exception, so a failed lookup is cleared and
        // treated like a missing "draw".
        JS_ClearPendingException(cx);
        return;
    }
    Director* director = Director::getInstance();
    // The script's vertex state must not land in an engine vertex-array
    // object, nor draw from arrays the engine left enabled.
    GLStateCache::enableVertexAttribs(0);
    director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, transform);
    JS::RootedValue owner(cx, JS::ObjectValue(*object));
    ScriptingCore::getInstance()->callFunctionOfOwner(owner, "draw", JS::HandleValueArray::empty());
    // The call's result is not looked at, so the matrix is popped and the GL record forgotten even
    // when the script's "draw" fails.
    director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    GLStateCache::forgetBoundState();
}

}  // namespace lark
