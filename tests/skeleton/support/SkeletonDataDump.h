// Every field of a skeleton data as text, floats exact (hexadecimal), so
// that two readers' results compare byte for byte: bones, slots,
// constraints, skins with every attachment, events, and animations with
// every timeline's frames, curves and per-frame data.
#pragma once

#include <string>

namespace skel {
struct skSkeletonData;
}

namespace lark {
namespace test {

// Without the editor's nonessential fields (mesh edges and sizes) when
// nonessential is false: a binary file may leave them out.
std::string dumpSkeletonData(const skel::skSkeletonData* data, bool nonessential = true);

}  // namespace test
}  // namespace lark
