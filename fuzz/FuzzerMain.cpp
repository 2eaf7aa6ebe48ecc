// The libFuzzer entry point of one target: the build compiles this file once
// per target with LARK_FUZZ_BODY naming the target's body.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"

#ifndef LARK_FUZZ_BODY
#error "LARK_FUZZ_BODY names the target's body (fuzz/CMakeLists.txt)"
#endif
#ifndef LARK_FUZZ_NAME
#error "LARK_FUZZ_NAME names the target (fuzz/CMakeLists.txt)"
#endif

namespace lark {
namespace fuzz {
void LARK_FUZZ_BODY(const uint8_t* data, size_t size);
}  // namespace fuzz
}  // namespace lark

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lark::fuzz::LARK_FUZZ_BODY(data, size);
    lark::fuzz::checkTextureMemory(LARK_FUZZ_NAME);
    return 0;
}
