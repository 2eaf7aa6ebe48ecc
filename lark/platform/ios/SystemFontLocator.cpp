#include "lark/platform/ios/SystemFontLocator.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace lark {

namespace {

bool hasNamedValue(FcPattern* pattern, const char* object, const std::string& name) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool SystemFontLocator::findFont(const std::string& name, FontFile& out) {
    if (name.empty() || !FcInit()) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }

    bool found = false;
    if (hasNamedValue(match, FC_FAMILY, name) || hasNamedValue(match, FC_FULLNAME, name) ||
        hasNamedValue(match, FC_POSTSCRIPT_NAME, name)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out.path = reinterpret_cast<const char*>(file);
            out.faceIndex = index;
            found = true;
        }
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace lark
