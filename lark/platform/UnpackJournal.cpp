/*
 * Turns a placement journal into bytes and back, and keeps it, with the mark that says the
 * placement stands, as two files reached through the caller's staging folder descriptor. Writing
 * encodes the journal and replaces its file; reading checks the file's kind and size, loads it and
 * hands the bytes to the decoder, which refuses at the first thing that does not fit. No state is
 * held between calls except in the folder, so the order is up to the caller: journal before the
 * first move, mark after the last, and the journal removed before the mark.
 */
#include "lark/platform/UnpackJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "lark/platform/ConfinedPath.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/WholeFileWrite.h"

namespace lark {
namespace unpackjournal {

namespace {

// "LKUNPACK", a format number (32-bit, big-endian), then, numbers
// little-endian:
//   format 2: the staging folder's 64-bit inode, then the made folders and
//     the placed files, each list a 32-bit count and its items:
//       folder: 64-bit inode, 32-bit length, path bytes
//       file:   64-bit index, 64-bit inode, 8-bit flags (bit 0: it replaces
//               something; no other bit is set), 32-bit length, path bytes
//   format 1: the same lists with no staging inode, folder inode or flags
// and the bytes end there.
constexpr char kMagic[] = {'L', 'K', 'U', 'N', 'P', 'A', 'C', 'K'};
// decode refuses a file with any other bit set, so a further flag has to widen its mask too.
constexpr uint8_t kReplacesFlag = 1;
constexpr const char* kJournalName = "journal";
constexpr const char* kPlacedName = "placed";

// Appends the lowest byte first: 300 in 4 bytes becomes 2C 01 00 00. Higher bytes that do not fit
// the width are dropped without notice.
void putNumber(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

void putPath(std::string& out, const std::string& path) {
    putNumber(out, path.size(), 4);
    out += path;
}

// A cursor over the journal's bytes. Each read compares what it needs with what is left before
// moving, so _at never passes the size and the subtraction cannot wrap. A path that fails may
// already have consumed its length, so after a false the reader is not to be used further.
class Reader {
public:
    explicit Reader(const std::string& bytes) : _bytes(bytes) {}

    bool number(int bytes, uint64_t* value) {
        if (_bytes.size() - _at < size_t(bytes)) return false;
        *value = 0;
        // The cast to uint8_t comes first because char may be signed: a byte FF would otherwise
        // widen to all ones and spoil the higher bytes.
        for (int i = 0; i < bytes; ++i) *value |= uint64_t(uint8_t(_bytes[_at++])) << (8 * i);
        return true;
    }
    bool bigEndian(int bytes, uint64_t* value) {
        if (_bytes.size() - _at < size_t(bytes)) return false;
        *value = 0;
        for (int i = 0; i < bytes; ++i) *value = *value << 8 | uint8_t(_bytes[_at++]);
        return true;
    }
    bool path(std::string* path) {
        uint64_t length = 0;
        // The length is checked against both bounds before the copy, so a damaged one claiming
        // gigabytes allocates nothing.
        if (!number(4, &length) || length > PATH_MAX || _bytes.size() - _at < length) return false;
        path->assign(_bytes, _at, length);
        _at += length;
        return true;
    }
    bool skip(const char* expected, size_t size) {
        if (_bytes.size() - _at < size || _bytes.compare(_at, size, expected, size) != 0) return false;
        _at += size;
        return true;
    }
    bool atEnd() const { return _at == _bytes.size(); }

private:
    // Only a reference: the bytes must outlive the reader.
    const std::string& _bytes;
    size_t _at = 0;
};

// A path the unpacker itself would have written: confined, in its joined
// form, and never into a staging folder.
bool isConfinedPath(const std::string& path, std::string* reason) {
    std::string why;
    if (!confinedpath::isJoinedBelow(path, &why)) {
        *reason = "\"" + path + "\" is not a path below the target: " + why;
        return false;
    }
    if (pathNamesZipStagingFolder(path)) {
        *reason = "\"" + path + "\" names a staging folder";
        return false;
    }
    return true;
}

bool refuse(std::string* reason, const std::string& why) {
    *reason = why;
    return false;
}

bool syncFolder(int folderFd, const char* what, std::string* reason) {
    if (posixfs::syncFolder(folderFd)) return true;
    return refuse(reason, std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

std::string encode(const UnpackJournal& journal) {
    std::string out(kMagic, sizeof kMagic);
    // The format number goes highest byte first, unlike all the numbers after it: format 2 is 00
    // 00 00 02.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((journal.format >> shift) & 0xFF);
    // Format 1 leaves the identity fields out, even if they are set in the journal. With one
    // folder "res" and no files, format 2 takes 8+4+8+4+(8+4+3)+4 = 43 bytes and format 1 takes
    // 27.
    const bool identities = journal.format >= 2;
    if (identities) putNumber(out, journal.stagingInode, 8);
    putNumber(out, journal.madeFolders.size(), 4);
    for (const UnpackJournalFolder& folder : journal.madeFolders) {
        if (identities) putNumber(out, folder.inode, 8);
        putPath(out, folder.path);
    }
    putNumber(out, journal.files.size(), 4);
    for (const UnpackJournalFile& file : journal.files) {
        putNumber(out, file.index, 8);
        putNumber(out, file.inode, 8);
        if (identities) putNumber(out, file.replaces ? kReplacesFlag : 0, 1);
        putPath(out, file.path);
    }
    return out;
}

// The journal is filled as the bytes are read, so after a refusal it may hold part of the lists
// and must not be used.
bool decode(const std::string& bytes, UnpackJournal* journal, std::string* reason) {
    *journal = UnpackJournal();
    Reader in(bytes);
    uint64_t format = 0;
    if (!in.skip(kMagic, sizeof kMagic) || !in.bigEndian(4, &format)) {
        return refuse(reason, "it is no unpack journal");
    }
    if (format < 1 || format > kUnpackJournalFormat) {
        return refuse(reason, "its format " + std::to_string(format) + " is not known");
    }
    journal->format = uint32_t(format);
    const bool identities = format >= 2;
    if (identities && !in.number(8, &journal->stagingInode)) return refuse(reason, "it is cut short");
    // Items are read one by one, so a count the bytes do not hold costs
    // nothing before the read runs out of them.
    uint64_t count = 0;
    if (!in.number(4, &count)) return refuse(reason, "it is cut short");
    for (uint64_t i = 0; i < count; ++i) {
        UnpackJournalFolder folder;
        if ((identities && !in.number(8, &folder.inode)) || !in.path(&folder.path)) {
            return refuse(reason, "it is cut short");
        }
        if (!isConfinedPath(folder.path, reason)) return false;
        journal->madeFolders.push_back(std::move(folder));
    }
    if (!in.number(4, &count)) return refuse(reason, "it is cut short");
    for (uint64_t i = 0; i < count; ++i) {
        UnpackJournalFile file;
        uint64_t flags = 0;
        if (!in.number(8, &file.index) || !in.number(8, &file.inode) ||
            (identities && !in.number(1, &flags)) || !in.path(&file.path)) {
            return refuse(reason, "it is cut short");
        }
        // For format 1 the flags stay 0, which passes here and leaves replaces false.
        if ((flags & ~uint64_t(kReplacesFlag)) != 0) return refuse(reason, "a file has flags no unpack sets");
        file.replaces = (flags & kReplacesFlag) != 0;
        if (!isConfinedPath(file.path, reason)) return false;
        journal->files.push_back(std::move(file));
    }
    // Without this, a count smaller than its list could pass for a whole journal with items
    // missing.
    if (!in.atEnd()) return refuse(reason, "it holds bytes past its end");
    return true;
}

bool write(int stagingFd, const UnpackJournal& journal, std::string* reason) {
    const std::string bytes = encode(journal);
    std::string why;
    // Synced before its rename, and the folder after: on disk, whole,
    // before the caller moves a file.
    if (!posixfs::replaceFileIn(
            stagingFd, kJournalName,
            [&bytes](int fd) { return posixfs::writeAll(fd, bytes.data(), bytes.size()); }, 0600, &why)) {
        // Only its folder's sync failed: a journal not known to be on disk
        // must not be relied on.
        ::unlinkat(stagingFd, kJournalName, 0);
        // The text in why was made before the unlinkat, which may change errno.
        return refuse(reason, "the unpack journal cannot be written: " + why);
    }
    return true;
}

ReadResult read(int stagingFd, UnpackJournal* journal, std::string* reason) {
    // O_NOFOLLOW makes a link under this name fail to open, and O_NONBLOCK keeps the open from
    // waiting on a pipe without a writer; the fstat below then turns such a pipe away.
    UniqueFd in(::openat(stagingFd, kJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) {
        // Only an absent name counts as Missing. Other errors are Refused, so a journal that is
        // there but cannot be opened is not taken for none.
        if (errno == ENOENT) return ReadResult::Missing;
        *reason = std::string("it cannot be opened: ") + std::strerror(errno);
        return ReadResult::Refused;
    }
    struct stat st;
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = "it is not a file";
        return ReadResult::Refused;
    }
    // Checked before the buffer is allocated; a file of exactly the limit still passes.
    if (uint64_t(st.st_size) > kMostJournalBytes) {
        *reason = "it is larger than the " + std::to_string(kMostJournalBytes) + " bytes a journal may take";
        return ReadResult::Refused;
    }
    std::string bytes(size_t(st.st_size), '\0');
    size_t got = 0;
    // A read may return less than asked, so it repeats until the size seen by fstat is reached. An
    // error or an early end stops the loop, and decode then refuses the shortened bytes, since it
    // needs each list whole.
    while (got < bytes.size()) {
        const ssize_t step = ::read(in.get(), &bytes[got], bytes.size() - got);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) break;
        got += size_t(step);
    }
    bytes.resize(got);
    return decode(bytes, journal, reason) ? ReadResult::Read : ReadResult::Refused;
}

// The removal is not synced here; the caller has to sync the folder before it removes the mark.
bool remove(int stagingFd) {
    return ::unlinkat(stagingFd, kJournalName, 0) == 0 || errno == ENOENT;
}

bool isJournalOrMark(const std::string& name) {
    return name == kJournalName || name == kPlacedName;
}

bool markPlaced(int stagingFd, std::string* reason) {
    // The mark is an empty file whose presence is all that counts. Without O_EXCL, a mark already
    // there is no failure.
    UniqueFd mark(::openat(stagingFd, kPlacedName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (mark.get() < 0 || !mark.close()) {
        return refuse(reason, std::string("the placement cannot be marked: ") + std::strerror(errno));
    }
    // The reason is set before the mark is taken away again, so it still tells of the sync's
    // error.
    if (!syncFolder(stagingFd, "the placement mark cannot be synced", reason)) {
        removePlacedMark(stagingFd);
        return false;
    }
    return true;
}

// The name is looked at without following it: a link or a folder called "placed" is no mark.
bool isPlaced(int stagingFd) {
    struct stat st;
    return ::fstatat(stagingFd, kPlacedName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool removePlacedMark(int stagingFd) {
    return ::unlinkat(stagingFd, kPlacedName, 0) == 0 || errno == ENOENT;
}

}  // namespace unpackjournal
}  // namespace lark
