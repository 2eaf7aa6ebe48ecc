// The hand-written bindings of the menu classes: the factories that take
// their items as a variable argument list (`lk.Menu._create`,
// `lk.MenuItemToggle._create`), the grid layouts that take their counts as
// separate arguments (`alignItemsInRows`, `alignItemsInColumns` of the Menu
// prototype) and `setCallback` of the MenuItem prototype, which takes a
// script function and an optional `this` for it. Main thread only.
#pragma once

#include <jsapi.h>

// Installs them on the classes the generated registration made; a class
// that is not registered gets nothing.
void jsb_install_menu_bindings(JSContext* cx, JS::HandleObject lk);

bool js_lark_Menu_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_MenuItemToggle_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Menu_alignItemsInRows(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Menu_alignItemsInColumns(JSContext* cx, unsigned argc, JS::Value* vp);
// (function or null [, target]): the function is called with the activated
// item, `this` being the target (the item without one). It stays linked to
// the item's script object and is let go when the item dies; a function
// that throws is reported as a script error and the game goes on.
bool js_lark_MenuItem_setCallback(JSContext* cx, unsigned argc, JS::Value* vp);
