// A label of single-byte text drawn from a character map: an image cut
// into cells of equal size holding consecutive character codes row by row
// from a first character.
//
// Each byte of the text takes the cell (byte - first character) modulo
// 256, one quad per byte laid left to right from the origin; multi-byte
// UTF-8 is drawn byte by byte. The node's content size is (bytes x item
// width, item height). A text that needs more quads than the atlas can
// ever hold is refused with a log line and the label keeps its text.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/LabelProtocol.h"
#include "lark/scene/AtlasNode.h"

namespace lark {

class Texture2D;

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label, to be initialised with one of the initWithString.
    static LabelAtlas* create();
    // Null when the image gives no texture or the sizes are refused.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                              int32_t itemHeight, int32_t startCharMap);
    // From a character-map property list ("textureFilename" relative to
    // the list's directory, "itemWidth", "itemHeight" in pixels, divided by
    // the content scale factor, "firstChar"). Null when the list cannot be
    // read or its image or sizes are refused.
    static LabelAtlas* create(const std::string& text, const std::string& charMapPlistFile);

    LabelAtlas();
    ~LabelAtlas() override;

    bool initWithString(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                        int32_t itemHeight, int32_t startCharMap);
    bool initWithString(const std::string& text, Texture2D* texture, int32_t itemWidth, int32_t itemHeight,
                        int32_t startCharMap);
    bool initWithString(const std::string& text, const std::string& charMapPlistFile);

    std::string getDescription() const override;
    void updateAtlasValues() override;

    // After the atlas node's own operations.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    LabelAtlas(const LabelAtlas&) = delete;
    LabelAtlas& operator=(const LabelAtlas&) = delete;

protected:
    void updateColor() override;

private:
    // The colour written to every corner: the displayed colour with the
    // displayed opacity as alpha.
    Color4B quadColor() const;

    std::string _string;
    int32_t _mapStartChar;
};

}  // namespace lark
