// Command-line options of the pelu client.
#pragma once

#include <string>

namespace pelu {

struct RunOptions {
    std::string resources;   // extra file search path; empty for none
    int frames = 0;          // frames to run; 0 runs until the window closes
    std::string screenshot;  // PNG written from the last frame; empty for none
    bool headless = false;   // force the headless surface
    bool stats = false;      // show the director's statistics (also "lark.display_fps")
    int width = 960;         // window size in points
    int height = 640;
};

// Parses argv; unknown or malformed options are logged and ignored.
RunOptions parseRunOptions(int argc, const char* const* argv);

// "WxH" with both sides positive; false (and nothing written) otherwise.
bool parseSize(const std::string& text, int& width, int& height);

}  // namespace pelu
