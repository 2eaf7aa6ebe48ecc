/*
 * Connects the base layer's file reading to the platform's file utilities. Once installed, a read
 * asks for the current FileUtils and passes the name on, or logs and returns an empty result when
 * there is none.
 */
#include "lark/platform/FileUtilsLoader.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"

namespace lark {

namespace {

// Stateless: every read asks the file utilities of the moment.
FileUtilsLoader& sharedLoader() {
    // Keeps one address for the whole process, which lets uninstall() tell this loader from
    // another by comparing pointers.
    static FileUtilsLoader loader;
    return loader;
}

FileUtils* fileUtilsFor(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        log("FileUtilsLoader: no file utilities to read '%s'", printableName(filename).c_str());
    }
    return files;
}

}  // namespace

void FileUtilsLoader::install() {
    FileLoader::install(&sharedLoader());
}

void FileUtilsLoader::uninstall() {
    if (FileLoader::getInstalled() == &sharedLoader()) {
        FileLoader::install(nullptr);
    }
}

Data FileUtilsLoader::getDataFromFile(const std::string& filename) {
    FileUtils* files = fileUtilsFor(filename);
    return files != nullptr ? files->getDataFromFile(filename) : Data();
}

ValueMap FileUtilsLoader::getValueMapFromFile(const std::string& filename) {
    FileUtils* files = fileUtilsFor(filename);
    return files != nullptr ? files->getValueMapFromFile(filename) : ValueMap();
}

}  // namespace lark
