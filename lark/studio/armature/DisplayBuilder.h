// Builds the render node of a display record by its type and refreshes a
// bone's shown display every update. No state.
#pragma once

#include <string>

namespace larkstudio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

// Nested armatures deeper than this are refused: a display naming its own
// armature, directly or through others, would nest for ever.
constexpr int kMaxNestedArmatureDepth = 8;

class DisplayBuilder {
public:
    DisplayBuilder() = delete;

    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateDisplay(Bone* bone, float dt, bool dirty);
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                  Skin* skin);

private:
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
};

}  // namespace larkstudio
