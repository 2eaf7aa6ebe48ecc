// What the director's statistics display needs of the text layer above
// it: character-map labels over its glyph texture.
//
// The text layer installs the factory explicitly (LabelAtlasStatsFactory::
// install, which the client calls once at start-up); nothing is installed
// by static initialisation. Until one is installed the statistics display
// logs once and shows nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class Node;
class Texture2D;

class DirectorStatsLabelFactory {
public:
    // Not owned: it must outlive its installation. Null uninstalls.
    static void install(DirectorStatsLabelFactory* factory);
    static DirectorStatsLabelFactory* getInstalled();

    virtual ~DirectorStatsLabelFactory() = default;

    // A label showing `text` in cells of itemWidth x itemHeight texture
    // pixels (the content scale factor ignored), the first cell holding
    // `firstChar`. It implements LabelProtocol. The caller owns the one
    // reference returned; null when it cannot be made.
    virtual Node* createLabel(const std::string& text, Texture2D* texture, int32_t itemWidth,
                              int32_t itemHeight, int32_t firstChar) = 0;
};

}  // namespace lark
