// Zip packages for the unpacking tests: written by Python's zipfile (the
// independent writer), extracted by it as the reference tree, patched in
// place for the hostile cases zipfile will not write, and trees read back
// for byte-for-byte comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/FileHelpers.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

struct ZipItem {
    std::string name;
    std::string bytes;
    bool stored = false;  // else deflated
    // A link entry of a Unix host whose target is the bytes.
    bool link = false;
    // When not 0, the entry holds this many zero bytes instead (made by
    // Python, never held by the test).
    size_t zeroBytes = 0;
};

inline std::string hexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Writes the archive with zipfile: one entry per item, in order (a name
// ending in "/" is a folder entry). True when Python succeeded.
inline bool writeZipWithPython(const TempDir& scratch, const std::string& archive,
                               const std::vector<ZipItem>& items) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string data = scratch / ("item-" + std::to_string(i));
        writeFile(data, items[i].bytes);
        list += hexOf(items[i].name) + " " + data + " " + (items[i].stored ? "s" : "d") +
                (items[i].link ? "l" : "") + " " + std::to_string(items[i].zeroBytes) + "\n";
    }
    const std::string listPath = scratch / "items.txt";
    writeFile(listPath, list);
    return runPython(scratch, R"PY(
import sys, zipfile
archive, listing = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive, "w") as z:
    for line in open(listing):
        name_hex, data_path, how, zeros = line.split()
        info = zipfile.ZipInfo(bytes.fromhex(name_hex).decode("utf-8"), date_time=(2021, 5, 1, 12, 0, 0))
        info.compress_type = zipfile.ZIP_STORED if "s" in how else zipfile.ZIP_DEFLATED
        info.create_system = 3
        if "l" in how:
            info.external_attr = 0o120777 << 16
        elif info.filename.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
        else:
            info.external_attr = 0o100644 << 16
        z.writestr(info, bytes(int(zeros)) if int(zeros) else open(data_path, "rb").read())
)PY",
                     {archive, listPath});
}

// The decompression bomb of the refusal tests: a small file first, then
// one entry of 200 MiB of zeros, the whole package about 204 KB.
inline bool writeZeroBomb(const TempDir& scratch, const std::string& archive) {
    ZipItem zeros{"zeros.bin", ""};
    zeros.zeroBytes = size_t(200) << 20;
    return writeZipWithPython(scratch, archive, {{"first.txt", "written before the bomb"}, zeros});
}

// Extracts the whole archive with zipfile into the folder.
inline bool extractWithPython(const TempDir& scratch, const std::string& archive, const std::string& folder) {
    return runPython(scratch, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n",
                     {archive, folder});
}

// Every entry below the root, by relative path: a file's bytes, "<folder>"
// for a folder and "<link:target>" for a link (never followed).
inline std::map<std::string, std::string> readTree(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            tree[relative] = "<link:" + std::filesystem::read_symlink(it->path()).string() + ">";
        } else if (it->is_directory()) {
            tree[relative] = "<folder>";
        } else {
            tree[relative] = readText(it->path().string());
        }
    }
    return tree;
}

// Patches the headers of an archive in place: each entry's local header
// and central directory record, found through the end record.
class ZipPatcher {
public:
    explicit ZipPatcher(const std::string& path) : _path(path), _bytes(readText(path)) {
        const size_t end = _bytes.rfind(std::string("PK\x05\x06", 4));
        if (end == std::string::npos) return;
        const uint16_t count = u16(end + 10);
        size_t at = u32(end + 16);
        for (uint16_t i = 0; i < count && at + 46 <= _bytes.size(); ++i) {
            _central.push_back(at);
            at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
        }
    }

    size_t entries() const { return _central.size(); }
    void setFlag(size_t entry, uint16_t flag) {
        put16(_central[entry] + 8, flag);
        put16(local(entry) + 6, flag);
    }
    void setCrc(size_t entry, uint32_t crc) {
        put32(_central[entry] + 16, crc);
        put32(local(entry) + 14, crc);
    }
    uint32_t crc(size_t entry) const { return u32(_central[entry] + 16); }
    uint32_t compressedSize(size_t entry) const { return u32(_central[entry] + 20); }
    void setUncompressedSize(size_t entry, uint32_t size) {
        put32(_central[entry] + 24, size);
        put32(local(entry) + 22, size);
    }
    // Replaces one byte of the entry's name (local and central copies).
    void setNameByte(size_t entry, size_t index, char byte) {
        _bytes[_central[entry] + 46 + index] = byte;
        _bytes[local(entry) + 30 + index] = byte;
    }
    void save() const { writeFile(_path, _bytes); }

private:
    size_t local(size_t entry) const { return u32(_central[entry] + 42); }
    uint16_t u16(size_t at) const { return uint16_t(uint8_t(_bytes[at]) | uint8_t(_bytes[at + 1]) << 8); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
    void put16(size_t at, uint16_t value) {
        _bytes[at] = char(value & 0xFF);
        _bytes[at + 1] = char(value >> 8);
    }
    void put32(size_t at, uint32_t value) {
        put16(at, uint16_t(value & 0xFFFF));
        put16(at + 2, uint16_t(value >> 16));
    }

    std::string _path;
    std::string _bytes;
    std::vector<size_t> _central;
};

// A package within what its bytes can hold that declares more than the
// updaters' cap: one stored entry of 3 MiB patched to declare 520 MiB (173
// times its data). Refused for its declared size before a byte is
// inflated; an honest package that large would take minutes to make.
inline bool writeOverCapPackage(const TempDir& scratch, const std::string& archive) {
    std::string data(size_t(3) << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u) >> 13);
    if (!writeZipWithPython(scratch, archive, {{"big.bin", data, true}})) return false;
    ZipPatcher patcher(archive);
    patcher.setUncompressedSize(0, uint32_t(520) << 20);
    patcher.save();
    return true;
}

}  // namespace test
}  // namespace lark
