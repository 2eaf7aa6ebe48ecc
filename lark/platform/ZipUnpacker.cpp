#include "lark/platform/ZipUnpacker.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "lark/base/Log.h"
#include "lark/platform/FolderWalk.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/ZipArchivePlan.h"

namespace lark {

namespace {

constexpr size_t kUnpackChunk = size_t(64) << 10;

class UnpackArchive {
public:
    explicit UnpackArchive(const std::string& path) : _zip(unzOpen64(path.c_str())) {}
    ~UnpackArchive() {
        if (_entryOpen) unzCloseCurrentFile(_zip);
        if (_zip != nullptr) unzClose(_zip);
    }
    UnpackArchive(const UnpackArchive&) = delete;
    UnpackArchive& operator=(const UnpackArchive&) = delete;

    unzFile get() const { return _zip; }
    bool openEntry() { return _entryOpen = unzOpenCurrentFile(_zip) == UNZ_OK; }
    // UNZ_CRCERROR when the whole entry was read and its CRC is wrong.
    int closeEntry() {
        _entryOpen = false;
        return unzCloseCurrentFile(_zip);
    }

private:
    unzFile _zip;
    bool _entryOpen = false;
};

class UnpackFd {
public:
    explicit UnpackFd(int fd = -1) : _fd(fd) {}
    ~UnpackFd() { reset(); }
    UnpackFd(const UnpackFd&) = delete;
    UnpackFd& operator=(const UnpackFd&) = delete;
    int get() const { return _fd; }
    void reset(int fd = -1) {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }
    bool close() {
        const int fd = _fd;
        _fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int _fd;
};

// A fresh folder inside the target that holds each inflated entry as the
// file "<entry index>" until it is moved into place; removed with whatever
// it still holds when the unpack ends, however it ends.
class StagingFolder {
public:
    explicit StagingFolder(int targetFd) : _targetFd(targetFd) {
        std::random_device entropy;
        for (int attempt = 0; attempt < 16 && _fd.get() < 0; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%08x%08x", kZipStagingPrefix, entropy(), entropy());
            if (::mkdirat(targetFd, name, 0700) == 0) {
                _name = name;
                _fd.reset(::openat(targetFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    ~StagingFolder() {
        if (_name.empty()) return;
        for (size_t index : _staged) ::unlinkat(_fd.get(), std::to_string(index).c_str(), 0);
        _fd.reset();
        ::unlinkat(_targetFd, _name.c_str(), AT_REMOVEDIR);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool ok() const { return _fd.get() >= 0; }
    int fd() const { return _fd.get(); }
    // A staged file (made or about to be made) that the end must remove.
    void track(size_t index) { _staged.push_back(index); }
    void moved(size_t index) {
        for (size_t& staged : _staged) {
            if (staged == index) {
                staged = _staged.back();
                _staged.pop_back();
                return;
            }
        }
    }

private:
    int _targetFd;
    std::string _name;
    UnpackFd _fd;
    std::vector<size_t> _staged;
};

// Inflates the current entry into the staged file; the entry must give
// exactly its declared size and its CRC must match.
bool stageEntry(UnpackArchive& zip, StagingFolder& staging, size_t index, uint64_t declared,
                std::vector<unsigned char>& buffer, std::string* reason) {
    if (!zip.openEntry()) {
        *reason = "it cannot be opened (unknown method or damaged header)";
        return false;
    }
    staging.track(index);
    UnpackFd out(::openat(staging.fd(), std::to_string(index).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (out.get() < 0) {
        *reason = std::string("its staged file cannot be made: ") + std::strerror(errno);
        return false;
    }
    uint64_t total = 0;
    for (;;) {
        const int got = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            *reason = "its data is damaged";
            return false;
        }
        if (got == 0) break;
        total += static_cast<uint64_t>(got);
        if (!posixfs::writeAll(out.get(), buffer.data(), static_cast<size_t>(got))) {
            *reason = std::string("its staged file cannot be written: ") + std::strerror(errno);
            return false;
        }
    }
    const int closed = zip.closeEntry();
    if (closed == UNZ_CRCERROR) {
        *reason = "its CRC does not match";
        return false;
    }
    if (closed != UNZ_OK || total != declared) {
        *reason = "it gives " + std::to_string(total) + " of the " + std::to_string(declared) +
                  " bytes it declares";
        return false;
    }
    // Some file systems report a failed write only when the file closes.
    if (!out.close()) {
        *reason = std::string("its staged file cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The tree below the target can take the plan: every folder it needs is a
// folder or missing (never a link), and nothing but a folder stands where
// a folder goes, nor a folder where a file goes.
bool treeTakesPlan(int targetFd, const ZipArchivePlan& plan, std::string* reason) {
    for (const std::string& folder : plan.folders) {
        const folderwalk::EntryKind kind = folderwalk::kindOf(targetFd, folder);
        if (kind != folderwalk::EntryKind::Folder && kind != folderwalk::EntryKind::Missing) {
            *reason = "\"" + folder + "\" is in the target but not a folder (a link is never followed)";
            return false;
        }
    }
    for (const ZipPlannedEntry& entry : plan.entries) {
        if (entry.folder || entry.replaced) continue;
        const folderwalk::EntryKind kind = folderwalk::kindOf(targetFd, entry.path);
        if (kind == folderwalk::EntryKind::Folder || kind == folderwalk::EntryKind::Unreadable) {
            *reason = "\"" + entry.path + "\" cannot be replaced by a file";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ZipUnpacker::unpack(const std::string& archivePath, const std::string& targetFolder) const {
    auto fail = [&archivePath](const std::string& why) {
        log("ZipUnpacker: %s not unpacked: %s", archivePath.c_str(), why.c_str());
        return false;
    };
    if (archivePath.empty()) return fail("no archive named");
    // An empty target would put the entries into the current directory.
    if (targetFolder.empty()) return fail("no target folder named");

    UnpackArchive zip(archivePath);
    if (zip.get() == nullptr) return fail("it cannot be opened as a zip archive");
    if (!zipEndRecordIsWhole(archivePath)) return fail("its end record is cut short");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return fail("its directory cannot be read");

    ZipArchivePlan plan;
    std::string reason;
    std::string target = targetFolder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    struct stat archiveStat;
    if (::stat(archivePath.c_str(), &archiveStat) != 0)
        return fail(std::string("its size is unknown: ") + std::strerror(errno));
    if (!planZipArchive(zip.get(), target.size(), _maxTotalBytes, uint64_t(archiveStat.st_size), &plan,
                        &reason)) {
        return fail(reason);
    }

    UnpackFd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (targetFd.get() < 0)
        return fail("the target " + target + " is not an open folder: " + std::strerror(errno));
    StagingFolder staging(targetFd.get());
    if (!staging.ok()) return fail(std::string("no staging folder in the target: ") + std::strerror(errno));

    std::vector<unsigned char> buffer(kUnpackChunk);
    int step = unzGoToFirstFile(zip.get());
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        if (step != UNZ_OK) return fail("the directory changed while it was read");
        const ZipPlannedEntry& entry = plan.entries[i];
        if (!entry.folder && !stageEntry(zip, staging, i, entry.size, buffer, &reason)) {
            return fail("entry \"" + entry.path + "\": " + reason);
        }
        step = unzGoToNextFile(zip.get());
    }
    if (!treeTakesPlan(targetFd.get(), plan, &reason)) return fail(reason);

    // Everything checked out: folders, then the files in archive order.
    const std::string prefix = target == "/" ? target : target + "/";
    for (const std::string& folder : plan.folders) {
        std::vector<std::string> components;
        size_t start = 0;
        for (size_t slash = folder.find('/');; slash = folder.find('/', start)) {
            components.push_back(folder.substr(start, slash == std::string::npos ? slash : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        UnpackFd made(folderwalk::openFolder(targetFd.get(), components, components.size(), true));
        if (made.get() < 0) return fail("the folder " + folder + " cannot be made: " + std::strerror(errno));
    }
    std::string parentPath;
    UnpackFd parentFd;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const ZipPlannedEntry& entry = plan.entries[i];
        if (entry.components.empty() || entry.replaced) continue;
        if (!entry.folder) {
            const size_t parents = entry.components.size() - 1;
            const size_t cut = entry.path.size() - entry.components.back().size();
            const std::string parent = entry.path.substr(0, cut);
            if (parentFd.get() < 0 || parent != parentPath) {
                parentFd.reset(folderwalk::openFolder(targetFd.get(), entry.components, parents, false));
                parentPath = parent;
                if (parentFd.get() < 0) {
                    return fail("the folder of " + entry.path + " cannot be opened: " + std::strerror(errno));
                }
            }
            if (::renameat(staging.fd(), std::to_string(i).c_str(), parentFd.get(),
                           entry.components.back().c_str()) != 0) {
                return fail("\"" + entry.path + "\" cannot be put in place: " + std::strerror(errno));
            }
            staging.moved(i);
        }
        if (_entryPlaced) _entryPlaced(prefix + entry.path);
    }
    return true;
}

}  // namespace lark
