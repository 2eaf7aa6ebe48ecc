// What the GPU takes, as the compressed-texture containers need to know it:
// whether to keep compressed levels for upload or decode them in software.
//
// Read from the engine settings (lark::Configuration) once per decode; the
// containers take it as a parameter so that every path can be exercised.
#pragma once

namespace lark {

struct TextureSupport {
    bool pvrtc = false;
    bool etc = false;
    bool s3tc = false;
    bool atitc = false;
    bool bgra8888 = false;
    bool npot = false;

    // The settings' current answers (Configuration::supports*).
    static TextureSupport fromConfiguration();
};

}  // namespace lark
