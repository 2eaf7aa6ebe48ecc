// The JSON tree the skeleton reader walks: one node per value, members
// and elements chained through `next`, looked up by name without regard
// to ASCII letter case.
//
// The text is tokenised by RapidJSON in a copy of exactly its length (no
// terminator needed; a zero byte ends it), bounded by kJsonMaxDepth levels
// of nesting; numbers are converted from their text straight to float,
// whatever the process locale.
#pragma once

#include <cstddef>

namespace skel {

enum JsonType : int {
    Json_False = 0,
    Json_True = 1,
    Json_NULL = 2,
    Json_Number = 3,
    Json_String = 4,
    Json_Array = 5,
    Json_Object = 6,
};

// Deeper documents are refused: skeleton files nest a handful of levels.
constexpr int kJsonMaxDepth = 128;

struct JsonArena;

struct Json {
    Json* next;   // next element or member of the same parent
    Json* child;  // first element or member
    JsonType type;
    int size;           // elements or members
    char* valueString;  // owned by the document
    int valueInt;       // a number truncated toward zero; 1 for true
    float valueFloat;
    char* name;  // owned by the document; set on object members
    // On the root only: the blocks every node and text of the document
    // lives in (JsonArena.h).
    JsonArena* arena;
};

// The root of the text's first value (text after it is ignored), or null
// when the text is null or malformed.
Json* Json_create(const char* text);
// The same over length bytes.
Json* Json_createWithLength(const char* text, size_t length);
// As Json_createWithLength; on failure *errorOffset (when given) is the
// offset of the character where parsing stopped.
Json* Json_parse(const char* text, size_t length, size_t* errorOffset);
// Releases a document: its root, with everything below it. A document's
// nodes and texts share blocks that go with the root, so disposing any
// other node releases nothing by itself.
void Json_dispose(Json* node);
// Where the last Json_create on this thread stopped, in its text.
const char* Json_getError();

// The first member of the object whose name equals `name` in any ASCII
// letter case; null when none.
Json* Json_getItem(const Json* object, const char* name);
// The member's text (null when it is not a string), or the default when
// there is no such member.
const char* Json_getString(const Json* object, const char* name, const char* defaultValue);
float Json_getFloat(const Json* object, const char* name, float defaultValue);
int Json_getInt(const Json* object, const char* name, int defaultValue);

}  // namespace skel
