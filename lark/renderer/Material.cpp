/*
 * Builds materials from a file, a property tree or an existing program state. The property routes
 * first parse everything into a MaterialSpec, then initWithSpec turns it into techniques and
 * passes, with makePass and readShader loading programs, uniforms and samplers. Problems have
 * graded effects: a sampler that cannot load is skipped, a shader that fails drops its pass, and
 * an unreadable spec fails the material. The techniques are held in _techniques, and
 * _currentTechnique points at one of them.
 */
#include "lark/renderer/Material.h"

#include <memory>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Properties.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/MaterialFile.h"
#include "lark/renderer/MaterialHost.h"
#include "lark/renderer/Pass.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/Technique.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

namespace {

using materialFile::PassSpec;
using materialFile::SamplerSpec;
using materialFile::ShaderSpec;
using materialFile::StateEntries;
using materialFile::UniformSpec;

// Serves both the material and its passes, since each is a RenderState; entries are applied in
// list order.
void applyStates(RenderState* state, const StateEntries& entries) {
    for (const auto& entry : entries) {
        state->getStateBlock()->setStateProperty(entry.first, entry.second);
    }
}

// The kind decides how many floats are read from values, so the spec must supply that many: VEC3
// reads v[0] to v[2], for instance.
void setUniform(GLProgramState* programState, const UniformSpec& uniform) {
    const float* v = uniform.values.data();
    switch (uniform.kind) {
        case Properties::ValueKind::NUMBER:
            programState->setUniformFloat(uniform.name, v[0]);
            break;
        case Properties::ValueKind::VEC2:
            programState->setUniformVec2(uniform.name, Vec2(v[0], v[1]));
            break;
        case Properties::ValueKind::VEC3:
            programState->setUniformVec3(uniform.name, Vec3(v[0], v[1], v[2]));
            break;
        case Properties::ValueKind::VEC4:
            programState->setUniformVec4(uniform.name, Vec4(v[0], v[1], v[2], v[3]));
            break;
        case Properties::ValueKind::MAT4:
            programState->setUniformMat4(uniform.name, Mat4(v));
            break;
        // Kinds without a numeric form name an auto-binding, whose value is filled in from the
        // node later on; v is not read here.
        default:
            programState->setParameterAutoBinding(uniform.name, uniform.autoBinding);
            break;
    }
}

// Without an installed host no image can be loaded, which is treated like a missing file: the pass
// survives and this uniform is left unset.
void setSampler(GLProgramState* programState, const SamplerSpec& sampler, const std::string& source) {
    MaterialHost* host = MaterialHost::getInstalled();
    Texture2D* texture = host != nullptr ? host->addImage(sampler.path) : nullptr;
    if (texture == nullptr) {
        log("Material: '%s' sampler '%s': cannot load '%s'; the sampler is skipped",
            printableName(source).c_str(), printableName(sampler.uniformName).c_str(),
            printableName(sampler.path).c_str());
        return;
    }
    // A minification filter that uses mipmaps needs the complete chain, otherwise GL treats the
    // texture as incomplete.
    if (sampler.mipmap) {
        texture->generateMipmap();
    }
    texture->setTexParameters({sampler.minFilter, sampler.magFilter, sampler.wrapS, sampler.wrapT});
    programState->setUniformTexture(sampler.uniformName, texture);
}

// False when a program cannot be made: the pass is then left out.
bool readShader(Pass* pass, const ShaderSpec& shader, const std::string& source) {
    // A shader entry without a program is not an error: the pass is kept and gets no program state
    // from it.
    if (!shader.hasProgram()) {
        return true;
    }
    // A missing file would still give a (failed, cached) program.
    FileUtils* files = FileUtils::getInstance();
    for (const std::string* file : {&shader.vertexShader, &shader.fragmentShader}) {
        if (files == nullptr || files->fullPathForFilename(*file).empty()) {
            log("Material: '%s': shader '%s' not found; the pass is skipped", printableName(source).c_str(),
                printableName(*file).c_str());
            return false;
        }
    }
    GLProgramState* programState =
        GLProgramState::getOrCreateWithShaders(shader.vertexShader, shader.fragmentShader, shader.defines);
    // A state can exist although its program failed to build; GL name 0 reveals that case.
    if (programState == nullptr || programState->getGLProgram()->getProgram() == 0) {
        log("Material: '%s': no program from '%s' and '%s'; the pass is skipped",
            printableName(source).c_str(), printableName(shader.vertexShader).c_str(),
            printableName(shader.fragmentShader).c_str());
        return false;
    }
    // The state came from getOrCreateWithShaders, which makes a private one, so the values set
    // below do not reach other passes that use the same program.
    pass->setGLProgramState(programState);
    for (const UniformSpec& uniform : shader.uniforms) {
        setUniform(programState, uniform);
    }
    for (const SamplerSpec& sampler : shader.samplers) {
        setSampler(programState, sampler, source);
    }
    return true;
}

// One failing shader is enough to give up the whole pass; the shaders after it are not read.
Pass* makePass(Technique* technique, const PassSpec& spec, const std::string& source) {
    Pass* pass = Pass::create(technique);
    if (pass == nullptr) {
        return nullptr;
    }
    applyStates(pass, spec.renderState);
    for (const ShaderSpec& shader : spec.shaders) {
        if (!readShader(pass, shader, source)) {
            return nullptr;
        }
    }
    return pass;
}

}  // namespace

Material* Material::createWithFilename(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(path) : std::string();
    if (fullPath.empty()) {
        log("Material::createWithFilename: '%s' not found", printableName(path).c_str());
        return nullptr;
    }
    // The tree must outlive initWithProperties, because the material namespace is looked up inside
    // it; it is freed when this function returns.
    std::unique_ptr<Properties> root(Properties::createNonRefCounted(fullPath));
    if (!root) {
        log("Material::createWithFilename: cannot read '%s'", printableName(fullPath).c_str());
        return nullptr;
    }
    return createAutoreleased<Material>(&Material::initWithProperties,
                                        materialFile::findMaterialNamespace(root.get()), fullPath);
}

Material* Material::createWithProperties(Properties* materialProperties) {
    // With no file behind the properties, this text stands in as the source name in log lines.
    return createAutoreleased<Material>(&Material::initWithProperties, materialProperties,
                                        std::string("(properties)"));
}

Material* Material::createWithGLStateProgram(GLProgramState* programState) {
    if (programState == nullptr) {
        log("Material::createWithGLStateProgram: no program state");
        return nullptr;
    }
    auto* material = new (std::nothrow) Material();
    if (material == nullptr) {
        return nullptr;
    }
    // The technique takes its parent material on creation, so the material has to exist first.
    Technique* technique = Technique::createWithGLProgramState(material, programState);
    if (technique == nullptr) {
        // Plain delete is right here, because autorelease() has not yet been called; after that
        // call the pool would release the object a second time.
        delete material;
        return nullptr;
    }
    material->_techniques.pushBack(technique);
    material->_currentTechnique = technique;
    material->autorelease();
    return material;
}

Material::~Material() = default;

bool Material::initWithProperties(Properties* materialProperties, const std::string& source) {
    // The spec is complete before any technique is created, so properties that cannot be read
    // leave the material untouched.
    const std::unique_ptr<materialFile::MaterialSpec> spec =
        materialFile::readMaterial(materialProperties, source);
    return spec != nullptr && initWithSpec(*spec, source);
}

// Returns false only when a technique cannot be created. A technique whose passes all failed is
// still kept, so callers may meet one with no passes.
bool Material::initWithSpec(const materialFile::MaterialSpec& spec, const std::string& source) {
    _materialName = spec.name;
    applyStates(this, spec.renderState);
    for (const materialFile::TechniqueSpec& techniqueSpec : spec.techniques) {
        Technique* technique = Technique::create(this);
        if (technique == nullptr) {
            return false;
        }
        technique->setName(techniqueSpec.name);
        _techniques.pushBack(technique);
        // Makes the first technique in the file the current one.
        if (_currentTechnique == nullptr) {
            _currentTechnique = technique;
        }
        for (const PassSpec& passSpec : techniqueSpec.passes) {
            if (Pass* pass = makePass(technique, passSpec, source)) {
                technique->addPass(pass);
            }
        }
    }
    return true;
}

// The index is unsigned, so a negative value converted by the caller becomes huge and also yields
// null.
Technique* Material::getTechniqueByIndex(size_t index) const {
    return index < _techniques.size() ? _techniques.at(index) : nullptr;
}

// With duplicate names the earliest technique wins, which also decides what setTechnique selects.
Technique* Material::getTechniqueByName(const std::string& name) const {
    for (Technique* technique : _techniques) {
        if (technique->getName() == name) {
            return technique;
        }
    }
    return nullptr;
}

// An unknown name keeps the current technique, and nothing is logged.
void Material::setTechnique(const std::string& techniqueName) {
    if (Technique* technique = getTechniqueByName(techniqueName)) {
        _currentTechnique = technique;
    }
}

// The current technique does not change; select the new one with setTechnique.
void Material::addTechnique(Technique* technique) {
    _techniques.pushBack(technique);
}

// Techniques are cloned in order, so indexes match those of the original. If one clone fails, the
// partly filled material is deleted and null is returned.
Material* Material::clone() const {
    auto* material = new (std::nothrow) Material();
    if (material == nullptr) {
        return nullptr;
    }
    copyInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        if (copy == nullptr) {
            delete material;
            return nullptr;
        }
        // The copy must refer to the new material, not to the one it was cloned from.
        copy->setParent(material);
        material->_techniques.pushBack(copy);
        // The current technique is carried over by name, because the original's pointer belongs to
        // the other material. With techniques "lit" and "flat" and "flat" current, the second copy
        // becomes current.
        if (_currentTechnique != nullptr && material->_currentTechnique == nullptr &&
            copy->getName() == _currentTechnique->getName()) {
            material->_currentTechnique = copy;
        }
    }
    material->autorelease();
    return material;
}

}  // namespace lark
