/*
 * Answers font name lookups from a short list of recent answers and asks fontconfig only for names
 * not in it. The list is ordered by last use and shared by all callers under one mutex, which
 * stays locked during the fontconfig query too. Failed lookups are remembered like successful
 * ones, so a font installed later under such a name is noticed only once its answer has been
 * dropped.
 */
#include "lark/platform/ios/SystemFontLocator.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace lark {

namespace {

bool hasNamedValue(FcPattern* pattern, const char* object, const std::string& name) {
    FcChar8* value = nullptr;
    // A pattern can hold several values for one property, such as family names in different
    // languages; the loop ends at the first index without a value.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool askFontconfig(const std::string& name, SystemFontLocator::FontFile& out) {
    if (!FcInit()) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // The configuration's substitutions and the defaults have to be applied before FcFontMatch,
    // which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }

    bool found = false;
    // FcFontMatch returns the closest font even for an unknown name. If "Nosuch" yields DejaVu
    // Sans, none of its names are equal and the answer is false.
    if (hasNamedValue(match, FC_FAMILY, name) || hasNamedValue(match, FC_FULLNAME, name) ||
        hasNamedValue(match, FC_POSTSCRIPT_NAME, name)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The result is not checked: without an index property the value stays 0, the file's
            // first face.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            // The string belongs to the match pattern, so it is copied into out before the pattern
            // is destroyed.
            out.path = reinterpret_cast<const char*>(file);
            out.faceIndex = index;
            found = true;
        }
    }
    FcPatternDestroy(match);
    return found;
}

struct Answer {
    std::string name;
    bool found;
    SystemFontLocator::FontFile file;
};

struct Answers {
    std::mutex mutex;
    // The most recently asked first.
    std::vector<Answer> answers;
    uint64_t lookups = 0;
};

Answers& answers() {
    static Answers shared;
    return shared;
}

}  // namespace

bool SystemFontLocator::findFont(const std::string& name, FontFile& out) {
    if (name.empty()) {
        return false;
    }
    Answers& shared = answers();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Names are compared exactly here, so "Arial" and "arial" take two entries though fontconfig
    // treats them alike.
    auto known = std::find_if(shared.answers.begin(), shared.answers.end(),
                              [&name](const Answer& answer) { return answer.name == name; });
    if (known == shared.answers.end()) {
        Answer answer{name, false, FontFile()};
        answer.found = askFontconfig(name, answer.file);
        ++shared.lookups;
        // Overlong names skip the list, which bounds the memory it can hold.
        if (name.size() > kLongestRememberedName) {
            if (answer.found) {
                out = answer.file;
            }
            return answer.found;
        }
        // At 32 entries the least recently asked one is dropped first, so the list does not grow
        // past its limit.
        if (shared.answers.size() >= kRememberedNames) {
            shared.answers.pop_back();
        }
        known = shared.answers.insert(shared.answers.begin(), std::move(answer));
    } else if (known != shared.answers.begin()) {
        // Moves the known entry to the front and shifts the ones before it back by one: asking for
        // c in a, b, c, d gives c, a, b, d.
        std::rotate(shared.answers.begin(), known, known + 1);
        known = shared.answers.begin();
    }
    // out is left as the caller had it when the font was not found.
    if (known->found) {
        out = known->file;
    }
    return known->found;
}

void SystemFontLocator::forgetFoundFonts() {
    Answers& shared = answers();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Only the answers go; the lookup count keeps running, so names asked again add to it.
    shared.answers.clear();
}

uint64_t SystemFontLocator::lookupCount() {
    Answers& shared = answers();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.lookups;
}

}  // namespace lark
