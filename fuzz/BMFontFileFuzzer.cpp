// The bitmap-font file reader (bmfont::parse) on the text and the binary
// form. Byte 0: bit 0 set puts the binary header "BMF" + version before the
// rest, so that both forms are reached from any input; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/text/BMFontParser.h"

namespace lark {
namespace fuzz {

void fuzzBMFontFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool binary = input.flag();
    const Bytes rest = input.rest();
    Bytes file;
    if (binary) file = {'B', 'M', 'F', 3};
    file.insert(file.end(), rest.begin(), rest.end());

    BMFontFile font;
    size_t resolved = 0;
    auto resolve = [&resolved](const std::string& page) {
        ++resolved;
        return "fonts/" + page;
    };
    // The reader gets an exact-size block: a read past it is a report.
    const bool parsed = bmfont::parse(reinterpret_cast<const char*>(file.data()), file.size(), resolve, font);
    if (!parsed) {
        return;
    }
    fuzzCheck(font.characterSet.size() == font.characters.size(), "BMFontFile",
              "every defined character is in the character set");
    for (const auto& entry : font.characters) {
        fuzzCheck(entry.first == entry.second.charID, "BMFontFile", "definitions are kept under their id");
        fuzzCheck(font.characterSet.count(entry.first) == 1, "BMFontFile",
                  "the set holds the definition's id");
    }
    fuzzCheck(resolved > 0 || font.atlasName.empty(), "BMFontFile", "a page name goes through the resolver");
    touch(font.atlasName.data(), font.atlasName.size());
}

}  // namespace fuzz
}  // namespace lark
