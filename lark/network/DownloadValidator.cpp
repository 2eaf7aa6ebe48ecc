/*
 * Chooses the header value that identifies the version of a reply, stores it as one text line on
 * disk and compares it with later replies. Values come in from a reply through ofReply, or from
 * disk through readFile and fromLine, and both ways end in make, so a stored value passes the same
 * character check as a fresh one. An empty field is the sign of no validator, so a failed read
 * gives a default object and not an error.
 */
#include "lark/network/DownloadValidator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace network {

namespace {

constexpr const char* kETag = "ETag";
constexpr const char* kLastModified = "Last-Modified";

// A validator file is one short line; anything longer was not written here.
constexpr size_t kMaxValidatorFileBytes = 16 * 1024;

// What can go back to a server in a header line.
bool fitsAHeaderLine(const std::string& value) {
    if (value.empty()) return false;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A line feed inside the value would split the stored line and the header line. The cast
        // matters where char is signed: bytes from 0x80 up would compare as negative and be
        // refused.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
    }
    return true;
}

DownloadValidator make(const char* field, const std::string& value) {
    DownloadValidator validator;
    if (!fitsAHeaderLine(value)) return validator;
    validator.field = field;
    validator.value = value;
    return validator;
}

}  // namespace

DownloadValidator DownloadValidator::ofReply(const DownloadReplyHeaders& headers) {
    const std::string& etag = headers.etag();
    if (!etag.empty()) {
        // A tag such as W/"a1" yields no validator even when the reply also has a date.
        const bool weak = etag.size() >= 2 && (etag[0] == 'W' || etag[0] == 'w') && etag[1] == '/';
        return weak ? DownloadValidator() : make(kETag, etag);
    }
    return make(kLastModified, headers.lastModified());
}

bool DownloadValidator::contradictedBy(const DownloadReplyHeaders& headers) const {
    if (empty()) return false;
    // A reply without this field is no contradiction, because absence says nothing about the
    // version.
    const std::string& replied = field == kETag ? headers.etag() : headers.lastModified();
    return !replied.empty() && replied != value;
}

std::string DownloadValidator::toLine() const {
    return empty() ? std::string() : field + ": " + value + "\n";
}

DownloadValidator DownloadValidator::fromLine(const std::string& line) {
    // A line cut short lacks its newline, so a truncated value is not taken for a whole one.
    if (line.empty() || line.back() != '\n') return DownloadValidator();
    const std::string text = line.substr(0, line.size() - 1);
    for (const char* field : {kETag, kLastModified}) {
        const std::string prefix = std::string(field) + ": ";
        if (text.compare(0, prefix.size(), prefix) == 0) return make(field, text.substr(prefix.size()));
    }
    return DownloadValidator();
}

std::string DownloadValidator::pathFor(const std::string& partialPath) {
    return partialPath + ".validator";
}

DownloadValidator DownloadValidator::readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return DownloadValidator();
    // The extra byte tells a file of exactly the limit, which is accepted, from a longer one.
    std::string line(kMaxValidatorFileBytes + 1, '\0');
    line.resize(std::fread(&line[0], 1, line.size(), file));
    std::fclose(file);
    if (line.size() > kMaxValidatorFileBytes) return DownloadValidator();
    return fromLine(line);
}

bool DownloadValidator::writeFile(const std::string& path) const {
    // Without a validator the line is empty; the file then has zero bytes and reads back as none.
    const std::string line = toLine();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Closing flushes buffered bytes and can fail by itself, so it stands first in the condition
    // and runs even after a failed write.
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) {
        log("Downloader: cannot keep the validator in %s: %s; the next attempt starts from the beginning",
            printableName(path).c_str(), std::strerror(errno));
        std::remove(path.c_str());
    }
    return written;
}

}  // namespace network
}  // namespace lark
