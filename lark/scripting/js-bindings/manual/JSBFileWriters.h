// The hand-written savers of `FileUtils`: a text, a map or a list written
// whole to a file, or not at all. What a game saves must read back equal,
// so a value a file cannot hold as it is (a NUL-cut path, undefined or null,
// a function, a text with a lone surrogate half) makes the call answer false
// with one log line saying which, instead of being left out of a file
// reported as written. Main thread only.
#pragma once

#include <jsapi.h>

#include <string>

// A path argument, whole: false (nothing raised) when the value is no text,
// or holds a NUL, which would end the path early and name another file.
// `*holdsNul` tells the second case apart.
bool jsb_file_path_argument(JSContext* cx, JS::HandleValue value, std::string* path, bool* holdsNul);

bool js_lark_FileUtils_writeStringToFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_writeToFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_writeValueMapToFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_writeValueVectorToFile(JSContext* cx, unsigned argc, JS::Value* vp);
