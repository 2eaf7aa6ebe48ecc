// The hand-written part of the hot-update manager's script class: its
// static `create` taking the three script functions.
#pragma once

#include <jsapi.h>

// jsb.AssetsUpdateMgr.create(error, progress, success): a new manager
// reporting to the three functions. Registered after the generated classes
// of the module (register_all_lark_zarel), whose class it completes.
bool js_lark_zarel_AssetsUpdateMgr_create(JSContext* cx, unsigned argc, JS::Value* vp);
void register_lark_zarel_manual(JSContext* cx, JS::HandleObject global);
