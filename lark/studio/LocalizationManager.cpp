/*
 * Fills a map from source text to translation out of a FlatBuffers buffer and answers lookups from
 * it. Loading a file reads its bytes and passes them to loadLanguageData, which copies the strings
 * into the map, so the buffer is not needed after loading. Before a successful load, or after a
 * failed one, lookups find nothing and hand the text back unchanged.
 */
#include "lark/studio/LocalizationManager.h"

#include <flatbuffers/flatbuffers.h>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"
#include "lark/studio/LanguageTable_generated.h"

namespace larkstudio {

ILocalizationManager* ILocalizationManager::getCurrent() {
    // This is the same object that BinLocalizationManager::getInstance gives, so a table loaded
    // through either is seen through both.
    static ILocalizationManager* current = BinLocalizationManager::getInstance();
    return current;
}

BinLocalizationManager* BinLocalizationManager::getInstance() {
    static BinLocalizationManager* instance = new BinLocalizationManager();
    return instance;
}

bool BinLocalizationManager::loadLanguageFile(const std::string& fileName) {
    const lark::Data data = lark::FileUtils::getInstance()->getDataFromFile(fileName);
    return loadLanguageData(data.getBytes(), static_cast<size_t>(data.getSize()), fileName.c_str());
}

bool BinLocalizationManager::loadLanguageData(const unsigned char* bytes, size_t size, const char* what) {
    _table.clear();
    if (what == nullptr) what = "language table";
    if (bytes == nullptr || size == 0) {
        lark::log("BinLocalizationManager::loadLanguageFile: no data in %s", what);
        return false;
    }
    // Verification has to come before GetLanguageTable, whose accessors follow offsets in the
    // buffer without checking them.
    flatbuffers::Verifier verifier(bytes, size);
    if (!flat::VerifyLanguageTableBuffer(verifier)) {
        lark::log("BinLocalizationManager::loadLanguageFile: %s is not a language table", what);
        return false;
    }
    const auto* entries = flat::GetLanguageTable(bytes)->entries();
    if (entries == nullptr || entries->size() == 0) {
        lark::log("BinLocalizationManager::loadLanguageFile: %s holds no entries", what);
        return false;
    }
    for (const flat::LanguageEntry* entry : *entries) {
        const flatbuffers::String* source = entry->sourceText();
        if (source == nullptr || source->size() == 0) {
            continue;
        }
        const flatbuffers::String* translated = entry->translatedText();
        // An entry without a translation is stored with an empty string, so looking it up gives
        // empty text rather than the source text.
        _table[source->str()] = translated != nullptr ? translated->str() : std::string();
    }
    // Reached even if each entry was skipped for lack of a source text, so true does not mean the
    // map has content.
    return true;
}

std::string BinLocalizationManager::lookupText(const std::string& text) const {
    const auto found = _table.find(text);
    return found != _table.end() ? found->second : text;
}

}  // namespace larkstudio
