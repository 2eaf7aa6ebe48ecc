/*
 * Runs the JSON or the binary reader once over a copy of the input, at the scale asked for, and
 * returns what it made together with its error text. The reader lives only for the call; the data
 * outlives it, owned by the result.
 */
#include "tests/skeleton/support/SkeletonReading.h"

#include "lark/skeleton/SkeletonBinary.h"
#include "lark/skeleton/SkeletonJson.h"

namespace lark {
namespace test {

ReadResult readJsonSkeleton(skel::skAttachmentLoader* loader, const std::string& json, float scale) {
    skel::skSkeletonJson* reader = skel::skSkeletonJson_create(loader);
    reader->scale = scale;
    // An exact-size copy: a read past the document's end shows up.
    std::unique_ptr<char[]> bytes(new char[json.size()]);
    std::copy(json.begin(), json.end(), bytes.get());
    ReadResult result;
    result.data.reset(skel::skSkeletonJson_readSkeletonDataWithLength(reader, bytes.get(), json.size()));
    // Copied into the result before the reader, which holds the text, is disposed; null becomes an
    // empty string.
    result.error = reader->error != nullptr ? reader->error : "";
    skel::skSkeletonJson_dispose(reader);
    return result;
}

ReadResult readBinarySkeleton(skel::skAttachmentLoader* loader, const std::vector<unsigned char>& bytes,
                              float scale) {
    skel::skSkeletonBinary* reader = skel::skSkeletonBinary_create(loader);
    reader->scale = scale;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    ReadResult result;
    // The reader is given the size as an int, so the input's length must fit in one.
    result.data.reset(skel::skSkeletonBinary_readSkeletonData(reader, copy.get(), int(bytes.size())));
    result.error = reader->error != nullptr ? reader->error : "";
    skel::skSkeletonBinary_dispose(reader);
    return result;
}

}  // namespace test
}  // namespace lark
