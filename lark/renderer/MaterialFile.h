// The contents of a material namespace, read from a property tree into
// plain records before any GL object is made.
//
// Layout: a material namespace holds "technique" and "renderState"
// namespaces; a technique holds "pass" and "renderState"; a pass holds
// "shader" and "renderState"; a shader holds the program's file names, its
// "defines", uniform values and "sampler" namespaces. A technique's render
// state belongs to the material. Inside a pass an unrecognised namespace
// ends that pass's reading; elsewhere unrecognised namespaces are skipped.
//
// Faults are kept local: a pass with an unknown render-state key or a
// uniform whose value is a malformed number is left out with a log line; a
// sampler without a path is left out; an unknown wrap or filter word takes
// the key's default. A file that asks for more techniques, passes,
// shaders, uniforms, samplers or render states than the limits below is refused as a whole (null),
// so hostile counts never reach GL. Main thread or any thread: nothing
// here touches GL or shared state.
#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Properties.h"

namespace lark {
namespace materialFile {

constexpr size_t kMaxTechniques = 64;
constexpr size_t kMaxPassesPerTechnique = 64;
constexpr size_t kMaxShadersPerPass = 16;
constexpr size_t kMaxUniformsPerShader = 256;
// Sampler units run from 4 to 15.
constexpr size_t kMaxSamplersPerShader = 12;
// Render-state keys of a material (with its techniques') or of a pass.
constexpr size_t kMaxStateEntries = 256;

using StateEntries = std::vector<std::pair<std::string, std::string>>;

struct UniformSpec {
    std::string name;
    // NUMBER, VEC2, VEC3, VEC4 or MAT4 (values) or TEXT (auto-binding).
    Properties::ValueKind kind = Properties::ValueKind::TEXT;
    // The first 1, 2, 3, 4 or 16 are used; a matrix column by column.
    std::array<float, 16> values{};
    std::string autoBinding;
};

struct SamplerSpec {
    std::string uniformName;
    std::string path;
    bool mipmap = false;
    GLenum wrapS = GL_CLAMP_TO_EDGE;
    GLenum wrapT = GL_CLAMP_TO_EDGE;
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
};

struct ShaderSpec {
    // Both empty when the namespace lacks either file name.
    std::string vertexShader;
    std::string fragmentShader;
    std::string defines;
    std::vector<UniformSpec> uniforms;
    std::vector<SamplerSpec> samplers;

    bool hasProgram() const { return !vertexShader.empty() && !fragmentShader.empty(); }
};

struct PassSpec {
    StateEntries renderState;
    // In file order; each replaces the pass's program.
    std::vector<ShaderSpec> shaders;
};

struct TechniqueSpec {
    std::string name;
    std::vector<PassSpec> passes;
};

struct MaterialSpec {
    std::string name;
    // The material's own and its techniques' render states, in file order.
    StateEntries renderState;
    std::vector<TechniqueSpec> techniques;
};

// The material namespace's contents; null (with a log line) when a limit
// is exceeded. `source` names the file in log lines.
std::unique_ptr<MaterialSpec> readMaterial(Properties* materialSpace, const std::string& source);

// The material namespace of a file's tree: the root itself when it has a
// namespace name, else its first child; null when there is none.
Properties* findMaterialNamespace(Properties* root);

}  // namespace materialFile
}  // namespace lark
