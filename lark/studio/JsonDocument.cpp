/*
 * Runs RapidJSON's iterative parser over a sized or a NUL-terminated text and passes either result
 * through one check, which logs a failure and leaves the document null.
 */
#include "lark/studio/JsonDocument.h"

#include <rapidjson/error/en.h>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace larkstudio {

namespace {

bool checkParsed(rapidjson::Document& document, const char* what) {
    if (document.HasParseError()) {
        lark::log("parseJsonDocument: %s is not JSON: %s at byte %zu",
                  what != nullptr ? lark::printableName(what).c_str() : "text",
                  rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
        // RapidJSON keeps the old value when a parse fails.
        document.SetNull();
        return false;
    }
    return true;
}

}  // namespace

bool parseJsonDocument(rapidjson::Document& document, const char* text, size_t length, const char* what) {
    // A null text is parsed as zero bytes, which RapidJSON reports as an empty document, so it
    // takes the same failure path as malformed text.
    if (text == nullptr) {
        text = "";
        length = 0;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    return checkParsed(document, what);
}

bool parseJsonDocumentInPlace(rapidjson::Document& document, char* text, const char* what) {
    // In-situ parsing writes into its buffer, so a null text needs a writable array rather than a
    // literal. The array may go at return because parsing an empty text fails and leaves no
    // strings pointing into it.
    char empty[1] = {'\0'};
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text != nullptr ? text : empty);
    return checkParsed(document, what);
}

}  // namespace larkstudio
