/*
 * Holds the single installed loader as a plain pointer, null until install is called.
 */
#include "lark/base/FileLoader.h"

namespace lark {

namespace {

FileLoader* s_installedLoader = nullptr;

}  // namespace

void FileLoader::install(FileLoader* loader) {
    s_installedLoader = loader;
}

FileLoader* FileLoader::getInstalled() {
    return s_installedLoader;
}

}  // namespace lark
