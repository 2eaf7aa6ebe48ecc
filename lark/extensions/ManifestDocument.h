// The JSON document a manifest was read from, kept so that download states
// can be written back into it and saved. RapidJSON stays behind this
// header.
#pragma once

#include <memory>
#include <string>

namespace lark {
namespace extension {

class ManifestDocument {
public:
    // Objects and arrays nested deeper than this are not a manifest (real
    // ones go four levels deep).
    static constexpr int kMaxManifestDepth = 256;

    ManifestDocument();
    ~ManifestDocument();
    ManifestDocument(const ManifestDocument&) = delete;
    ManifestDocument& operator=(const ManifestDocument&) = delete;

    // Parses the text without recursion, taking it over and letting it go
    // once parsed, before the manifest builds its asset map; a text that is
    // not JSON, or nested deeper than
    // kMaxManifestDepth (told from the text before a document is built),
    // leaves the document empty (not an object). Returns what is wrong with
    // the text (the parse error and the byte it stopped at), empty when it
    // parsed.
    std::string parse(std::string text);
    void clear();
    bool isObject() const;

    // Sets "downloadState" of every asset under "assets" named key: the
    // existing member whatever its type (never a second member of the name),
    // or a new one; an asset that is no object becomes one holding it.
    void setDownloadState(const std::string& key, int state);

    // JSON followed by one line feed, written without recursion: the
    // document, its members and theirs indented four spaces a level, and
    // values nested deeper than that (no manifest key reads them) each on
    // one line, so that what is written stays within a few times the text
    // read.
    std::string toIndentedJson() const;

    // The parsed document, for the manifest's readers (a rapidjson::Document).
    const void* document() const;

private:
    struct Holder;
    std::unique_ptr<Holder> _holder;
};

}  // namespace extension
}  // namespace lark
