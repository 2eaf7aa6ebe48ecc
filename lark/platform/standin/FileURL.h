// File URLs as the platform makes and reads them: "file://" and the path
// with what a URL cannot hold percent-encoded.
#pragma once

#include <string>

namespace lark {
namespace standin {

std::string fileURLOfPath(const std::string& path);
// The path of "file:///path" or "file://localhost/path" (query and fragment
// dropped, escapes decoded); false for anything else or a path with NUL.
bool filePathOfURL(const std::string& url, std::string& path);

}  // namespace standin
}  // namespace lark
