// Particle systems: every value set before its variance.
#include "lark/base/Log.h"
#include "lark/builder/ConcreteLoaders.h"
#include "lark/scene/ParticleSystemQuad.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(ParticleSystemQuadLoader)

namespace {

using lark::ParticleSystem;

// An unchecked cast: the node must be a particle system such as makeNode() creates. The apply
// methods below therefore call this only once they have recognised the name as a particle
// property, and hand other names to NodeLoader with the plain node.
ParticleSystem* systemOf(lark::Node* node) {
    return static_cast<ParticleSystem*>(node);
}

// The setters of one value-and-variance pair.
struct VariancePair {
    const char* name;
    void (ParticleSystem::*setValue)(float);
    void (ParticleSystem::*setVariance)(float);
};

// One row per float property that comes with a variance, searched by applyFloatWithVariance().
// Supporting another such property takes only a new row, as long as both setters take one float.
// Names must be unique, because the search stops at the first match.
const VariancePair kVariancePairs[] = {
    {"life", &ParticleSystem::setLife, &ParticleSystem::setLifeVar},
    {"startSize", &ParticleSystem::setStartSize, &ParticleSystem::setStartSizeVar},
    {"endSize", &ParticleSystem::setEndSize, &ParticleSystem::setEndSizeVar},
    {"startSpin", &ParticleSystem::setStartSpin, &ParticleSystem::setStartSpinVar},
    {"endSpin", &ParticleSystem::setEndSpin, &ParticleSystem::setEndSpinVar},
    {"angle", &ParticleSystem::setAngle, &ParticleSystem::setAngleVar},
    {"speed", &ParticleSystem::setSpeed, &ParticleSystem::setSpeedVar},
    {"tangentialAccel", &ParticleSystem::setTangentialAccel, &ParticleSystem::setTangentialAccelVar},
    {"radialAccel", &ParticleSystem::setRadialAccel, &ParticleSystem::setRadialAccelVar},
    {"startRadius", &ParticleSystem::setStartRadius, &ParticleSystem::setStartRadiusVar},
    {"endRadius", &ParticleSystem::setEndRadius, &ParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &ParticleSystem::setRotatePerSecond, &ParticleSystem::setRotatePerSecondVar},
};

}  // namespace

// Returns what create() gives, so the caller has to cope with a null node if creation fails.
lark::Node* ParticleSystemQuadLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::ParticleSystemQuad::create();
}

void ParticleSystemQuadLoader::applyLabeledInteger(lark::Node* node, lark::Node* parent,
                                                   const std::string& name, int32_t value,
                                                   LKBReader* reader) {
    // The mode arrives as a plain integer and is cast to the Mode enum, so the range is checked
    // first. A value of 2 is logged and the system keeps the mode it had; 0 and 1 go through the
    // cast.
    if (!isNamed(name, "emitterMode")) {
        NodeLoader::applyLabeledInteger(node, parent, name, value, reader);
    } else if (value != 0 && value != 1) {
        lark::log("ParticleSystemQuadLoader: emitter mode %d is neither 0 nor 1", value);
    } else {
        systemOf(node)->setEmitterMode(static_cast<ParticleSystem::Mode>(value));
    }
}

void ParticleSystemQuadLoader::applyPoint(lark::Node* node, lark::Node* parent, const std::string& name,
                                          const lark::Vec2& value, LKBReader* reader) {
    // posVar has a branch of its own because it is a point; the variances in kVariancePairs are
    // single floats.
    if (isNamed(name, "posVar")) {
        systemOf(node)->setPosVar(value);
    } else if (isNamed(name, "gravity")) {
        systemOf(node)->setGravity(value);
    } else {
        NodeLoader::applyPoint(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyFloat(lark::Node* node, lark::Node* parent, const std::string& name,
                                          float value, LKBReader* reader) {
    // These two floats have no variance, which is why they are handled here and not through the
    // table.
    if (isNamed(name, "emissionRate")) {
        systemOf(node)->setEmissionRate(value);
    } else if (isNamed(name, "duration")) {
        systemOf(node)->setDuration(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyInteger(lark::Node* node, lark::Node* parent, const std::string& name,
                                            int32_t value, LKBReader* reader) {
    // The count is passed on as it was read, with no range check at this level.
    if (isNamed(name, "totalParticles")) {
        systemOf(node)->setTotalParticles(value);
    } else {
        NodeLoader::applyInteger(node, parent, name, value, reader);
    }
}

// Looks the name up in kVariancePairs and calls both setters of the row through their member
// pointers. For "speed" with the pair (120, 30), the seventh row matches and the calls are
// setSpeed(120) and setSpeedVar(30). A name without a row goes to NodeLoader.
void ParticleSystemQuadLoader::applyFloatWithVariance(lark::Node* node, lark::Node* parent,
                                                      const std::string& name, const LKBFloatPair& value,
                                                      LKBReader* reader) {
    for (const VariancePair& pair : kVariancePairs) {
        // Compares the text of the whole name, case included, so "Life" does not match the "life"
        // row.
        if (name == pair.name) {
            (systemOf(node)->*pair.setValue)(value.first);
            (systemOf(node)->*pair.setVariance)(value.second);
            // The property is used up here; going on would reach the NodeLoader call after the
            // loop and apply it a second time.
            return;
        }
    }
    NodeLoader::applyFloatWithVariance(node, parent, name, value, reader);
}

void ParticleSystemQuadLoader::applyColorWithVariance(lark::Node* node, lark::Node* parent,
                                                      const std::string& name, const LKBColorPair& value,
                                                      LKBReader* reader) {
    // Colours are not in the table because their setters do not take floats, but they keep the
    // same order of value, then variance.
    if (isNamed(name, "startColor")) {
        systemOf(node)->setStartColor(value.value);
        systemOf(node)->setStartColorVar(value.variance);
    } else if (isNamed(name, "endColor")) {
        systemOf(node)->setEndColor(value.value);
        systemOf(node)->setEndColorVar(value.variance);
    } else {
        NodeLoader::applyColorWithVariance(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                              const lark::BlendFunc& value, LKBReader* reader) {
    if (isNamed(name, "blendFunc")) {
        // Takes effect at once, so if the texture property is applied later, its additive blending
        // is set after this one.
        systemOf(node)->setBlendFunc(value);
    } else {
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyTexture(lark::Node* node, lark::Node* parent, const std::string& name,
                                            lark::Texture2D* value, LKBReader* reader) {
    if (isNamed(name, "texture")) {
        systemOf(node)->setTexture(value);
        // A null texture is still handed to setTexture(), but the switch to additive blending is
        // made only for a real one.
        if (value != nullptr) {
            systemOf(node)->setBlendAdditive(true);
        }
    } else {
        NodeLoader::applyTexture(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
