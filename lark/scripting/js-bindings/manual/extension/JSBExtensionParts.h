// The pieces of the extension bindings' registration, one per source.
#pragma once

#include <jsapi.h>

// lk.ScrollView and lk.TableView delegates, data sources, initialisers.
void jsb_register_table_view_bindings(JSContext* cx, JS::HandleObject lk);
// lk.Control targets.
void jsb_register_control_bindings(JSContext* cx);
// lk.EventListenerAssetsManager's create and init.
void jsb_register_assets_listener_bindings(JSContext* cx, JS::HandleObject lk);
// jsb.loadRemoteImg.
void jsb_register_remote_image_binding(JSContext* cx, JS::HandleObject jsb);
