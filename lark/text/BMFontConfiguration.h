// A parsed bitmap-font file (BMFontParser): character definitions, kerning
// pairs, line height, font size and the page image path. Configurations are
// cached by file name (FNTConfigLoadFile), so a file is parsed once until
// the cache is purged (FontFNT::purgeCachedData). Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "lark/base/Ref.h"
#include "lark/text/BMFontParser.h"

namespace lark {

class BMFontConfiguration : public Ref {
public:
    // Reads and parses the file; null (logged) when it cannot be read or
    // parsed. Autoreleased.
    static BMFontConfiguration* create(const std::string& fntFile);

    const std::map<unsigned int, BMFontDef>& getFontDefDictionary() const { return _font.characters; }
    const std::unordered_map<uint32_t, int>& getKerningDictionary() const { return _font.kerning; }
    const std::set<unsigned int>& getCharacterSet() const { return _font.characterSet; }
    int getCommonHeight() const { return _font.commonHeight; }
    int getFontSize() const { return _font.fontSize; }
    const BMFontPadding& getPadding() const { return _font.padding; }
    const std::string& getAtlasName() const { return _font.atlasName; }
    void setAtlasName(const std::string& atlasName) { _font.atlasName = atlasName; }
    // The kerning amount of a pair of units; 0 when there is none.
    int getKerningAmount(uint32_t first, uint32_t second) const;

private:
    BMFontConfiguration() = default;

    BMFontFile _font;
};

// The cached configuration of a file, parsed on the first request; null
// when it cannot be parsed (nothing is cached then).
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);
// Releases every cached configuration.
void FNTConfigRemoveCache();

}  // namespace lark
