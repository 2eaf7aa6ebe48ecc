// Parsing editor JSON. RapidJSON's default parser recurses once per nesting
// level, so a file of a few megabytes of brackets overflows the stack; the
// editor readers parse with its iterative parser instead.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>

namespace larkstudio {

// Parses `length` bytes of `text` into `document`, replacing what it held.
// False, with a log line naming `what` and the error, when the text is not
// one JSON value; the document is then null.
bool parseJsonDocument(rapidjson::Document& document, const char* text, size_t length, const char* what);

// As parseJsonDocument, over a NUL-terminated text that it parses in place:
// the document's strings are left in `text` (which changes) instead of
// being copied, so `text` must outlive the document.
bool parseJsonDocumentInPlace(rapidjson::Document& document, char* text, const char* what);

}  // namespace larkstudio
