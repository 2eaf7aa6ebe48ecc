#include "app/net/AssetsUpdateMgrScript.h"

#include "app/net/AssetsUpdateMgr.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"

namespace {

const JSFunctionSpec kAssetsUpdateMgrStatics[] = {
    JS_FN("create", js_lark_zarel_AssetsUpdateMgr_create, 3, kJsbReadOnly), JS_FS_END};

}  // namespace

bool js_lark_zarel_AssetsUpdateMgr_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 3) return jsb_wrong_argument_count(cx, __func__, argc, 3);
    // Owned by the host's root: each function lives as long as the
    // manager's callback does and is called with (manager, number).
    JS::RootedObject owner(cx);
    AssetsUpdateMgr::Function functions[3];
    bool ok = true;
    for (unsigned i = 0; i < 3; ++i) ok &= jsbg_from_function(cx, args[i], owner, &functions[i]);
    JSB_CHECK_ARGUMENTS(ok, cx, __func__);
    // Not autoreleased: the script keeps the manager until its one
    // release(), which frees it and ends its download thread.
    AssetsUpdateMgr* manager = AssetsUpdateMgr::create(functions[0], functions[1], functions[2]);
    jsbg_to(cx, manager, args.rval());
    jsbg_credit_script_retains(manager, 1);
    return true;
}

void register_lark_zarel_manual(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject ns(cx, jsb_get_or_create_namespace(cx, global, "jsb"));
    jsb_install_on_class(cx, ns, "AssetsUpdateMgr", kAssetsUpdateMgrStatics);
}
