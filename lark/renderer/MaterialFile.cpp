/*
 * Turns a material namespace into plain records by walking the property tree from the top:
 * material, technique, pass, then shader or render state. Each looping reader rewinds its
 * namespace's cursor, takes the children in file order and hands them to the reader one level
 * below, which fills a record owned higher up. An Outcome travels back the other way: SKIPPED
 * drops the pass being read, while REFUSED unwinds every level until readMaterial returns null.
 * Values are fetched with a null key, meaning the property under the cursor, so they must be read
 * before the cursor moves on.
 */
#include "lark/renderer/MaterialFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/renderer/RenderStateBlock.h"

namespace lark {
namespace materialFile {

namespace {

// Where a log line points.
struct Place {
    // References, so a Place must not outlive the strings it was built from; the readers make one
    // on the stack for a single child namespace.
    const std::string& source;
    const std::string& technique;
    // Zero-based position among the technique's pass namespaces, counting skipped ones. Render
    // states outside a pass put 0 here, and the log lines they can reach do not print it.
    size_t pass;
};

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The casts matter: std::toupper is undefined for a negative char, which a byte above 127
        // can be.
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // At least one text has ended here, so this holds only when both have: "LINEAR" against
    // "LINEAR_MIPMAP_LINEAR" compares the terminator with '_' and fails.
    return *a == *b;
}

struct Word {
    const char* name;
    GLenum value;
};

const Word kWraps[] = {{"REPEAT", GL_REPEAT}, {"CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE}};
const Word kMinFilters[] = {
    {"NEAREST", GL_NEAREST},
    {"LINEAR", GL_LINEAR},
    {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
    {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
    {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
    {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
};
// GL has no mipmap filters for magnification, so a word such as "LINEAR_MIPMAP_LINEAR" is unknown
// here and falls back to the default.
const Word kMagFilters[] = {{"NEAREST", GL_NEAREST}, {"LINEAR", GL_LINEAR}};

// The word's value ignoring case; the default (with a log line) for a word
// that is none of them. An absent key gives the default quietly.
template <size_t N>
GLenum readWord(Properties* sampler, const char* key, const Word (&words)[N], GLenum defaultValue,
                const std::string& source) {
    const char* text = sampler->getString(key);
    if (text == nullptr) {
        return defaultValue;
    }
    for (const Word& word : words) {
        if (equalsIgnoringCase(text, word.name)) {
            return word.value;
        }
    }
    log("Material: sampler '%s' in '%s': unknown %s '%s'; the default is used",
        printableName(sampler->getId()).c_str(), printableName(source).c_str(), key,
        printableName(text).c_str());
    return defaultValue;
}

// Stores the values; false when one is not finite.
bool store(UniformSpec* out, std::initializer_list<float> values) {
    // There is no bounds check: a list must fit the 16 slots. Values ahead of a non-finite one are
    // already written when this returns false, so the record must then be dropped, as readShader
    // does.
    size_t i = 0;
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
        out->values[i++] = value;
    }
    return true;
}

// A text that starts like a number or holds a comma was meant as one.
bool looksNumeric(const char* text) {
    // An empty text gives false here, so the caller tests for it separately. The rule is broad:
    // "-x" and "a,b" both count as numbers gone wrong.
    const char first = text[0];
    return std::isdigit(static_cast<unsigned char>(first)) != 0 || first == '-' || first == '+' ||
           first == '.' || std::strchr(text, ',') != nullptr;
}

// The uniform under the shader's property cursor; false for a malformed
// value.
bool readUniform(Properties* shader, const char* name, UniformSpec* out) {
    out->name = name;
    out->kind = shader->getType(nullptr);
    switch (out->kind) {
        case Properties::ValueKind::NUMBER:
            // Scanned here: the getter would turn a number out of range into
            // a quiet 0.
            return store(out, {std::strtof(shader->getString(nullptr), nullptr)});
        case Properties::ValueKind::VEC2: {
            Vec2 v;
            return shader->getVec2(nullptr, &v) && store(out, {v.x, v.y});
        }
        case Properties::ValueKind::VEC3: {
            Vec3 v;
            return shader->getVec3(nullptr, &v) && store(out, {v.x, v.y, v.z});
        }
        case Properties::ValueKind::VEC4: {
            Vec4 v;
            return shader->getVec4(nullptr, &v) && store(out, {v.x, v.y, v.z, v.w});
        }
        case Properties::ValueKind::MAT4: {
            Mat4 v;
            // Points into v before v is filled; the list below sees the parsed matrix only because
            // && runs getMat4 first.
            const float* m = v.m;
            return shader->getMat4(nullptr, &v) &&
                   store(out, {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11],
                               m[12], m[13], m[14], m[15]});
        }
        // Whatever was not recognised as a number, vector or matrix lands here. "1,2,x" looks
        // numeric and is malformed, while a plain word is kept as the auto-binding and the kind is
        // set to TEXT.
        default: {
            const char* text = shader->getString(nullptr);
            if (text == nullptr || text[0] == '\0' || looksNumeric(text)) {
                return false;
            }
            out->kind = Properties::ValueKind::TEXT;
            out->autoBinding = text;
            return true;
        }
    }
}

// Fills everything but the path, which readShader has already checked and stored.
void readSampler(Properties* space, const std::string& source, SamplerSpec* out) {
    out->uniformName = space->getId();
    const char* mipmap = space->getString("mipmap", "false");
    // Only "true", in any case, turns mipmaps on; "1" or "yes" leaves them off without a log line.
    out->mipmap = equalsIgnoringCase(mipmap, "true");
    out->wrapS = readWord(space, "wrapS", kWraps, GL_CLAMP_TO_EDGE, source);
    out->wrapT = readWord(space, "wrapT", kWraps, GL_CLAMP_TO_EDGE, source);
    // The default depends on the mipmap flag, so that must be read first: with mipmap = true and
    // no minFilter the result is GL_LINEAR_MIPMAP_NEAREST, otherwise GL_LINEAR.
    out->minFilter =
        readWord(space, "minFilter", kMinFilters, out->mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR, source);
    out->magFilter = readWord(space, "magFilter", kMagFilters, GL_LINEAR, source);
}

// Results of reading one namespace: kept, left out (the pass goes), or
// refused (the whole material goes).
enum class Outcome { KEPT, SKIPPED, REFUSED };

// Reads the program's names, then the uniforms from the remaining properties, then the sampler
// children. Any result but KEPT leaves a half-filled record that the callers discard along with
// its pass or material.
Outcome readShader(Properties* space, const Place& place, ShaderSpec* out) {
    const char* vertex = space->getString("vertexShader");
    const char* fragment = space->getString("fragmentShader");
    // Both names are needed. With just one, the record stays empty, hasProgram() is false, and the
    // uniforms and samplers in the namespace are not read.
    if (vertex == nullptr || fragment == nullptr) {
        // The pass draws with its node's program.
        return Outcome::KEPT;
    }
    out->vertexShader = vertex;
    out->fragmentShader = fragment;
    out->defines = space->getString("defines", "");

    space->rewind();
    while (const char* name = space->getNextProperty()) {
        // These three describe the program; any other property is taken as a uniform, so a
        // misspelt "define" becomes a uniform of that name.
        if (std::strcmp(name, "defines") == 0 || std::strcmp(name, "vertexShader") == 0 ||
            std::strcmp(name, "fragmentShader") == 0) {
            continue;
        }
        // Tested before appending, so 256 uniforms pass and the 257th refuses the file. The three
        // program keys were skipped above and do not count.
        if (out->uniforms.size() == kMaxUniformsPerShader) {
            log("Material: '%s' sets more than %zu uniforms in one shader; the file is refused",
                printableName(place.source).c_str(), kMaxUniformsPerShader);
            return Outcome::REFUSED;
        }
        UniformSpec uniform;
        if (!readUniform(space, name, &uniform)) {
            // The cursor still stands on the faulty property, so its raw text can be fetched for
            // the log line.
            const char* value = space->getString(nullptr);
            log("Material: '%s' technique '%s' pass %zu: uniform '%s' has a malformed value '%s'; "
                "the pass is skipped",
                printableName(place.source).c_str(), printableName(place.technique).c_str(), place.pass,
                printableName(name).c_str(), printableName(value != nullptr ? value : "").c_str());
            return Outcome::SKIPPED;
        }
        out->uniforms.push_back(std::move(uniform));
    }
    // No second rewind: this loop relies on the one above having reset the namespace cursor as
    // well, and on the property loop leaving it alone.
    while (Properties* child = space->getNextNamespace()) {
        if (std::strcmp(child->getNamespace(), "sampler") != 0) {
            continue;
        }
        const char* path = child->getString("path");
        if (path == nullptr || path[0] == '\0') {
            log("Material: '%s' sampler '%s' has no path; it is skipped", printableName(place.source).c_str(),
                printableName(child->getId()).c_str());
            continue;
        }
        // Samplers without a path were dropped above and do not use up the limit.
        if (out->samplers.size() == kMaxSamplersPerShader) {
            log("Material: '%s' has more than %zu samplers in one shader; the file is refused",
                printableName(place.source).c_str(), kMaxSamplersPerShader);
            return Outcome::REFUSED;
        }
        SamplerSpec sampler;
        sampler.path = path;
        readSampler(child, place.source, &sampler);
        out->samplers.push_back(std::move(sampler));
    }
    return Outcome::KEPT;
}

// Appends the namespace's properties; `checked` refuses unknown keys.
Outcome readRenderState(Properties* space, const Place& place, bool checked, StateEntries* out) {
    space->rewind();
    while (const char* key = space->getNextProperty()) {
        // The list may already hold entries from earlier blocks, so the limit covers them
        // together: four techniques with 64 keys each fill a material's 256, and one more key
        // refuses the file. The test comes before the key check, so even an unknown key trips it
        // then.
        if (out->size() == kMaxStateEntries) {
            log("Material: '%s' sets more than %zu render states; the file is refused",
                printableName(place.source).c_str(), kMaxStateEntries);
            return Outcome::REFUSED;
        }
        if (!RenderState::StateBlock::isStateProperty(key)) {
            if (checked) {
                log("Material: '%s' technique '%s' pass %zu: unknown render-state key '%s'; the pass is "
                    "skipped",
                    printableName(place.source).c_str(), printableName(place.technique).c_str(), place.pass,
                    printableName(key).c_str());
                return Outcome::SKIPPED;
            }
            log("Material: '%s': unknown render-state key '%s' is ignored",
                printableName(place.source).c_str(), printableName(key).c_str());
            continue;
        }
        const char* value = space->getString(nullptr);
        // A repeated key is appended again, not merged, so the list keeps file order and
        // duplicates.
        out->emplace_back(key, value != nullptr ? value : "");
    }
    return Outcome::KEPT;
}

// Fills the caller's record in file order and stops at the first child that is not KEPT, leaving
// the record partly filled.
Outcome readPass(Properties* space, const Place& place, PassSpec* out) {
    space->rewind();
    while (Properties* child = space->getNextNamespace()) {
        const char* kind = child->getNamespace();
        Outcome outcome = Outcome::KEPT;
        if (std::strcmp(kind, "shader") == 0) {
            if (out->shaders.size() == kMaxShadersPerPass) {
                log("Material: '%s' technique '%s' pass %zu has more than %zu shaders; the file is refused",
                    printableName(place.source).c_str(), printableName(place.technique).c_str(), place.pass,
                    kMaxShadersPerPass);
                return Outcome::REFUSED;
            }
            // Appended before reading, so a shader namespace without a program still leaves an
            // entry. The pointer to it stays valid because readShader does not touch this vector.
            out->shaders.emplace_back();
            outcome = readShader(child, place, &out->shaders.back());
        } else if (std::strcmp(kind, "renderState") == 0) {
            outcome = readRenderState(child, place, true, &out->renderState);
        } else {
            // Anything else ends the pass; what came before stays.
            break;
        }
        if (outcome != Outcome::KEPT) {
            return outcome;
        }
    }
    return Outcome::KEPT;
}

// Adds one technique to the material. Its render-state blocks go to the material's list, and a
// technique whose passes were all skipped stays, with an empty pass list.
Outcome readTechnique(Properties* space, const std::string& source, MaterialSpec* material) {
    material->techniques.emplace_back();
    // Stays valid throughout, since nothing below grows the techniques vector.
    TechniqueSpec& technique = material->techniques.back();
    technique.name = space->getId();
    size_t passIndex = 0;
    space->rewind();
    while (Properties* child = space->getNextNamespace()) {
        const char* kind = child->getNamespace();
        if (std::strcmp(kind, "pass") == 0) {
            // Counts pass namespaces, not kept passes, so skipped ones use up the limit too.
            if (passIndex == kMaxPassesPerTechnique) {
                log("Material: '%s' technique '%s' has more than %zu passes; the file is refused",
                    printableName(source).c_str(), printableName(technique.name).c_str(),
                    kMaxPassesPerTechnique);
                return Outcome::REFUSED;
            }
            // The index advances even when the pass is then skipped. If pass 1 is dropped, the
            // next is logged as pass 2 but stored at position 1.
            const Place place{source, technique.name, passIndex++};
            PassSpec pass;
            const Outcome outcome = readPass(child, place, &pass);
            if (outcome == Outcome::REFUSED) {
                return outcome;
            }
            if (outcome == Outcome::KEPT) {
                technique.passes.push_back(std::move(pass));
            }
        } else if (std::strcmp(kind, "renderState") == 0) {
            const Place place{source, technique.name, 0};
            // Unchecked reading ignores unknown keys and cannot give SKIPPED, so REFUSED is the
            // one result to test.
            if (readRenderState(child, place, false, &material->renderState) == Outcome::REFUSED) {
                return Outcome::REFUSED;
            }
        }
    }
    return Outcome::KEPT;
}

}  // namespace

// A namespace without techniques still gives a record, with an empty list. On refusal the
// unique_ptr frees whatever had been read.
std::unique_ptr<MaterialSpec> readMaterial(Properties* materialSpace, const std::string& source) {
    if (materialSpace == nullptr) {
        log("Material: '%s' holds no material", printableName(source).c_str());
        return nullptr;
    }
    auto material = std::make_unique<MaterialSpec>();
    material->name = materialSpace->getId();
    // Place keeps a reference, so the empty technique name needs an object that outlives it.
    const std::string none;
    materialSpace->rewind();
    while (Properties* child = materialSpace->getNextNamespace()) {
        const char* kind = child->getNamespace();
        if (std::strcmp(kind, "technique") == 0) {
            if (material->techniques.size() == kMaxTechniques) {
                log("Material: '%s' has more than %zu techniques; the file is refused",
                    printableName(source).c_str(), kMaxTechniques);
                return nullptr;
            }
            if (readTechnique(child, source, material.get()) == Outcome::REFUSED) {
                return nullptr;
            }
        } else if (std::strcmp(kind, "renderState") == 0) {
            const Place place{source, none, 0};
            if (readRenderState(child, place, false, &material->renderState) == Outcome::REFUSED) {
                return nullptr;
            }
        }
    }
    return material;
}

// The namespace's kind is not compared with anything: under an unnamed root the first child is
// returned whatever it is called.
Properties* findMaterialNamespace(Properties* root) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->getNamespace()[0] != '\0') {
        return root;
    }
    // Without this, a cursor already moved by an earlier reader would yield a later child.
    root->rewind();
    return root->getNextNamespace();
}

}  // namespace materialFile
}  // namespace lark
