// File utilities: the engine's single door to files.
//
// A resource name becomes a full path through the filename-lookup dictionary,
// the ordered search paths and, inside each, the resolution directories (which
// sit between a file's own directory and its base name: img/a.png under res/
// with hd/ is tried as res/img/hd/a.png). Each success is cached under the
// requested name; the "set" calls and purgeCachedEntries empty the cache, the
// "add" calls deliberately do not. Names beginning with "/" are used as given.
//
// Files are read whole into lark::Data or std::string, written atomically,
// and property lists convert to and from ValueMap / ValueVector. The class is
// abstract: getInstance creates the platform subclass (FileUtilsApple), which
// supplies existence tests, the writable directory and the property-list
// readers.
//
// Meant for the main thread. Other threads may read and write files by full
// path (absolute names bypass the cache) and copy the protected-resource
// strings; nothing here takes a lock.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lark/base/Data.h"
#include "lark/base/PlainNative.h"
#include "lark/base/Value.h"
#include "lark/platform/ResizableBuffer.h"

namespace lark {

class FileUtils : public PlainNative {
public:
    enum class Status {
        OK = 0,
        NotExists = 1,
        OpenFailed = 2,
        ReadFailed = 3,
    };

    // Creates the platform object on first use; null when its init fails.
    static FileUtils* getInstance();
    static void destroyInstance();
    // Deletes the current instance and installs the given one (may be null),
    // which is taken as it is: init is not called.
    static void setDelegate(FileUtils* delegate);

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;
    virtual ~FileUtils();

    virtual void purgeCachedEntries();
    // Requested names and the full paths they resolved to (debug reports).
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }
    // Changes whenever the resolved names are forgotten (search paths,
    // resolution order or lookup dictionary replaced, entries purged) and
    // never repeats, not even in another instance: a resolution a caller
    // kept holds while the epoch is the one it was made in. Any thread may
    // read it.
    uint64_t fullPathCacheEpoch() const { return _fullPathCacheEpoch.load(std::memory_order_acquire); }

    // Whole-file readers. The name is resolved through the singleton.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer);
    // A malloc'ed block the caller frees; null with *size 0 on any failure.
    // The mode is ignored: files are always read as bytes.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry of a zip archive (path used as given), matched
    // case-sensitively and inflated into a malloc'ed block.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // Empty when the file is found nowhere.
    virtual std::string fullPathForFilename(const std::string& filename);

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The relative file's directory (through its last "/") + the mapped name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // The path set by the application, else the platform's documents
    // directory; always ends with "/".
    virtual std::string getWritablePath() = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;
    // What a loader that gave up on a name is to say about it.
    enum class Notice {
        Tell,      // the name's first time: name it
        Quiet,     // named before, notices are off, or the list is full
        ListFull,  // the first name that does not fit the list: say that
                   // further names are not listed
    };
    // The names told of are kept, so that each is told of once (a game asks
    // for one missing name every frame); at most this many names, and this
    // many bytes of names, since a script may ask for endless distinct ones.
    static constexpr size_t kMaxNoticedNames = 4096;
    static constexpr size_t kMaxNoticedNameBytes = size_t(1) << 20;
    // Whether a loader that gave up on `name` is to tell of it now: notices
    // are on and no loader told of the name before (from now on it has).
    // Any thread.
    Notice takeFirstNotice(const std::string& name);
    // The names kept and their bytes in all.
    std::pair<size_t, size_t> noticedNamesSize();
    // Every name may be told of again (tests).
    void forgetNotices();

    // Property lists. The base versions of the readers and of writeToFile are
    // stubs (empty results, false); the platform class reads property lists.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    // Replaces the file atomically; false (and the old file untouched) when
    // any step of the write fails.
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    // Compacts the dictionary first (valueMapCompact), which removes NONE
    // values from the caller's own dictionary despite the const reference.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    // Not compacted: a NONE anywhere in the array makes the write fail.
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    // Every file open goes through this; the path comes back unchanged.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename);
    // From the last "." anywhere in the path (a dotted directory counts),
    // ASCII lower-cased; empty without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath);
    virtual bool createDirectory(const std::string& dirPath);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Plain concatenation: the directory must end with "/".
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // 0 when a relative path cannot be resolved, -1 when its status is
    // unreadable.
    virtual long getFileSize(const std::string& filepath);
    virtual std::string getNewFilename(const std::string& filename) const;

protected:
    FileUtils();

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);

public:
    // Remove NONE values (recursively through maps and vectors) before a
    // write. The base versions leave the containers alone.
    virtual void valueMapCompact(ValueMap& valueMap);
    virtual void valueVectorCompact(ValueVector& valueVector);

    // Also reached from scripts under this name.
    ValueMap createDictionaryWithContentsOfFile(const std::string& filename) {
        return getValueMapFromFile(filename);
    }

    // Stores the root put in front of relative search paths formed later;
    // the current search paths and the cache stay as they are.
    void setDefaultResourceRootPath(const std::string& path);
    // Duplicates are allowed; the cache is kept (see the banner).
    void addSearchPath(const std::string& path, bool front = false);

    // Signature and key of protected resources. Scripts may replace them
    // on the main thread while the texture loading thread decodes, so both
    // sides go through a lock and readers get copies. Never log them.
    std::string getPreKey() const;
    std::string getEncryKey() const;
    void setPreKey(const std::string& preKey);
    void setEncryKey(const std::string& encryKey);

protected:
    // Reads an already resolved path whole into the buffer.
    Status readResolvedFile(const std::string& fullPath, ResizableBuffer* buffer) const;
    std::string formSearchPath(const std::string& path) const;
    // Empties the resolved names and starts a new epoch.
    void forgetFullPaths();

    static FileUtils* s_sharedFileUtils;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    std::unordered_map<std::string, std::string> _fullPathCache;
    std::atomic<uint64_t> _fullPathCacheEpoch;
    std::string _writablePath;
    mutable std::mutex _protectionKeysMutex;
    std::mutex _noticesMutex;
    std::unordered_set<std::string> _noticedNames;
    size_t _noticedNameBytes = 0;
    bool _noticeListFull = false;
    std::string _preKey;
    std::string _encryKey;
};

}  // namespace lark
