// The director's restart as a game's __restartVM() asks for it, in the
// next frame: the reset dispatches "director_reset", removes every listener
// and destroys the engine's caches, the file utilities among them. The new
// file utilities get the writable path the old ones had.
#pragma once

#include <string>

#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"

namespace lark {
namespace test {

// The file utilities after the restart.
inline FileUtils* restartDirector() {
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    Director::getInstance()->restart();
    Director::getInstance()->mainLoop();
    FileUtils* files = FileUtils::getInstance();
    files->setWritablePath(writable);
    return files;
}

}  // namespace test
}  // namespace lark
