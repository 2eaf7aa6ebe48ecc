// TrueType labels from a script configuration object ({fontFilePath,
// fontSize, outlineSize, glyphs, customGlyphs, distanceFieldEnable}):
// `lk.Label.createWithTTF` and the prototype's `setTTFConfig`; and
// `saveToFile` of the render texture prototype. Main thread only.
#pragma once

#include <jsapi.h>

#include "lark/text/TTFConfig.h"

// Installs the label and render-texture functions; owners the engine does
// not bind yet are skipped.
void jsb_install_text_bindings(JSContext* cx, JS::HandleObject lk);

// Reads a configuration object over the defaults (empty path, size 12,
// dynamic glyphs, no outline, no distance field). Numbers are truncated to
// integers, a missing one reads as 0. A custom glyph text is kept for the
// life of the process: labels keep the configuration and read it again
// whenever they rebuild their atlas.
bool jsval_to_TTFConfig(JSContext* cx, JS::HandleValue v, lark::TTFConfig* ret);
// The same keys back from a configuration (the custom glyph text "" when
// there is none); null when the object cannot be made.
JS::Value ttf_config_to_jsval(JSContext* cx, const lark::TTFConfig& v);

bool js_lark_Label_createWithTTF(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Label_setTTFConfig(JSContext* cx, unsigned argc, JS::Value* vp);
