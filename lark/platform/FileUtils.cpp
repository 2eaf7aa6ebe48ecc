/*
 * Resolves resource names to full paths, moves whole files between disk and memory, and makes
 * directory and file changes. A read runs from getContents through the shared instance's
 * fullPathForFilename to readResolvedFile, which fills the caller's buffer; the string, Data and
 * raw-block readers wrap that route. Resolution combines the lookup dictionary, the search paths
 * and the resolution directories, and remembers its successes in a cache whose epoch has to move
 * whenever it is emptied. Relative names find nothing until both search lists hold an entry, which
 * init sees to. The notices and the protected-resource strings have a mutex each; the cache and
 * the search lists have none.
 */
#include "lark/platform/FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/base/ZipUtils.h"
#include "lark/platform/PlistWriter.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/WholeFileWrite.h"
#include "lark/platform/ZipEntryReader.h"

namespace lark {

namespace {

// Defaults of the protected-resource strings; the game's protected images
// were masked with these.
constexpr char kDefaultPreKey[] = "LkProtected!";                                  // 12 characters
constexpr char kDefaultEncryKey[] = "q7Lr2Kx9Vb4Nt6Wm1Zc8Hd3Jf5Gs0Pa-Ye_Ru+TiOk";  // 42 characters
// sizeof counts the terminating zero as well, so an array of 13 bytes passes as 12 characters. A
// literal of another length stops the build.
static_assert(sizeof(kDefaultPreKey) - 1 == 12, "the signature has 12 characters");
static_assert(sizeof(kDefaultEncryKey) - 1 == 42, "the key has 42 characters");

// Process-wide, shared by every instance: whether a missing file asks for a
// notice.
bool s_popupNotify = true;

// The emptiness test comes first because back() on an empty string is undefined.
bool endsWithSlash(const std::string& text) {
    return !text.empty() && text.back() == '/';
}

// Epochs of resolved names, taken from one sequence so that an instance
// made where an old one lived never repeats the old one's epoch.
uint64_t nextFullPathCacheEpoch() {
    // fetch_add returns the value before the addition, so the first caller gets 0 + 1 = 1. Relaxed
    // order is enough for handing out distinct numbers; forgetFullPaths adds the ordering when it
    // publishes one.
    static std::atomic<uint64_t> s_epochs{0};
    return s_epochs.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

FileUtils::FileUtils()
    : _fullPathCacheEpoch(nextFullPathCacheEpoch()), _preKey(kDefaultPreKey), _encryKey(kDefaultEncryKey) {}

// Cache and epoch have to change together: emptying the map without a new epoch would let callers
// go on trusting full paths they kept. The release store pairs with the acquire load in
// fullPathCacheEpoch.
void FileUtils::forgetFullPaths() {
    _fullPathCache.clear();
    _fullPathCacheEpoch.store(nextFullPathCacheEpoch(), std::memory_order_release);
}

// The returned copy is made while the guard is still held, so a setPreKey on another thread cannot
// change the string halfway through.
std::string FileUtils::getPreKey() const {
    std::lock_guard<std::mutex> guard(_protectionKeysMutex);
    return _preKey;
}

std::string FileUtils::getEncryKey() const {
    std::lock_guard<std::mutex> guard(_protectionKeysMutex);
    return _encryKey;
}

void FileUtils::setPreKey(const std::string& preKey) {
    std::lock_guard<std::mutex> guard(_protectionKeysMutex);
    _preKey = preKey;
}

void FileUtils::setEncryKey(const std::string& encryKey) {
    std::lock_guard<std::mutex> guard(_protectionKeysMutex);
    _encryKey = encryKey;
}

FileUtils::~FileUtils() = default;

// Deleting null does nothing, so a repeated call is harmless. Pointers obtained from getInstance
// before this call dangle afterwards.
void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

void FileUtils::setDelegate(FileUtils* delegate) {
    // Installing the current instance again must not delete it, hence the comparison. The
    // installed object is later freed with delete, so it has to come from new.
    if (s_sharedFileUtils != delegate) delete s_sharedFileUtils;
    s_sharedFileUtils = delegate;
}

// Seeds both lists so that a plain name is tried directly under the root. The root is copied as it
// stands now, so one stored later does not alter this entry.
bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    forgetFullPaths();
}

// ---------------------------------------------------------------- reading

FileUtils::Status FileUtils::readResolvedFile(const std::string& fullPath, ResizableBuffer* buffer) const {
    // The handle is a plain FILE pointer, so each return after a successful open has to close it
    // first.
    FILE* file = std::fopen(getSuitableFOpen(fullPath).c_str(), "rb");
    if (!file) return Status::OpenFailed;

    struct stat info;
    // The size is asked of the open handle, not of the path, so size and bytes belong to the same
    // file even if the path is replaced meanwhile.
    if (::fstat(::fileno(file), &info) != 0) {
        std::fclose(file);
        return Status::ReadFailed;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    // A failed allocation is turned into a status here; an exception passing through would leave
    // the file open.
    try {
        buffer->resize(size);
    } catch (const std::exception&) {  // bad_alloc, or length_error past max_size
        std::fclose(file);
        log("FileUtils: no memory for the %zu bytes of %s", size, printableName(fullPath).c_str());
        return Status::ReadFailed;
    }
    // An empty file is a success. It is settled before the null test below, so the result does not
    // depend on which pointer an empty buffer gives.
    if (size == 0) {
        std::fclose(file);
        return Status::OK;
    }
    void* target = buffer->buffer();
    if (!target) {
        std::fclose(file);
        log("FileUtils: no memory for the %zu bytes of %s", size, printableName(fullPath).c_str());
        return Status::ReadFailed;
    }
    const size_t read = std::fread(target, 1, size, file);
    std::fclose(file);
    // The file can shrink after its size was taken, or the read can fail. With 100 bytes expected
    // and 60 read, the buffer is cut to 60 and the status is still ReadFailed.
    if (read < size) {
        buffer->resize(read);
        return Status::ReadFailed;
    }
    return Status::OK;
}

FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) {
    if (filename.empty() || !buffer) return Status::NotExists;
    // Resolution belongs to the process-wide configuration, whichever object
    // the call was made on.
    FileUtils* shared = getInstance();
    if (!shared) return Status::NotExists;
    const std::string fullPath = shared->fullPathForFilename(filename);
    if (fullPath.empty()) return Status::NotExists;
    // Only the name went through the shared instance; the open itself uses this object's
    // getSuitableFOpen.
    return readResolvedFile(fullPath, buffer);
}

// The status is dropped, so a missing file and an empty one both give an empty string. Callers
// that must tell them apart use getContents.
std::string FileUtils::getStringFromFile(const std::string& filename) {
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    getContents(filename, &buffer);
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    getContents(filename, &buffer);
    return data;
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, ssize_t* size) {
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    if (getContents(filename, &buffer) != Status::OK) {
        if (size) *size = 0;
        return nullptr;
    }
    int64_t length = 0;
    // takeBuffer moves the block out of the Data, whose destructor would otherwise free what the
    // caller is about to receive.
    unsigned char* bytes = data.takeBuffer(&length);
    if (size) *size = static_cast<ssize_t>(length);
    return bytes;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    // Set before the first return, so the size is defined on the early exit too. The archive path
    // does not go through the search paths.
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    return ZipEntryReader::read(getSuitableFOpen(zipFilePath), filename, size,
                                ZipUtils::getMaxInflatedSize());
}

// ------------------------------------------------------------- resolution

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return "";
    // An absolute name comes back untested and uncached, so a non-empty result does not prove that
    // such a file exists.
    if (isAbsolutePath(filename)) return filename;

    // The key is the name as requested, before the lookup dictionary maps it, so a hit skips the
    // mapping as well.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;

    const std::string newFilename = getNewFilename(filename);
    // The search path is the outer loop, so each resolution under an earlier path beats those
    // under a later one. Paths a/ and b/ with resolutions hd/ and "" try a/hd/x.png, a/x.png,
    // b/hd/x.png, then b/x.png.
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Only successes are stored. A file that appears later is therefore found by the
                // next call, at the price of walking both lists again for each miss.
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    // The flag is consulted here and nothing more: callers that probe for
    // optional files switch it off, and a missing file is not an error here.
    (void)isPopupNotify();
    return "";
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    std::string directory;
    std::string baseName = filename;
    // The cut falls after the last slash: ui/icons/ok.png gives ui/icons/ and ok.png, and a name
    // without a slash leaves the directory empty. The pieces are joined without adding separators,
    // so the search path has to bring its own.
    size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        directory = filename.substr(0, slash + 1);
        baseName = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + directory + resolutionDirectory, baseName);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) {
    std::string fullPath = directory;
    // No slash is added to an empty directory, because that would turn the relative a.png into the
    // absolute /a.png.
    if (!fullPath.empty() && !endsWithSlash(fullPath)) fullPath += '/';
    fullPath += filename;
    // This existence test decides whether a candidate counts; the empty string tells
    // fullPathForFilename to try the next one.
    return isFileExistInternal(fullPath) ? fullPath : "";
}

// Pure text work with no search and no existence test: a.png relative to ui/menu.plist gives
// ui/a.png.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    size_t slash = relativeFile.find_last_of('/');
    std::string directory = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

// A name is mapped once; the result is not looked up again. Names without an entry pass through
// unchanged.
std::string FileUtils::getNewFilename(const std::string& filename) const {
    auto entry = _filenameLookupDict.find(filename);
    return entry == _filenameLookupDict.end() ? filename : entry->second.asString();
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found through the old mapping and would hide the new one, since the cache
    // is consulted before the dictionary.
    forgetFullPaths();
    _filenameLookupDict = filenameLookupDict;
}

// Each check that fails returns before the last line, so the dictionary in use stays in place
// unless the new file passes them all.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    FileUtils* shared = getInstance();
    if (!shared) return;
    // Read through the shared instance, because the base class reader only returns an empty map.
    ValueMap dict = shared->getValueMapFromFile(fullPath);
    if (dict.empty()) return;

    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        log("FileUtils: lookup dictionary %s has no \"metadata\" dictionary; ignored",
            printableName(fullPath).c_str());
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto versionEntry = meta.find("version");
    // A missing version counts as 0 and is refused in the same way as a wrong one.
    const int version = versionEntry == meta.end() ? 0 : versionEntry->second.asInt();
    if (version != 1) {
        log("FileUtils: lookup dictionary %s has version %d, not 1; ignored", printableName(fullPath).c_str(),
            version);
        return;
    }
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        log("FileUtils: lookup dictionary %s has no \"filenames\" dictionary; ignored",
            printableName(fullPath).c_str());
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// ---------------------------------------------------- search configuration

std::string FileUtils::formSearchPath(const std::string& path) const {
    // With the root res/, the path img becomes res/img/, and an empty path becomes the root
    // itself. The closing slash matters because getPathForFilename appends the name directly.
    std::string formed = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    if (!formed.empty() && !endsWithSlash(formed)) formed += '/';
    return formed;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    forgetFullPaths();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const auto& path : searchPaths) {
        std::string formed = formSearchPath(path);
        // The formed text is compared, so an empty path from the caller also counts as the root
        // when the stored root ends with a slash.
        if (formed == _defaultResRootPath) hasDefaultRoot = true;
        _searchPathArray.push_back(std::move(formed));
    }
    // A root the caller left out goes last, so its files serve as a fallback behind the given
    // paths.
    if (!hasDefaultRoot) _searchPathArray.push_back(_defaultResRootPath);
}

// A name that is already cached keeps its old full path, even when the new path goes to the front
// and holds a file of that name.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string formed = formSearchPath(path);
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), std::move(formed));
    } else {
        _searchPathArray.push_back(std::move(formed));
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPathArray;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    _defaultResRootPath = path;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    forgetFullPaths();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const auto& order : searchResolutionsOrder) {
        std::string entry = order;
        if (entry.empty()) {
            // An empty entry stands for the file's own directory and stays empty; a slash added
            // here would put a double slash into the paths.
            hasEmpty = true;
        } else if (!endsWithSlash(entry)) {
            entry += '/';
        }
        _searchResolutionsOrderArray.push_back(std::move(entry));
    }
    // Without an empty entry, files outside the resolution directories would not be found. The
    // order {"hd"} becomes {"hd/", ""}.
    if (!hasEmpty) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string entry = order;
    if (!entry.empty() && !endsWithSlash(entry)) entry += '/';
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), std::move(entry));
    } else {
        _searchResolutionsOrderArray.push_back(std::move(entry));
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrderArray;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify) {
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return s_popupNotify;
}

FileUtils::Notice FileUtils::takeFirstNotice(const std::string& name) {
    if (!isPopupNotify()) {
        return Notice::Quiet;
    }
    // The lookup and the insertion below share one lock, so of two threads reporting the same new
    // name only one is answered Tell.
    std::lock_guard<std::mutex> lock(_noticesMutex);
    if (_noticedNames.count(name) > 0) {
        return Notice::Quiet;
    }
    // Subtracting cannot wrap, because a name is kept only if it fits and the total so far never
    // exceeds the limit. With 1048570 of 1048576 bytes used, a name of 6 bytes fits and one of 7
    // does not.
    if (_noticedNames.size() >= kMaxNoticedNames || name.size() > kMaxNoticedNameBytes - _noticedNameBytes) {
        if (_noticeListFull) {
            return Notice::Quiet;
        }
        _noticeListFull = true;
        return Notice::ListFull;
    }
    _noticedNames.insert(name);
    _noticedNameBytes += name.size();
    return Notice::Tell;
}

// Both numbers are read under one lock and so describe the same moment.
std::pair<size_t, size_t> FileUtils::noticedNamesSize() {
    std::lock_guard<std::mutex> lock(_noticesMutex);
    return {_noticedNames.size(), _noticedNameBytes};
}

// The byte count has to be reset with the set; a stale total would take room from the names kept
// next.
void FileUtils::forgetNotices() {
    std::lock_guard<std::mutex> lock(_noticesMutex);
    _noticedNames.clear();
    _noticedNameBytes = 0;
    _noticeListFull = false;
}

// ---------------------------------------------------------- property lists

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) {
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) {
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) {
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) {
    return ValueVector();
}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    // Callers rely on the compaction reaching their own dictionary.
    valueMapCompact(const_cast<ValueMap&>(dict));
    std::string xml;
    // The whole list is built in memory before the disk is touched, so a value that cannot be
    // stored leaves an existing file as it was.
    if (!PlistWriter::write(dict, xml)) {
        log("FileUtils: cannot write %s: the dictionary holds a value no property list can store",
            printableName(fullPath).c_str());
        return false;
    }
    return posixfs::writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size());
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    std::string xml;
    if (!PlistWriter::write(vecData, xml)) {
        log("FileUtils: cannot write %s: the array holds a value no property list can store",
            printableName(fullPath).c_str());
        return false;
    }
    return posixfs::writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size());
}

void FileUtils::valueMapCompact(ValueMap& /*valueMap*/) {}

void FileUtils::valueVectorCompact(ValueVector& /*valueVector*/) {}

// ----------------------------------------------------------------- writing

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    // Lend the string's bytes to a Data without copying, and take them back
    // before the Data would free them.
    Data data;
    data.adoptBuffer(reinterpret_cast<unsigned char*>(const_cast<char*>(dataStr.data())),
                     static_cast<int64_t>(dataStr.size()));
    // The result is held in a variable because the lent bytes have to be taken back on failure as
    // well as on success.
    const bool ok = writeDataToFile(data, fullPath);
    data.takeBuffer();
    return ok;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    return posixfs::writeFileAtomically(getSuitableFOpen(fullPath), data.getBytes(),
                                        static_cast<size_t>(data.getSize()));
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const {
    return filenameUtf8;
}

// -------------------------------------------------------- tests and changes

bool FileUtils::isFileExist(const std::string& filename) {
    // Absolute names need their own test, since fullPathForFilename returns them without looking
    // at the disk.
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

// The dot is part of the result: img/A.PNG gives .png, and a.tar.gz gives .gz.
std::string FileUtils::getFileExtension(const std::string& filePath) const {
    size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos) return "";
    return StringUtils::asciiLowerCase(filePath.substr(dot));
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    return posixfs::isDirectory(dirPath);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);

    auto cached = _fullPathCache.find(dirPath);
    // A cached directory is tested again, because it may have been removed since it was resolved.
    if (cached != _fullPathCache.end()) return isDirectoryExistInternal(cached->second);

    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            // Under an absolute search path the joined name is absolute too and comes back
            // untested, so the directory test on the next line decides.
            std::string candidate = fullPathForFilename(searchPath + dirPath + resolution);
            if (isDirectoryExistInternal(candidate)) {
                // Directories share the cache with files, so a later fullPathForFilename for the
                // same name returns this path.
                _fullPathCache.emplace(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) return true;

    // Each component keeps its separator, so an absolute path starts at "/".
    std::vector<std::string> components;
    size_t start = 0;
    // Both slash and backslash end a component. /data/save/a splits into "/", "data/", "save/" and
    // "a".
    size_t found = dirPath.find_first_of("/\\", start);
    while (found != std::string::npos) {
        std::string component = dirPath.substr(start, found - start + 1);
        if (!component.empty()) components.push_back(std::move(component));
        start = found + 1;
        found = dirPath.find_first_of("/\\", start);
    }
    // What follows the last separator is the final component; a path that ends with a separator
    // has none.
    if (start < dirPath.size()) components.push_back(dirPath.substr(start));

    std::string prefix;
    // mkdir creates one level only, so parents come first: for /data/save the prefixes are "/",
    // "/data/" and "/data/save".
    for (const auto& component : components) {
        prefix += component;
        // Existing levels are skipped. One that appears between this test and mkdir makes mkdir
        // fail with EEXIST, which the second directory test then accepts.
        if (posixfs::isDirectory(prefix)) continue;
        // An existing file in the way is not the directory asked for.
        if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && posixfs::isDirectory(prefix))) {
            log("FileUtils: cannot create directory %s: %s", printableName(prefix).c_str(),
                std::strerror(errno));
            // Levels created before the failing one stay on disk.
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
    return posixfs::removeTree(dirPath, posixfs::RemovalReport::StandardError);
}

// The path is not resolved through the search paths; a relative one is taken from the process's
// working directory.
bool FileUtils::removeFile(const std::string& filepath) {
    if (std::remove(getSuitableFOpen(filepath).c_str()) == 0) return true;
    log("FileUtils: cannot remove %s: %s", printableName(filepath).c_str(), std::strerror(errno));
    return false;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    return renameFile(path + oldname, path + name);
}

// POSIX rename replaces an existing target file and fails when the two paths lie on different file
// systems.
bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    if (std::rename(getSuitableFOpen(oldfullpath).c_str(), getSuitableFOpen(newfullpath).c_str()) == 0) {
        return true;
    }
    log("FileUtils: cannot rename %s to %s: %s", printableName(oldfullpath).c_str(),
        printableName(newfullpath).c_str(), std::strerror(errno));
    return false;
}

// Relative names are resolved by this object, not by the shared instance as in getContents. A
// result of 0 can therefore mean an empty file or an unresolved name.
long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty()) return 0;
    }
    struct stat info;
    if (::stat(getSuitableFOpen(fullPath).c_str(), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

}  // namespace lark
