/*
 * Builds techniques, bare or with one pass, and deep-copies them pass by pass. Whatever is
 * returned has been put in the autorelease pool, so a caller that wants to keep it must retain it.
 */
#include "lark/renderer/Technique.h"

#include <new>

#include "lark/renderer/Material.h"
#include "lark/renderer/Pass.h"

namespace lark {

Technique* Technique::create(Material* material) {
    auto* technique = new (std::nothrow) Technique();
    if (technique == nullptr) {
        return nullptr;
    }
    technique->setParent(material);
    technique->autorelease();
    return technique;
}

Technique* Technique::createWithGLProgramState(Material* material, GLProgramState* programState) {
    Technique* technique = create(material);
    if (technique == nullptr) {
        return nullptr;
    }
    Pass* pass = Pass::createWithGLProgramState(technique, programState);
    if (pass == nullptr) {
        // The technique is already autoreleased here, so the pool frees it and it must not be
        // deleted by hand.
        return nullptr;
    }
    technique->addPass(pass);
    return technique;
}

Technique::~Technique() = default;

void Technique::addPass(Pass* pass) {
    _passes.pushBack(pass);
}

Pass* Technique::getPassByIndex(size_t index) const {
    return index < _passes.size() ? _passes.at(index) : nullptr;
}

Technique* Technique::clone() const {
    auto* technique = new (std::nothrow) Technique();
    if (technique == nullptr) {
        return nullptr;
    }
    copyInto(technique);
    for (Pass* pass : _passes) {
        Pass* copy = pass->clone();
        if (copy == nullptr) {
            // Not autoreleased yet, so it is deleted directly; its retained list lets go of the
            // copies made so far.
            delete technique;
            return nullptr;
        }
        copy->setParent(technique);
        technique->_passes.pushBack(copy);
    }
    technique->autorelease();
    return technique;
}

}  // namespace lark
