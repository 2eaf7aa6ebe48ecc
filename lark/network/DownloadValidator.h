// What tells one version of a downloaded file from another: the strong
// entity tag of the reply that began a partial file, or else its
// modification date. A later task continues the partial file only with the
// validator kept beside it, and sends it as "If-Range": a server whose file
// has changed since then sends the whole new file instead of the rest, so
// two versions are never spliced into one.
//
// Kept in a small file beside the partial file, one line:
// "<field>: <value>\n" with the field "ETag" or "Last-Modified".
#pragma once

#include <string>

#include "lark/network/DownloadReplyHeaders.h"

namespace lark {
namespace network {

struct DownloadValidator {
    // "ETag" or "Last-Modified"; empty when there is no validator.
    std::string field;
    std::string value;

    bool empty() const { return field.empty(); }

    // The reply's strong entity tag, else its date when it has no entity tag
    // at all (a weak tag must not be sent in "If-Range", and a date may not
    // stand in for a tag); none otherwise.
    static DownloadValidator ofReply(const DownloadReplyHeaders& headers);
    // True when a reply continuing the partial file says it comes from
    // another version: it carries this validator's field with another value.
    bool contradictedBy(const DownloadReplyHeaders& headers) const;

    // The validator's line, and the validator a line holds (none when the
    // line is not one this writes).
    std::string toLine() const;
    static DownloadValidator fromLine(const std::string& line);

    // The file beside a partial file; reading a missing or unreadable file
    // gives none.
    static std::string pathFor(const std::string& partialPath);
    static DownloadValidator readFile(const std::string& path);
    bool writeFile(const std::string& path) const;
};

}  // namespace network
}  // namespace lark
