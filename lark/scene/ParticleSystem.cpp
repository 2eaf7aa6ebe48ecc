/*
 * Manages an emitter's set-up, capacity, starting and stopping, and the match between texture and
 * blending. Three counts work together: _allocatedParticles is the size of the arrays,
 * _totalParticles the limit in use within it, and _particleCount the number alive. Being on a
 * running scene is what schedules the per-frame update. setTexture and setBlendFunc both pass
 * through updateBlendFunc, which may adjust the blend function and _opacityModifyRGB, while
 * setBlendAdditive writes the function directly.
 */
#include "lark/scene/ParticleSystem.h"

#include "lark/base/Log.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/ParticleBatchNode.h"

namespace lark {

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createAutoreleased<ParticleSystem>(&ParticleSystem::initWithFile, plistFile);
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int32_t count) {
    return createAutoreleased<ParticleSystem>(&ParticleSystem::initWithTotalParticles, count);
}

// The null texture matters before any init: setTexture compares against it and the destructor
// tests it. Members not listed use their own default constructors.
ParticleSystem::ParticleSystem()
    : _elapsed(0.0f),
      _emitCounter(0.0f),
      _particleCount(0),
      _allocatedParticles(0),
      _totalParticles(0),
      _isActive(true),
      _paused(false),
      _duration(0.0f),
      _life(0.0f),
      _lifeVar(0.0f),
      _angle(0.0f),
      _angleVar(0.0f),
      _emitterMode(Mode::GRAVITY),
      _speed(0.0f),
      _speedVar(0.0f),
      _tangentialAccel(0.0f),
      _tangentialAccelVar(0.0f),
      _radialAccel(0.0f),
      _radialAccelVar(0.0f),
      _rotationIsDir(false),
      _startRadius(0.0f),
      _startRadiusVar(0.0f),
      _endRadius(0.0f),
      _endRadiusVar(0.0f),
      _rotatePerSecond(0.0f),
      _rotatePerSecondVar(0.0f),
      _startSize(0.0f),
      _startSizeVar(0.0f),
      _endSize(0.0f),
      _endSizeVar(0.0f),
      _startSpin(0.0f),
      _startSpinVar(0.0f),
      _endSpin(0.0f),
      _endSpinVar(0.0f),
      _emissionRate(0.0f),
      _positionType(PositionType::FREE),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _opacityModifyRGB(false),
      _autoRemoveOnFinish(false),
      _batchNode(nullptr),
      _atlasIndex(0),
      _yCoordFlipped(1) {}

// Drops the reference setTexture took. The batch node is not released, because setBatchNode takes
// no reference.
ParticleSystem::~ParticleSystem() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool ParticleSystem::initWithTotalParticles(int32_t count) {
    // Checked before anything is allocated: a file may ask for any number.
    if (count < 0 || count > kMaxTotalParticles) {
        log("ParticleSystem: %d particles are refused (0 to %d)", count, kMaxTotalParticles);
        return false;
    }
    // Allocated into a local and swapped in only on success, so a failed repeat init leaves the
    // current arrays and counts as they were.
    ParticleData fresh;
    if (!fresh.init(count)) {
        log("ParticleSystem: no memory for %d particles", count);
        return false;
    }
    _particleData.swap(fresh);
    _totalParticles = count;
    _allocatedParticles = count;
    _particleCount = 0;
    // The new arrays carry no numbering yet, so a system already attached to a batch node must be
    // numbered again.
    if (_batchNode != nullptr) {
        numberAtlasIndices();
    }
    _isActive = true;
    // updateBlendFunc adapts only this function to a texture, so starting from it lets the next
    // new texture decide.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _autoRemoveOnFinish = false;
    return true;
}

void ParticleSystem::numberAtlasIndices() {
    // Covers the whole capacity, not just the live particles, so later births find their index
    // ready.
    for (int32_t i = 0; i < _allocatedParticles; ++i) {
        _particleData.atlasIndex[i] = static_cast<uint32_t>(i);
    }
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // A script that took the event over left the node as it was.
    if (!_running) {
        return;
    }
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0.0f;
    for (int32_t i = 0; i < _particleCount; ++i) {
        // Particles are only marked as expired here; the count stays unchanged until an update
        // removes them.
        _particleData.timeToLive[i] = 0.0f;
    }
}

void ParticleSystem::stopSystem() {
    _isActive = false;
    // Marks the emission time as used up and drops any fraction of a particle still owed. Live
    // particles keep their remaining time.
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::setTotalParticles(int32_t count) {
    // Lowering the limit keeps the arrays, so it can rise again: with 200 allocated, 50 and then
    // 200 are accepted, 201 is refused.
    if (count < 0 || count > _allocatedParticles) {
        log("ParticleSystem::setTotalParticles: %d is outside the capacity of %d", count,
            _allocatedParticles);
        return;
    }
    _totalParticles = count;
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        numberAtlasIndices();
    }
}

// --- texture and blending

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) {
        return;
    }
    assignRetained(_texture, texture);
    // Must follow the assignment, since it reads the new texture's alpha format.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

void ParticleSystem::updateBlendFunc() {
    if (_texture == nullptr) {
        return;
    }
    _opacityModifyRGB = false;
    // A premultiplied texture keeps the function and turns the flag on; any other texture switches
    // the function instead. Additive and custom functions pass through with the flag off.
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool value) {
    if (value) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        // Also chosen when there is no texture yet, which leaves the decision to a later
        // setTexture.
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

}  // namespace lark
