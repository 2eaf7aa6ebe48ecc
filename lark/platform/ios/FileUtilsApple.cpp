/*
 * Existence checks treat names starting with "/" as file system paths and look the rest up in the
 * resource bundle, whose root can be changed while running. Property lists are parsed into a Value
 * and handed out only when the root has the wanted type; a failure gives an empty container, which
 * looks the same as an empty list. Compacting walks maps and vectors recursively and drops null
 * values in place.
 */
#include "lark/platform/ios/FileUtilsApple.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/PlistReader.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/ios/ResourceBundle.h"

namespace lark {

namespace {

// Takes HOME when it is absolute; when it is unset, empty or relative, the user's password entry
// is asked. Empty when neither gives an absolute path.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked. The
    // directory string lies in buffer and is copied into the result before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "";
}

bool parseRoot(const char* bytes, size_t size, Value& root) {
    return bytes && size > 0 && PlistReader::parse(bytes, size, root);
}

// Depth-limited like the property-list writer: a deeper tree cannot be
// written anyway, and the walk must not exhaust the stack on it.
void compactMap(ValueMap& map, int depth);
void compactVector(ValueVector& vector, int depth);

// depth: that of the container the value would be.
void compactValue(Value& value, int depth) {
    // The root container is depth 0, so the deepest one compacted is at kMaxNestingDepth - 1;
    // nulls below that stay.
    if (depth >= PlistReader::kMaxNestingDepth) return;
    if (value.getType() == Value::Type::MAP) {
        compactMap(value.asValueMap(), depth);
    } else if (value.getType() == Value::Type::VECTOR) {
        compactVector(value.asValueVector(), depth);
    }
}

void compactMap(ValueMap& map, int depth) {
    for (auto entry = map.begin(); entry != map.end();) {
        if (entry->second.isNull()) {
            // erase gives the entry after the removed one, so only the other branch advances;
            // advancing here too would skip an entry.
            entry = map.erase(entry);
        } else {
            compactValue(entry->second, depth + 1);
            ++entry;
        }
    }
}

void compactVector(ValueVector& vector, int depth) {
    for (auto item = vector.begin(); item != vector.end();) {
        if (item->isNull()) {
            // Later elements move up: [null, a, null, b] becomes [a, b], so indexes taken before
            // compacting no longer hold.
            item = vector.erase(item);
        } else {
            // An element is tested for null before its contents are compacted and not again, so a
            // container that loses all its values stays, empty.
            compactValue(*item, depth + 1);
            ++item;
        }
    }
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new FileUtilsApple();
        if (!s_sharedFileUtils->init()) {
            // A failed init leaves the pointer null: callers must expect that, and the next call
            // tries again.
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
            log("FileUtils: cannot initialise the file utilities");
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundle(new ResourceBundle()) {}

FileUtilsApple::~FileUtilsApple() = default;

void FileUtilsApple::setResourceRootPath(const std::string& rootPath) {
    _bundle->setRootPath(rootPath);
    purgeCachedEntries();
}

std::string FileUtilsApple::getResourceRootPath() const {
    return _bundle->getRootPath();
}

std::string FileUtilsApple::defaultWritablePath() {
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid for this variable and are ignored.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const std::string home = homeDirectory();
        if (home.empty()) {
            log("FileUtils: no home directory for the writable path");
            return "";
        }
        base = home + "/.local/share";
    }
    // base cannot be empty here, as both branches make it start with "/". "/data" and "/data/"
    // both lead to "/data/lark/".
    if (base.back() != '/') base += '/';
    const std::string documents = base + "lark/";
    if (!posixfs::isDirectory(documents) && !posixfs::makeDirectories(documents)) {
        // The path is returned even after this failure; the next call tries to create the
        // directory again.
        log("FileUtils: cannot create the writable directory %s", printableName(documents).c_str());
    }
    return documents;
}

std::string FileUtilsApple::getWritablePath() {
    return _writablePath.empty() ? defaultWritablePath() : _writablePath;
}

bool FileUtilsApple::isFileExistInternal(const std::string& filename) const {
    if (filename.empty()) return false;
    if (filename[0] == '/') return posixfs::exists(filename);
    size_t slash = filename.find_last_of('/');
    if (slash == std::string::npos) return !_bundle->pathForResource(filename, "").empty();
    // "ui/icons/a.png" asks the bundle for "a.png" in "ui/icons/", the directory keeping its
    // slash.
    return !_bundle->pathForResource(filename.substr(slash + 1), filename.substr(0, slash + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
    if (!directory.empty() && directory[0] == '/') {
        // Joined without a separator, so an absolute directory must end in "/": "/data/" and
        // "a.png" give "/data/a.png".
        std::string fullPath = directory + filename;
        return posixfs::exists(fullPath) ? fullPath : "";
    }
    return _bundle->pathForResource(filename, directory);
}

bool FileUtilsApple::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) return true;
    return posixfs::makeDirectories(dirPath);
}

bool FileUtilsApple::removeDirectory(const std::string& dirPath) {
    if (dirPath.empty()) return false;
    return posixfs::removeTree(dirPath, posixfs::RemovalReport::EngineLog);
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    FileUtils* shared = getInstance();
    if (!shared) return ValueMap();
    Data data = shared->getDataFromFile(filename);
    if (data.isNull()) return ValueMap();
    // The size is passed on as an int, so more than 2147483647 bytes must be turned away before
    // the cast below.
    if (data.getSize() > INT32_MAX) {
        log("FileUtils: %s is too large for a property list", printableName(filename).c_str());
        return ValueMap();
    }
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    Value root;
    // A negative size has to stop before the cast, which would turn -1 into the largest size_t.
    // parseRoot turns away null data.
    if (filesize <= 0 || !parseRoot(filedata, static_cast<size_t>(filesize), root)) return ValueMap();
    if (root.getType() != Value::Type::MAP) {
        log("FileUtils: the property list's root is not a dictionary");
        return ValueMap();
    }
    return std::move(root.asValueMap());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    // The name is resolved on this object, whereas getValueMapFromFile reads through the shared
    // instance.
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return ValueVector();
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    if (readResolvedFile(fullPath, &buffer) != Status::OK || data.isNull()) return ValueVector();
    Value root;
    if (!parseRoot(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                   root)) {
        return ValueVector();
    }
    if (root.getType() != Value::Type::VECTOR) {
        log("FileUtils: the root of %s is not an array", printableName(fullPath).c_str());
        return ValueVector();
    }
    return std::move(root.asValueVector());
}

void FileUtilsApple::valueMapCompact(ValueMap& valueMap) {
    compactMap(valueMap, 0);
}

void FileUtilsApple::valueVectorCompact(ValueVector& valueVector) {
    compactVector(valueVector, 0);
}

}  // namespace lark
