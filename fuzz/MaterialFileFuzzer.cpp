// Material files (materialFile::readMaterial over lark::Properties): the
// bytes are the file, served by a file loader of the target's own. The
// material namespace found in the tree is read into its records, which
// must keep within the limits: counts, known render-state keys, uniform
// values of their kind and finite, samplers with a path and GL words for
// their wraps and filters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/InputFileLoader.h"
#include "lark/base/Properties.h"
#include "lark/renderer/MaterialFile.h"
#include "lark/renderer/RenderStateBlock.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "MaterialFile";
// The loader is given this name and createNonRefCounted asks for the same one, which is how the
// tree comes to be read from the input's bytes. The two uses must stay equal.
constexpr const char* kFileName = "fuzz.material";

void touchText(const std::string& text) {
    touch(text.data(), text.size());
}

// Shared by the material's own block and each pass's block, so the entry limit holds for one block
// at a time, not for their sum. An empty block passes.
void checkStates(const materialFile::StateEntries& entries) {
    fuzzCheck(entries.size() <= materialFile::kMaxStateEntries, kTarget, "render states within the limit");
    for (const auto& entry : entries) {
        fuzzCheck(RenderState::StateBlock::isStateProperty(entry.first), kTarget,
                  "only known render-state keys");
        touchText(entry.second);
    }
}

// How many leading floats of UniformSpec::values a kind fills. 0 stands for a kind without
// numbers, which checkShader accepts only as a named auto-binding, so a new numeric kind needs a
// case here or its uniforms fail that check.
size_t valueCount(Properties::ValueKind kind) {
    switch (kind) {
        case Properties::ValueKind::NUMBER:
            return 1;
        case Properties::ValueKind::VEC2:
            return 2;
        case Properties::ValueKind::VEC3:
            return 3;
        case Properties::ValueKind::VEC4:
            return 4;
        case Properties::ValueKind::MAT4:
            return 16;
        default:
            return 0;
    }
}

bool isOneOf(GLenum value, std::initializer_list<GLenum> allowed) {
    for (GLenum candidate : allowed) {
        if (value == candidate) return true;
    }
    return false;
}

// Runs once per shader of each pass. The list sizes are checked before the entries are walked, and
// empty lists pass.
void checkShader(const materialFile::ShaderSpec& shader) {
    fuzzCheck(shader.uniforms.size() <= materialFile::kMaxUniformsPerShader, kTarget,
              "uniforms within the limit");
    fuzzCheck(shader.samplers.size() <= materialFile::kMaxSamplersPerShader, kTarget,
              "samplers within the limit");
    touchText(shader.vertexShader);
    touchText(shader.fragmentShader);
    touchText(shader.defines);
    for (const materialFile::UniformSpec& uniform : shader.uniforms) {
        touchText(uniform.name);
        const size_t count = valueCount(uniform.kind);
        // TEXT gets here with count 0 and must name its binding. Other kinds without a count fail
        // the check, and the value loop below then has nothing to read.
        if (count == 0) {
            fuzzCheck(uniform.kind == Properties::ValueKind::TEXT && !uniform.autoBinding.empty(), kTarget,
                      "a uniform is a value or a named auto-binding");
            touchText(uniform.autoBinding);
        }
        // Only the slots the kind uses are tested: a VEC3 reads values[0] to values[2], a MAT4 all
        // of values[0] to values[15]. One NaN or infinity among them fails.
        for (size_t i = 0; i < count; ++i) {
            fuzzCheck(std::isfinite(uniform.values[i]), kTarget, "uniform values are finite");
        }
    }
    for (const materialFile::SamplerSpec& sampler : shader.samplers) {
        fuzzCheck(!sampler.path.empty(), kTarget, "samplers have a path");
        touchText(sampler.uniformName);
        fuzzCheck(isOneOf(sampler.wrapS, {GL_REPEAT, GL_CLAMP_TO_EDGE}) &&
                      isOneOf(sampler.wrapT, {GL_REPEAT, GL_CLAMP_TO_EDGE}),
                  kTarget, "wraps are GL words");
        // Minification may pick among mipmap levels, so six words are valid. GL magnification
        // knows only nearest and linear, so a mipmap word there fails.
        fuzzCheck(isOneOf(sampler.minFilter,
                          {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                           GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR}) &&
                      isOneOf(sampler.magFilter, {GL_NEAREST, GL_LINEAR}),
                  kTarget, "filters are GL words");
    }
}

}  // namespace

void fuzzMaterialFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const Bytes file = input.rest();
    InputLoader loader(kFileName, file);
    // Holds a pointer to loader, so it is declared after it and destroyed before it.
    InstalledLoader installed(&loader);
    std::unique_ptr<Properties> tree(Properties::createNonRefCounted(kFileName));
    // Input that gives no tree is an ordinary outcome and ends the run without a failed check, as
    // does a null material below.
    if (!tree) return;
    // The tree keeps ownership of the namespace passed here, and being declared earlier it
    // outlives the material.
    const std::unique_ptr<materialFile::MaterialSpec> material =
        materialFile::readMaterial(materialFile::findMaterialNamespace(tree.get()), kFileName);
    if (!material) return;
    touchText(material->name);
    checkStates(material->renderState);
    fuzzCheck(material->techniques.size() <= materialFile::kMaxTechniques, kTarget,
              "techniques within the limit");
    // Each limit is per parent: passes are counted within one technique and shaders within one
    // pass, so the totals can reach the product of the limits.
    for (const materialFile::TechniqueSpec& technique : material->techniques) {
        touchText(technique.name);
        fuzzCheck(technique.passes.size() <= materialFile::kMaxPassesPerTechnique, kTarget,
                  "passes within the limit");
        for (const materialFile::PassSpec& pass : technique.passes) {
            checkStates(pass.renderState);
            fuzzCheck(pass.shaders.size() <= materialFile::kMaxShadersPerPass, kTarget,
                      "shaders within the limit");
            for (const materialFile::ShaderSpec& shader : pass.shaders) {
                checkShader(shader);
            }
        }
    }
}

}  // namespace fuzz
}  // namespace lark
