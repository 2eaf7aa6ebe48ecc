// The multipart form of a voice upload: text fields, then file fields,
// each part opened by a delimiter line, the whole closed by
// "\r\n--<boundary>--". The boundary is "AaB03x" unless some field's bytes
// hold it, in which case a longer one that none holds is chosen. A line
// break precedes every delimiter after a file's bytes, so one file's bytes
// arrive unchanged and a second file's delimiter is still found. File
// names are the last path component with '"', CR and LF percent-encoded
// (likewise field names), so no name can end its header early.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pelu {

struct MultipartFile {
    std::string field;
    std::string fileName;
    std::string bytes;
};

struct MultipartForm {
    std::string boundary;
    std::string body;

    std::string contentType() const { return "multipart/form-data; boundary=" + boundary; }

    static constexpr const char* kBoundary = "AaB03x";
    static MultipartForm build(const std::map<std::string, std::string>& params,
                               const std::vector<MultipartFile>& files);
    // `"`, CR and LF as %22, %0D and %0A.
    static std::string escapeHeaderValue(const std::string& text);
    // The last component of a path.
    static std::string lastComponent(const std::string& path);
};

}  // namespace pelu
