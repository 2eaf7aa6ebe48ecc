// The hand-written part of the extension bindings: script delegates and
// data sources of lk.ScrollView and lk.TableView, script targets of
// lk.Control events, the updater's event listener with a script callback,
// retain/release on lk.AssetsManager and lk.Manifest, jsb.loadRemoteImg
// and performance.now. Registered right after the generated extension
// classes, whose prototypes and constructors it extends.
#pragma once

#include <jsapi.h>

void register_lark_js_extension(JSContext* cx, JS::HandleObject global);
