// pelu: the Lark game client.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lark/core/Log.h"

int main(int argc, char** argv) {
    std::string resources = ".";
    int frames = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            resources = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        }
    }
    lark::log("pelu: resources at %s, %d frames", resources.c_str(), frames);
    return 0;
}
