// The director's statistics labels as LabelAtlas nodes. The client
// installs the factory once at start-up; tests install it as they need.
#pragma once

#include <cstdint>
#include <string>

#include "lark/scene/DirectorStatsLabelFactory.h"

namespace lark {

class LabelAtlasStatsFactory : public DirectorStatsLabelFactory {
public:
    // Installs the process-wide factory (idempotent).
    static void install();

    Node* createLabel(const std::string& text, Texture2D* texture, int32_t itemWidth, int32_t itemHeight,
                      int32_t firstChar) override;
};

}  // namespace lark
