/*
 * Carries one download from request to result. The caller claims the partial file, gets a
 * configured handle from start, lets libcurl drive it, and passes libcurl's result to finish. In
 * between, libcurl calls back with header lines and body blocks; the first block triggers
 * beginBody, which judges the reply and opens the file, and later blocks go straight to the file
 * or to the pieces in memory. A callback stops the transfer by returning 0 after recording its
 * reason, which finish prefers to libcurl's own. The counters and pieces are guarded by the
 * progress lock, the set of claimed paths by a process-wide one.
 */
#include "lark/network/DownloadTransfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/network/CurlSetup.h"

namespace lark {
namespace network {

namespace {

// The platform's request timeout when the hints give none.
const long kDefaultTimeoutSeconds = 60;

// Partial files being written, by every downloader of the process: two
// tasks for one target would interleave their bytes in one file.
std::mutex& claimsLock() {
    static std::mutex lock;
    return lock;
}

// Hold claimsLock() while using the returned set; the reference itself gives no protection.
std::set<std::string>& claimedPartialFiles() {
    static std::set<std::string> paths;
    return paths;
}

}  // namespace

// With pieces of 100, 200 and 50 bytes and a length of 300, the first two are copied, 300 is
// returned and the third stays. A first piece larger than `length` gives 0, because pieces are not
// split.
int64_t DownloadProgress::transferDataToBuffer(void* buffer, int64_t length) {
    std::lock_guard<std::mutex> guard(lock);
    int64_t copied = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (!pieces.empty() && copied + static_cast<int64_t>(pieces.front().size()) <= length) {
        const std::vector<unsigned char>& piece = pieces.front();
        if (!piece.empty()) std::memcpy(out + copied, piece.data(), piece.size());
        copied += static_cast<int64_t>(piece.size());
        pieces.pop_front();
    }
    bytesReceived -= copied;
    return copied;
}

// The later initialisers read `_task`, not the parameter, which has been moved from by then. This
// depends on `_task` being declared first in the class.
DownloadTransfer::DownloadTransfer(std::shared_ptr<const DownloadTask> task, std::string filePath,
                                   const DownloaderHints& hints)
    : _task(std::move(task)),
      _url(_task->sourceUrl),
      _filePath(std::move(filePath)),
      _isFileTask(!_task->targetPath.empty()),
      _timeoutSeconds(hints.timeoutInSeconds > 0 ? static_cast<long>(hints.timeoutInSeconds)
                                                 : kDefaultTimeoutSeconds) {
    if (_isFileTask && !_filePath.empty()) {
        if (hints.tempFileNameSuffix.empty()) {
            // No name to continue from: a name of our own beside the target,
            // made when the body begins and removed if the task fails.
            _partialIsPrivate = true;
        } else {
            _partialPath = _filePath + hints.tempFileNameSuffix;
        }
    }
}

// The handle must have left its multi handle by now. It is cleaned up before the header list is
// freed, because libcurl keeps only a pointer to that list.
DownloadTransfer::~DownloadTransfer() {
    closeFile();
    if (_partialIsPrivate && !_partialPath.empty()) ::unlink(_partialPath.c_str());
    if (_handle != nullptr) curl_easy_cleanup(_handle);
    curl_slist_free_all(_requestHeaders);
    // The claim goes last: releasing it before the file is closed would let another transfer open
    // the same path while buffered bytes may still be written.
    if (_partialClaimed) {
        std::lock_guard<std::mutex> guard(claimsLock());
        claimedPartialFiles().erase(_claimedPath);
    }
}

bool DownloadTransfer::claimPartialFile() {
    // Data tasks and private partial files have no path at this point and need no claim; mkstemp
    // later picks a name nobody else has.
    if (_partialClaimed || _partialPath.empty()) return true;
    std::lock_guard<std::mutex> guard(claimsLock());
    if (!claimedPartialFiles().insert(_partialPath).second) return false;
    // Kept as a copy because finishFile clears `_partialPath` after the rename, while the
    // destructor still has to erase this entry.
    _claimedPath = _partialPath;
    _partialClaimed = true;
    return true;
}

// Call it after claimPartialFile has returned true: the file size read below becomes the resume
// offset, and another writer would make it stale.
CURL* DownloadTransfer::start(DownloadOutcome* failure) {
    if (_isFileTask && _filePath.empty()) {
        *failure = {DownloadTask::ERROR_FILE_OPERATION,
                    0,
                    StringUtils::format("Downloader: no file path in %s", _task->targetPath.c_str()),
                    {}};
        return nullptr;
    }
    _handle = curl_easy_init();
    if (_handle == nullptr) {
        *failure = {
            DownloadTask::ERROR_PLATFORM, CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT), {}};
        return nullptr;
    }
    curl_easy_setopt(_handle, CURLOPT_URL, _url.c_str());
    // libcurl now holds raw pointers to this object and to its error buffer, so the object must
    // stay at its address for as long as the handle is in use.
    curl_easy_setopt(_handle, CURLOPT_PRIVATE, this);
    curl_easy_setopt(_handle, CURLOPT_ERRORBUFFER, _errorText);
    curl_easy_setopt(_handle, CURLOPT_WRITEFUNCTION, &DownloadTransfer::onBody);
    curl_easy_setopt(_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(_handle, CURLOPT_HEADERFUNCTION, &DownloadTransfer::onHeader);
    curl_easy_setopt(_handle, CURLOPT_HEADERDATA, this);
    applyWebTransferLimits(_handle, _timeoutSeconds);
    if (!_isFileTask) {
        // Refuses a declared length above the bound before any byte arrives.
        curl_easy_setopt(_handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDataBytes));
    } else if (!_partialIsPrivate) {
        struct stat info;
        // An empty file has nothing to continue, and a directory or device cannot be continued; in
        // these cases the request simply asks for the whole file.
        if (::stat(_partialPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            ::access(_partialPath.c_str(), R_OK | W_OK) == 0) {
            askToContinue(static_cast<int64_t>(info.st_size));
        }
    }
    return _handle;
}

void DownloadTransfer::askToContinue(int64_t offset) {
    // Returning early leaves `_resumeOffset` at 0, so no range is sent and openPartialFile later
    // truncates the old bytes.
    _validator = DownloadValidator::readFile(DownloadValidator::pathFor(_partialPath));
    if (_validator.empty()) {
        // Nothing tells whether the server's file is still the one these
        // bytes came from.
        log("Downloader: the partial file %s has no validator; %s starts from the beginning",
            printableName(_partialPath).c_str(), printableName(_url).c_str());
        return;
    }
    _resumeOffset = offset;
    // A partial file of 1000 bytes gives "1000-", everything from byte 1000 on, since offsets
    // count from 0. libcurl copies this string, so a local is enough.
    const std::string range = std::to_string(_resumeOffset) + "-";
    curl_easy_setopt(_handle, CURLOPT_RANGE, range.c_str());
    // "If-Range" makes the server send the range only if the validator still matches, and
    // otherwise the whole file with status 200.
    _requestHeaders = curl_slist_append(nullptr, ("If-Range: " + _validator.value).c_str());
    curl_easy_setopt(_handle, CURLOPT_HTTPHEADER, _requestHeaders);
}

// A callback that throws ends the transfer (0 bytes taken), which fails
// with the cause.
size_t DownloadTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<DownloadTransfer*>(self);
    return callbackCaught(
        size_t{0},
        [transfer, data, size, count] {
            InjectedFailure::at("Downloader.receive");
            return transfer->receive(data, size * count);
        },
        [transfer](const char* cause) { transfer->failThrown(cause); });
}

size_t DownloadTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<DownloadTransfer*>(self);
    return callbackCaught(
        size_t{0}, [transfer, data, size, count] { return transfer->receiveHeaderLine(data, size * count); },
        [transfer](const char* cause) { transfer->failThrown(cause); });
}

size_t DownloadTransfer::receiveHeaderLine(const char* data, size_t length) {
    _headers.addLine(data, length);
    // The count runs on across redirects and interim replies, so a chain of small replies is
    // bounded too.
    if (_headers.bytesSeen() > kMaxHeaderBytes) {
        fail(DownloadTask::ERROR_PLATFORM, CURLE_RECV_ERROR,
             StringUtils::format("Downloader: the reply headers of %s exceed %zu bytes", _url.c_str(),
                                 kMaxHeaderBytes));
        return 0;
    }
    return length;
}

size_t DownloadTransfer::receive(const char* data, size_t length) {
    // Waiting for the first body block means the headers of the final reply are in. If beginBody
    // refuses, `_failed` or `_httpFailed` is set, so finish does not try to complete the file.
    if (!_bodyStarted) {
        if (!beginBody()) return 0;
        _bodyStarted = true;
    }
    if (_isFileTask) {
        if (length > 0 && std::fwrite(data, 1, length, _file) != length) {
            failFile("write");
            return 0;
        }
    } else {
        std::lock_guard<std::mutex> guard(_progress->lock);
        // CURLOPT_MAXFILESIZE_LARGE can refuse only a length known in advance; this check also
        // stops a body that declares none. It comes before the block is stored, so memory stays
        // within the bound.
        if (_progress->totalBytesReceived + static_cast<int64_t>(length) > kMaxDataBytes) {
            fail(DownloadTask::ERROR_PLATFORM, CURLE_FILESIZE_EXCEEDED,
                 StringUtils::format("Downloader: the data of %s exceed %lld bytes", _url.c_str(),
                                     static_cast<long long>(kMaxDataBytes)));
            return 0;
        }
        _progress->pieces.emplace_back(data, data + length);
    }
    // The guard above has gone out of scope here, as it must: noteProgress takes the same
    // non-recursive lock.
    noteProgress(length);
    return length;
}

// Runs once per transfer, from the first body block or, for an empty body, from finishFile. A
// false return leaves no file open and the reason recorded.
bool DownloadTransfer::beginBody() {
    curl_off_t declared = -1;
    curl_easy_getinfo(_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    int64_t offset = 0;
    if (_isFileTask) {
        const long status = responseCode();
        if (status >= 400) {
            // Reported at the end with the status; the error page is no
            // part of the file.
            _httpFailed = true;
            return false;
        }
        if (status == 206) {
            // Catches a 206 nobody asked for (`_resumeOffset` is 0), one without a readable range
            // (rangeStart is -1) and one starting at another byte.
            if (_resumeOffset <= 0 || _headers.rangeStart() != _resumeOffset) {
                // Bytes from elsewhere in the file would corrupt it: start
                // the next attempt from nothing.
                dropPartialFile();
                fail(DownloadTask::ERROR_PLATFORM, CURLE_RANGE_ERROR,
                     StringUtils::format("Downloader: unexpected byte range in the reply for %s",
                                         _url.c_str()));
                return false;
            }
            if (_validator.contradictedBy(_headers)) {
                // A server that sends the rest of another version (it
                // ignored "If-Range") would splice two files into one.
                dropPartialFile();
                fail(DownloadTask::ERROR_PLATFORM, CURLE_RANGE_ERROR,
                     StringUtils::format("Downloader: %s changed since its partial file was written (%s)",
                                         _url.c_str(), _validator.field.c_str()));
                return false;
            }
            offset = _resumeOffset;
            log("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
                printableName(_url).c_str(), static_cast<long long>(offset));
        }
        // Any other reply is the whole file, whatever we asked for.
        if (!openPartialFile(offset > 0)) return false;
    }
    std::lock_guard<std::mutex> guard(_progress->lock);
    _progress->totalBytesReceived = offset;
    // The declared length covers only this reply: continuing at 1000 with 500 bytes declared
    // starts the count at 1000 and expects 1500. Without a declared length the total stays -1.
    _progress->totalBytesExpected = declared >= 0 ? offset + static_cast<int64_t>(declared) : -1;
    return true;
}

bool DownloadTransfer::openPartialFile(bool append) {
    if (_partialIsPrivate) {
        // mkstemp replaces the X's in place. A name beside the target keeps both in one directory,
        // so the final rename does not have to cross file systems.
        std::string pattern = _filePath + ".XXXXXX";
        const int descriptor = ::mkstemp(&pattern[0]);
        if (descriptor < 0) {
            failFile("create a file beside");
            return false;
        }
        _partialPath = pattern;
        _file = ::fdopen(descriptor, "wb");
        // fdopen takes over the descriptor only when it succeeds; otherwise it must be closed here
        // or it would leak.
        if (_file == nullptr) ::close(descriptor);
    } else if (append) {
        _file = std::fopen(_partialPath.c_str(), "ab");
    } else {
        // A new start: the old validator goes before the old bytes do, and
        // this reply's is kept once the file holds nothing else, so no
        // crash leaves bytes beside another version's validator.
        const std::string validatorPath = DownloadValidator::pathFor(_partialPath);
        // A missing validator is the normal case for a first download. Any other error stops
        // before the old bytes are touched.
        if (std::remove(validatorPath.c_str()) != 0 && errno != ENOENT) {
            failFile("remove the validator of");
            return false;
        }
        _file = std::fopen(_partialPath.c_str(), "wb");
        const DownloadValidator validator = DownloadValidator::ofReply(_headers);
        if (_file != nullptr && !validator.empty()) validator.writeFile(validatorPath);
    }
    if (_file == nullptr) {
        failFile("open");
        return false;
    }
    return true;
}

void DownloadTransfer::dropPartialFile() {
    // A private file was never meant to be continued; the destructor removes it.
    if (_partialIsPrivate) return;
    ::unlink(_partialPath.c_str());
    ::unlink(DownloadValidator::pathFor(_partialPath).c_str());
}

void DownloadTransfer::noteProgress(size_t length) {
    bool due = false;
    {
        std::lock_guard<std::mutex> guard(_progress->lock);
        _progress->bytesReceived += static_cast<int64_t>(length);
        _progress->totalBytesReceived += static_cast<int64_t>(length);
        // While a report is pending the counters still grow, and that report will read them, so
        // nothing is lost by not asking again.
        if (!_progress->reportPending) {
            _progress->reportPending = true;
            due = true;
        }
    }
    // Called after the lock is released, so the callback may itself take the progress lock without
    // deadlock.
    if (due && onReportDue) onReportDue();
}

void DownloadTransfer::fail(int code, int internalCode, std::string text) {
    // The first reason wins; later failures are usually consequences of it.
    if (_failed) return;
    _failed = true;
    _failure = {code, internalCode, std::move(text), {}};
}

void DownloadTransfer::failThrown(const char* cause) {
    fail(DownloadTask::ERROR_PLATFORM, CURLE_WRITE_ERROR,
         StringUtils::format("Downloader: receiving %s failed: %s", printableName(_url).c_str(), cause));
}

void DownloadTransfer::failFile(const char* what) {
    // Read before anything else, because formatting the text may itself change errno.
    const int error = errno;
    fail(DownloadTask::ERROR_FILE_OPERATION, error,
         StringUtils::format("Downloader: cannot %s %s: %s", what,
                             _partialPath.empty() ? _filePath.c_str() : _partialPath.c_str(),
                             std::strerror(error)));
}

long DownloadTransfer::responseCode() const {
    long status = 0;
    curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// The order of the cases matters. When a callback returned 0, libcurl reports only a general write
// error, so our own reason and then the HTTP status are looked at before `result`.
DownloadOutcome DownloadTransfer::finish(CURLcode result) {
    DownloadOutcome outcome;
    const long status = responseCode();
    if (_failed) {
        outcome = std::move(_failure);
    } else if (_isFileTask && (_httpFailed || status >= 400)) {
        // A partial file the server cannot continue is of no further use.
        if (status == 416) dropPartialFile();
        outcome.code = DownloadTask::ERROR_PLATFORM;
        outcome.text = StringUtils::format("Downloader: Failed to download %s with status code (%d)",
                                           _url.c_str(), static_cast<int>(status));
    } else if (result != CURLE_OK) {
        outcome.code = DownloadTask::ERROR_PLATFORM;
        outcome.internalCode = static_cast<int>(result);
        // libcurl fills the buffer only for some errors; the fixed text for the code stands in
        // when it is empty.
        outcome.text = _errorText[0] != '\0' ? _errorText : curl_easy_strerror(result);
    } else if (_isFileTask) {
        finishFile(&outcome);
    } else {
        // Only pieces still held are joined: those already taken through transferDataToBuffer are
        // not delivered a second time. Summing the sizes first allows a single allocation.
        std::lock_guard<std::mutex> guard(_progress->lock);
        size_t total = 0;
        for (const auto& piece : _progress->pieces) total += piece.size();
        outcome.data.reserve(total);
        for (const auto& piece : _progress->pieces)
            outcome.data.insert(outcome.data.end(), piece.begin(), piece.end());
        // A report still on its way reads the counts, not the pieces.
        _progress->pieces.clear();
    }
    closeFile();
    return outcome;
}

void DownloadTransfer::finishFile(DownloadOutcome* outcome) {
    // An empty body writes an empty file.
    if (!_bodyStarted && !beginBody()) {
        *outcome = std::move(_failure);
        return;
    }
    // Buffered bytes may fail to reach the disk only now, so both results count before the rename.
    // Each errno is saved at once, since the next call can overwrite it.
    const bool flushed = std::fflush(_file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(_file) == 0;
    const int closeError = errno;
    // fclose ends the stream even when it fails, so the pointer is dropped in either case;
    // closeFile would otherwise close it twice.
    _file = nullptr;
    if (!flushed || !closed) {
        errno = !flushed ? flushError : closeError;
        failFile("write");
        *outcome = std::move(_failure);
        return;
    }
    // One step: the target is either the old file or the whole new one.
    if (std::rename(_partialPath.c_str(), _filePath.c_str()) != 0) {
        // The partial file and its validator stay in place after a failed move, unless the name
        // was private, in which case the destructor deletes the file.
        const int error = errno;
        outcome->code = DownloadTask::ERROR_FILE_OPERATION;
        outcome->internalCode = error;
        outcome->text = StringUtils::format("Downloader: cannot move %s to %s: %s", _partialPath.c_str(),
                                            _filePath.c_str(), std::strerror(error));
        return;
    }
    if (!_partialIsPrivate) ::unlink(DownloadValidator::pathFor(_partialPath).c_str());
    // The bytes now live under the target's name; an empty path tells the destructor that there is
    // no private file left to delete.
    _partialPath.clear();
}

// Does nothing when no file is open, so finish and the destructor can both call it.
void DownloadTransfer::closeFile() {
    if (_file != nullptr) {
        std::fclose(_file);
        _file = nullptr;
    }
}

}  // namespace network
}  // namespace lark
