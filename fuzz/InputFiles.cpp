/*
 * Cuts one input into a main piece and named files, then answers file lookups from memory. Path,
 * existence and content requests all go through find, so they agree on which names exist. Reads
 * are counted under the name without its root, so a bare name and its full path share one count.
 */
#include "fuzz/InputFiles.h"

#include <algorithm>
#include <cstring>

namespace lark {
namespace fuzz {
namespace {

bool endsWithAny(const std::string& name, std::initializer_list<const char*> endings) {
    for (const char* ending : endings) {
        const size_t length = std::strlen(ending);
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the ending.
        if (name.size() >= length && name.compare(name.size() - length, length, ending) == 0) {
            return true;
        }
    }
    return false;
}

bool namesPictureOrSound(const std::string& name) {
    return endsWithAny(
        name, {".png", ".jpg", ".jpeg", ".pvr", ".ccz", ".webp", ".tga", ".tif", ".pkm", ".dds", ".ktx",
               ".gz", ".wav", ".mp3", ".ogg", ".caf", ".aif", ".aiff", ".flac"});
}

}  // namespace

SplitInput splitInputFiles(const uint8_t* data, size_t size) {
    SplitInput out;
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const char* separator = kFileSeparator;
    const char* separatorEnd = separator + std::strlen(separator);
    const char* piece = begin;
    bool first = true;
    while (true) {
        const char* found = size == 0 ? end : std::search(piece, end, separator, separatorEnd);
        if (first) {
            out.main.assign(piece, found);
            first = false;
        } else {
            const char* newline = std::find(piece, found, '\n');
            // Without a newline the whole piece is the name and the file is empty; "a.json\n{}"
            // gives a.json with two bytes.
            const char* bytes = newline == found ? found : newline + 1;
            out.files[std::string(piece, newline)] = Bytes(bytes, found);
        }
        // Reached once no separator is left. An input ending in a separator still gets one more
        // round, which adds an empty file under an empty name.
        if (found == end) {
            return out;
        }
        piece = found + (separatorEnd - separator);
    }
}

std::string InputFiles::servedName(const std::string& filename) {
    const size_t rootLength = std::strlen(kRoot);
    // "/fuzz/a.json" becomes "a.json"; a name shorter than the root just compares unequal.
    return filename.compare(0, rootLength, kRoot) == 0 ? filename.substr(rootLength) : filename;
}

const Bytes* InputFiles::find(const std::string& filename) const {
    if (filename.empty() || namesPictureOrSound(filename)) {
        return nullptr;
    }
    // Must come before the map lookup, since _files is null when one file serves every name.
    if (_anyName != nullptr) {
        return _anyName;
    }
    const auto found = _files->find(servedName(filename));
    return found != _files->end() ? &found->second : nullptr;
}

int InputFiles::readsOf(const std::string& name) const {
    const auto found = _reads.find(name);
    return found != _reads.end() ? found->second : 0;
}

std::string InputFiles::fullPathForFilename(const std::string& filename) {
    if (find(filename) == nullptr) {
        return std::string();
    }
    // A path that already has the root is returned as it is, so resolving twice does not add it
    // twice.
    return filename.compare(0, std::strlen(kRoot), kRoot) == 0 ? filename : kRoot + filename;
}

FileUtils::Status InputFiles::getContents(const std::string& filename, ResizableBuffer* buffer) {
    const Bytes* file = find(filename);
    if (buffer == nullptr || file == nullptr) {
        return Status::NotExists;
    }
    // Counted before the copy, so reads of empty files and failed resizes count too.
    ++_reads[servedName(filename)];
    buffer->resize(file->size());
    // Tested before the null check, so an empty file succeeds even if the buffer has no block.
    if (file->empty()) {
        return Status::OK;
    }
    if (buffer->buffer() == nullptr) {
        return Status::ReadFailed;
    }
    std::copy(file->begin(), file->end(), static_cast<uint8_t*>(buffer->buffer()));
    return Status::OK;
}

}  // namespace fuzz
}  // namespace lark
