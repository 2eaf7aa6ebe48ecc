// Localized editor texts: the readers of text-bearing widgets show a text
// the editor marked as localized through the current localization manager,
// which maps a source text to its translation.
//
// BinLocalizationManager reads the editor's language table, a FlatBuffers
// buffer (schema LanguageTable.fbs: a table of entries, each a source text
// and its translation). The bytes come from outside: a buffer that does not
// verify against the schema is refused whole. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace larkstudio {

class ILocalizationManager {
public:
    virtual ~ILocalizationManager() = default;
    // Replaces the table with the file's; true when it held entries.
    virtual bool loadLanguageFile(const std::string& fileName) = 0;
    // The translation of a text, or the text itself.
    virtual std::string lookupText(const std::string& text) const = 0;

    // The manager the readers use: the binary manager's instance, chosen on
    // the first call and kept.
    static ILocalizationManager* getCurrent();
};

class BinLocalizationManager : public ILocalizationManager {
public:
    // Made on first use; lives to the end of the process.
    static BinLocalizationManager* getInstance();

    BinLocalizationManager() = default;

    // Reads the file whole (FileUtils) and loads it as loadLanguageData
    // does.
    bool loadLanguageFile(const std::string& fileName) override;
    std::string lookupText(const std::string& text) const override;

    // Empties the table, then fills it from a language table: entries in
    // order, a later entry replacing an earlier one with the same source
    // text, entries without a source text skipped. False, with a log line
    // naming `what`, for no bytes, a buffer that does not verify or a table
    // without entries; the table then stays empty.
    bool loadLanguageData(const unsigned char* bytes, size_t size, const char* what);

    size_t size() const { return _table.size(); }

private:
    std::unordered_map<std::string, std::string> _table;
};

}  // namespace larkstudio
