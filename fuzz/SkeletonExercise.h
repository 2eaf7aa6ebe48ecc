// What the skeleton reader targets do with what a reader made of their
// input: read it through a recording loader (names "x" left out quietly,
// "y" refused with an error), check the read's promises, then pose every
// skin and animation and compute every shown attachment's world vertices.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace skel {
struct skAttachmentLoader;
struct skSkeletonData;
}  // namespace skel

namespace lark {
namespace fuzz {

// The scale a fuzzer input's first byte chooses.
float skeletonScale(unsigned char selector);

// read(loader, scale, &error) reads the document and gives the reader's
// error, if any: a null result must come with an error, a skeleton with
// none.
using SkeletonRead =
    std::function<skel::skSkeletonData*(skel::skAttachmentLoader*, float, std::optional<std::string>*)>;
void exerciseSkeletonRead(const char* target, float scale, const SkeletonRead& read);

}  // namespace fuzz
}  // namespace lark
