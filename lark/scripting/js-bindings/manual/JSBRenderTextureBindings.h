// `saveToFile` of the render texture prototype: a name, an optional image
// format number, an optional alpha flag and an optional script function
// called with (render texture, full path) once the file is written. The
// name is confined to the writable directory by the render texture itself.
// Main thread only.
#pragma once

#include <jsapi.h>

// On the prototype registered for lark::RenderTexture (skipped when none).
void jsb_install_render_texture_functions(JSContext* cx);

bool js_lark_RenderTexture_saveToFile(JSContext* cx, unsigned argc, JS::Value* vp);
