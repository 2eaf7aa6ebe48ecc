/*
 * Builds a whole upload body in memory. A boundary is settled first by testing candidates against
 * the raw fields, then text parts and file parts are appended in that order, their names escaped
 * on the way into the headers. The body and its boundary are returned together, because the
 * content type has to announce the same boundary.
 */
#include "app/ios/voice/MultipartForm.h"

namespace pelu {

namespace {

bool formHolds(const std::map<std::string, std::string>& params, const std::vector<MultipartFile>& files,
               const std::string& boundary) {
    for (const auto& param : params) {
        if (param.first.find(boundary) != std::string::npos ||
            param.second.find(boundary) != std::string::npos) {
            return true;
        }
    }
    for (const MultipartFile& file : files) {
        if (file.bytes.find(boundary) != std::string::npos ||
            file.field.find(boundary) != std::string::npos ||
            file.fileName.find(boundary) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string MultipartForm::escapeHeaderValue(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
                escaped += "%22";
                break;
            case '\r':
                escaped += "%0D";
                break;
            case '\n':
                escaped += "%0A";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string MultipartForm::lastComponent(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    // "a/b.amr" gives "b.amr", and a path ending in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

MultipartForm MultipartForm::build(const std::map<std::string, std::string>& params,
                                   const std::vector<MultipartFile>& files) {
    MultipartForm form;
    form.boundary = kBoundary;
    // Each attempt tries a different text, AaB03x-1-AaB03x and then AaB03x-2-AaB03x, so the loop
    // ends at the first one the input does not contain.
    for (int attempt = 1; formHolds(params, files, form.boundary); ++attempt) {
        form.boundary = std::string(kBoundary) + "-" + std::to_string(attempt) + "-" + kBoundary;
    }
    const std::string delimiterLine = "--" + form.boundary + "\r\n";
    std::string& body = form.body;
    for (const auto& param : params) {
        body += delimiterLine;
        body += "Content-Disposition: form-data; name=\"" + escapeHeaderValue(param.first) + "\"\r\n";
        body += "Content-Type: text/plain; charset=utf-8\r\n";
        body += "Content-Transfer-Encoding: 8bit\r\n";
        body += "\r\n" + param.second + "\r\n";
    }
    // A text part ends with its own line break but a file's bytes end bare, so the break is owed
    // before the next file's delimiter. The closing delimiter brings its own.
    bool afterFile = false;
    for (const MultipartFile& file : files) {
        if (afterFile) {
            body += "\r\n";
        }
        body += delimiterLine;
        body += "Content-Disposition: form-data; name=\"" + escapeHeaderValue(file.field) +
                "\"; filename=\"" + escapeHeaderValue(file.fileName) + "\"\r\n";
        body += "Content-Type: application/octet-stream; charset=utf-8\r\n\r\n";
        body += file.bytes;
        afterFile = true;
    }
    body += "\r\n--" + form.boundary + "--";
    return form;
}

}  // namespace pelu
