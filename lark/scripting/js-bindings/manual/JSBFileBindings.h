// The hand-written methods of `FileUtils`: search paths and the resolution
// order as arrays of texts, whole files as Uint8Arrays, property-list files
// as script objects. Main thread only.
#pragma once

#include <jsapi.h>

#include <string>
#include <vector>

// The search-list setters and getters (permanent), then the file readers
// and writer (enumerable and permanent), on the FileUtils prototype.
void jsb_install_file_utils_functions(JSContext* cx, JS::HandleObject fileUtilsProto);

// The texts of a script array in index order; elements that are not
// strings are skipped. Fails with "Error converting value to object" or
// "Object must be an array" (null included) as a script error, and
// without one for a list or texts longer than a conversion admits (logged).
bool jsval_to_string_vector(JSContext* cx, JS::HandleValue value, std::vector<std::string>* list);

bool js_lark_FileUtils_setSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_setSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_getSearchPaths(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_getSearchResolutionsOrder(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_createDictionaryWithContentsOfFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_getDataFromFile(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_FileUtils_writeDataToFile(JSContext* cx, unsigned argc, JS::Value* vp);
