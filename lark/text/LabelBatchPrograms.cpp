/*
 * Finds or builds the batching counterpart of a label program. twinOf looks the given program up
 * in a small table by comparing it with what the cache holds under each label key, then returns
 * the cached twin or compiles, caches and returns a new one.
 */
#include "lark/text/LabelBatchPrograms.h"

#include "lark/base/Log.h"
#include "lark/renderer/BuiltInShaders.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"

namespace lark {
namespace label_batch_programs {

const char* const kLabelNormalKey = "ShaderLabelNormal_noMVP";
const char* const kLabelDistanceFieldNormalKey = "ShaderLabelDFNormal_noMVP";

namespace {

struct Twin {
    const char* labelKey;
    const char* twinKey;
    // Points at the variable holding the shader source, which is read only when a twin is built.
    const char* const* fragment;
};

const Twin kTwins[] = {
    {GLProgram::SHADER_NAME_LABEL_NORMAL, kLabelNormalKey, &builtin_shaders::labelNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kLabelDistanceFieldNormalKey,
     &builtin_shaders::labelDistanceFieldNormalFrag},
};

}  // namespace

GLProgram* twinOf(GLProgram* labelProgram) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (labelProgram == nullptr || cache == nullptr) {
        return nullptr;
    }
    for (const Twin& twin : kTwins) {
        // Compares identity, not names: a program that is not the cached one under this key gets
        // no twin.
        if (cache->getGLProgram(twin.labelKey) != labelProgram) {
            continue;
        }
        if (GLProgram* program = cache->getGLProgram(twin.twinKey)) {
            return program;
        }
        GLProgram* program =
            GLProgram::createWithByteArrays(builtin_shaders::positionTextureColorNoMVPVert, *twin.fragment);
        if (program == nullptr) {
            log("Label: the batched program '%s' cannot be built", twin.twinKey);
            return nullptr;
        }
        // Cached under the twin's key, so the next call returns it above without compiling again.
        cache->addGLProgram(program, twin.twinKey);
        return program;
    }
    return nullptr;
}

}  // namespace label_batch_programs
}  // namespace lark
