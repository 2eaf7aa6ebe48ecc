#include "lark/text/FreeTypeLibrary.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"

namespace lark {
namespace {

struct FontDataEntry {
    Data data;
    int references = 0;
};

struct LibraryState {
    FT_Library library = nullptr;
    uint32_t generation = 0;
    std::unordered_map<std::string, std::unique_ptr<FontDataEntry>> fontData;
    std::unordered_set<FT_Stroker> strokers;
};

LibraryState& state() {
    static LibraryState shared;
    return shared;
}

}  // namespace

FT_Library FreeTypeLibrary::get() {
    LibraryState& shared = state();
    if (shared.library == nullptr) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            log("FreeTypeLibrary: FreeType cannot be initialised");
            return nullptr;
        }
        shared.library = library;
    }
    return shared.library;
}

bool FreeTypeLibrary::isInitialised() {
    return state().library != nullptr;
}

uint32_t FreeTypeLibrary::generation() {
    return state().generation;
}

void FreeTypeLibrary::shutdown() {
    LibraryState& shared = state();
    for (FT_Stroker stroker : shared.strokers) {
        FT_Stroker_Done(stroker);
    }
    shared.strokers.clear();
    if (shared.library != nullptr) {
        FT_Done_FreeType(shared.library);
        shared.library = nullptr;
    }
    // Fonts still alive hold neither a face nor an entry from now on.
    ++shared.generation;
    shared.fontData.clear();
}

FT_Stroker FreeTypeLibrary::newStroker() {
    FT_Library library = get();
    FT_Stroker stroker = nullptr;
    if (library == nullptr || FT_Stroker_New(library, &stroker) != 0) {
        return nullptr;
    }
    state().strokers.insert(stroker);
    return stroker;
}

void FreeTypeLibrary::doneStroker(FT_Stroker stroker) {
    if (stroker != nullptr && state().strokers.erase(stroker) > 0) {
        FT_Stroker_Done(stroker);
    }
}

const Data* FreeTypeLibrary::acquireFontData(const std::string& fontName) {
    auto& cache = state().fontData;
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        ++found->second->references;
        return &found->second->data;
    }
    auto entry = std::make_unique<FontDataEntry>();
    entry->data = FileUtils::getInstance()->getDataFromFile(fontName);
    if (entry->data.isNull()) {
        return nullptr;
    }
    entry->references = 1;
    const Data* bytes = &entry->data;
    cache.emplace(fontName, std::move(entry));
    return bytes;
}

void FreeTypeLibrary::releaseFontData(const std::string& fontName) {
    auto& cache = state().fontData;
    auto found = cache.find(fontName);
    if (found != cache.end() && --found->second->references <= 0) {
        cache.erase(found);
    }
}

size_t FreeTypeLibrary::cachedFontDataCount() {
    return state().fontData.size();
}

}  // namespace lark
