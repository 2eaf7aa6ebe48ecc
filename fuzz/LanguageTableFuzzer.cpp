// The editor's language tables (larkstudio::BinLocalizationManager): the
// whole input is the FlatBuffers buffer. A refused buffer leaves the table
// empty; lookups of anything give a text, and a loaded table is emptied
// again by the next refusal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/studio/LocalizationManager.h"

namespace lark {
namespace fuzz {

void fuzzLanguageTable(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes table = input.rest();
    larkstudio::BinLocalizationManager manager;
    const bool loaded = manager.loadLanguageData(table.data(), table.size(), "fuzz input");
    fuzzCheck(loaded || manager.size() == 0, "LanguageTable", "a refused table leaves nothing");
    for (const char* text : {"", "Start", "a"}) {
        const std::string translated = manager.lookupText(text);
        touch(translated.data(), translated.size());
    }
    fuzzCheck(!manager.loadLanguageData(nullptr, 0, "nothing") && manager.size() == 0, "LanguageTable",
              "a refusal after a load empties the table");
}

}  // namespace fuzz
}  // namespace lark
