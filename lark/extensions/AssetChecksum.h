// The MD5 checksums of downloaded assets. A manifest's md5 field is an
// opaque text; only when it reads as an MD5 sum (32 hexadecimal digits) is
// the downloaded file held against it.
#pragma once

#include <string>

namespace lark {
namespace extension {

// 32 hexadecimal digits, either case.
bool isMd5Text(const std::string& text);

// The file's MD5 as 32 lower-case hexadecimal digits; "" when it cannot be
// read.
std::string md5OfFile(const std::string& path);

// Whether a digest md5OfFile gave matches the text: true when the text is
// no MD5 sum.
bool digestMatchesMd5(const std::string& digest, const std::string& md5Text);

// Whether the file matches the text: true when the text is no MD5 sum.
bool fileMatchesMd5(const std::string& path, const std::string& md5Text);

// Whether a file name (or path) is a compiled script's, ".jsc" in any case:
// code the engine runs as its own, which an updater places only when an
// MD5 sum of its manifest covers it.
bool isCompiledScriptName(const std::string& name);

}  // namespace extension
}  // namespace lark
