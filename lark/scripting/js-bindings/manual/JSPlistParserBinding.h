// Scripts read property-list texts through `PlistParser.getInstance().parse(text)`,
// which returns plain script data (objects, arrays, texts, numbers,
// booleans). Main thread only.
#pragma once

#include <jsapi.h>

// The script class `PlistParser` on `lk` for lark::SAXParser, unless the
// engine's class registration has made it already.
void jsb_register_plist_parser_class(JSContext* cx, JS::HandleObject lk);

// `getInstance` on `lk.PlistParser` and `parse` on its prototype.
void jsb_install_plist_parser_functions(JSContext* cx, JS::HandleObject lk);

// Both of the above, as a registration of the script host.
void register_lark_js_plist_parser(JSContext* cx, JS::HandleObject global);
