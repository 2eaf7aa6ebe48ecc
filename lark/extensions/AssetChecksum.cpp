/*
 * Checks files against expected MD5 texts and recognises compiled script names by their extension.
 * A file is hashed in chunks into lower-case hex, and the expected text is lowered before the two
 * are compared. An expected text that is not 32 hex digits counts as no expectation, and the check
 * then succeeds without reading the file.
 */
#include "lark/extensions/AssetChecksum.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace lark {
namespace extension {

bool isMd5Text(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string md5OfFile(const std::string& path) {
    // unique_ptr skips its deleter for a null pointer, so fclose is not called when the open
    // fails.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::string();
    std::vector<unsigned char> buffer(size_t(64) << 10);
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), got) != 1) return std::string();
        // A short read means end of file or an error; ferror below tells which, so a partly read
        // file yields no digest.
        if (got < buffer.size()) break;
    }
    if (std::ferror(file.get())) return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

bool digestMatchesMd5(const std::string& digest, const std::string& md5Text) {
    if (!isMd5Text(md5Text)) return true;
    std::string expected = md5Text;
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digest == expected;
}

bool fileMatchesMd5(const std::string& path, const std::string& md5Text) {
    // A file that cannot be read gives an empty digest, which never equals a 32-digit text, so the
    // answer is false.
    return !isMd5Text(md5Text) || digestMatchesMd5(md5OfFile(path), md5Text);
}

// Compares the last four characters without regard to case, so "main.JSC" matches, as does a bare
// ".jsc".
bool isCompiledScriptName(const std::string& name) {
    static const char kExtension[] = ".jsc";
    const std::size_t length = sizeof kExtension - 1;
    if (name.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c =
            static_cast<char>(std::tolower(static_cast<unsigned char>(name[name.size() - length + i])));
        if (c != kExtension[i]) return false;
    }
    return true;
}

}  // namespace extension
}  // namespace lark
