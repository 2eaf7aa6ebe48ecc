// The fuzz targets: one body per file fuzz/<Name>Fuzzer.cpp, a function
// lark::fuzz::fuzz<Name>(data, size). The libFuzzer program of each target
// (FuzzerMain.cpp) and the regression replay test call the same body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lark {
namespace fuzz {

using TargetBody = void (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // <Name>, also the folder of its regressions
    TargetBody body;
};

// Every target, by name; made by the build from the fuzz/*Fuzzer.cpp files.
const std::vector<Target>& allTargets();

}  // namespace fuzz
}  // namespace lark
