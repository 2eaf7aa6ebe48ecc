// The platform's file utilities: what FileUtils::getInstance creates.
//
// Relative names are looked up in the application's read-only resources (a
// ResourceBundle), absolute ones directly in the file system. The writable
// directory defaults to the user's data directory for the engine,
// $XDG_DATA_HOME/lark/ or ~/.local/share/lark/, created on first use.
// Property lists are read in XML or binary form and written as XML.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/FileUtils.h"

namespace lark {

class ResourceBundle;

class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    // A root other than a dictionary gives an empty map.
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // Creates the directory with all missing parents ("/" separates them).
    bool createDirectory(const std::string& dirPath) override;
    // Logs "Fail to remove: <path> " for the first entry that resists.
    bool removeDirectory(const std::string& dirPath) override;

    void valueMapCompact(ValueMap& valueMap) override;
    void valueVectorCompact(ValueVector& valueVector) override;

    // Where relative names are looked up. Changing it empties the full-path
    // cache, whose entries point into the old root.
    void setResourceRootPath(const std::string& rootPath);
    std::string getResourceRootPath() const;

    // The documents directory with "/", created when missing; empty (and
    // logged) when the user has no home to put it in.
    static std::string defaultWritablePath();

protected:
    bool isFileExistInternal(const std::string& filename) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;

private:
    std::unique_ptr<ResourceBundle> _bundle;
};

}  // namespace lark
