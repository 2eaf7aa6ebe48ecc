/*
 * Keeps one shared state, built on first use, that holds the FreeType handle, the font files in
 * memory, the live strokers and a byte counter. FreeType starts on the first get, with an
 * allocator that notes the size of its blocks, so bytesInUse is a running sum. newStroker goes
 * through get and so may start the library too. shutdown ends strokers, library and font data in
 * that order, and a later get starts a new library on the same allocator.
 */
#include "lark/text/FreeTypeLibrary.h"

#include FT_MODULE_H

#include <cstdlib>
#include <cstring>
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
    // Lives and dies with the entry: a file released by its last font and loaded again reports a
    // missing glyph anew.
    bool missingGlyphReported = false;
};

// FreeType's blocks carry their size in front of them, so that the bytes
// in use can be counted as they come and go.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

void* countedAlloc(FT_Memory memory, long size);
void countedFree(FT_Memory memory, void* block);
void* countedRealloc(FT_Memory memory, long currentSize, long newSize, void* block);

struct LibraryState {
    // The library keeps a pointer to this record and frees through it, so the record must outlive
    // the library; the static state sees to that.
    FT_MemoryRec_ memory{nullptr, countedAlloc, countedFree, countedRealloc};
    int64_t bytesInUse = 0;
    FT_Library library = nullptr;
    uint32_t generation = 0;
    std::unordered_map<std::string, std::unique_ptr<FontDataEntry>> fontData;
    std::unordered_set<FT_Stroker> strokers;
};

LibraryState& state() {
    static LibraryState shared;
    return shared;
}

void* countedAlloc(FT_Memory /*memory*/, long size) {
    // The header is one full alignment unit, so the address handed out is as well aligned as
    // malloc's own. The header itself is not counted.
    auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + static_cast<size_t>(size)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof(size));
    state().bytesInUse += size;
    return block + kBlockHeader;
}

void countedFree(FT_Memory /*memory*/, void* block) {
    if (block == nullptr) {
        return;
    }
    auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
    long size = 0;
    std::memcpy(&size, start, sizeof(size));
    state().bytesInUse -= size;
    std::free(start);
}

// The old size is read from the header, not taken from the argument. Growing a block from 100 to
// 250 bytes adds 150 to the count, and shrinking it back takes 150 away.
void* countedRealloc(FT_Memory memory, long /*currentSize*/, long newSize, void* block) {
    if (block == nullptr) {
        return countedAlloc(memory, newSize);
    }
    auto* start = static_cast<unsigned char*>(block) - kBlockHeader;
    long size = 0;
    std::memcpy(&size, start, sizeof(size));
    auto* moved =
        static_cast<unsigned char*>(std::realloc(start, kBlockHeader + static_cast<size_t>(newSize)));
    // On failure realloc leaves the old block as it was, so its header and the count stay right
    // untouched.
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, &newSize, sizeof(newSize));
    state().bytesInUse += newSize - size;
    return moved + kBlockHeader;
}

}  // namespace

FT_Library FreeTypeLibrary::get() {
    LibraryState& shared = state();
    if (shared.library == nullptr) {
        FT_Library library = nullptr;
        // A failure leaves shared.library null, so the next call tries again.
        if (FT_New_Library(&shared.memory, &library) != 0) {
            log("FreeTypeLibrary: FreeType cannot be initialised");
            return nullptr;
        }
        // FT_New_Library gives a library without modules, unlike FT_Init_FreeType; without this
        // step it could open no font format.
        FT_Add_Default_Modules(library);
        FT_Set_Default_Properties(library);
        shared.library = library;
    }
    return shared.library;
}

int64_t FreeTypeLibrary::bytesInUse() {
    return state().bytesInUse;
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
        FT_Done_Library(shared.library);
        shared.library = nullptr;
    }
    // Fonts still alive hold neither a face nor an entry from now on.
    ++shared.generation;
    // Cleared after the library has ended, because its faces read from these bytes until then.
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
    // A stroker already ended by shutdown is no longer in the set, so handing it back later does
    // not end it twice.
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
    // Taken before the entry moves into the map: the move passes on the pointer alone, so this
    // address holds until the entry is erased.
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

bool FreeTypeLibrary::firstMissingGlyphOf(const std::string& fontName) {
    auto& cache = state().fontData;
    auto found = cache.find(fontName);
    if (found == cache.end()) {
        return true;
    }
    const bool first = !found->second->missingGlyphReported;
    found->second->missingGlyphReported = true;
    return first;
}

}  // namespace lark
