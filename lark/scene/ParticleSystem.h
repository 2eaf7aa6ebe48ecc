// The particle emitter node: spawns particles at a steady rate, moves them
// each frame in one of two motion models (gravity or radius), interpolates
// their colour, size and spin over their life, and hands the result to its
// drawing subclass (ParticleSystemQuad). The base class never draws.
//
// Particles live in a ParticleData record (one array per attribute); the
// random values come from one rand() per emission batch stepped by an inline
// linear congruential generator, so a seeded rand() repeats a run exactly.
// Configurations come from property-list files (ParticleSystemFile.cpp) or
// from the built-in effects (ParticleExamples). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Value.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParticleData.h"
#include "lark/scene/PlayableProtocol.h"
#include "lark/scene/TextureProtocol.h"

namespace lark {

class ParticleBatchNode;
class Texture2D;

class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };

    // The most particles one system may hold: larger counts (from files
    // above all) are refused before anything is allocated. A particle costs
    // some 210 bytes (its 26 attributes, its quad and indices) and its share
    // of every frame's update and draw, and a file asks for any count in a
    // few bytes: 65,536 particles keep some 14 MB and a frame's work within a
    // few milliseconds, while the effects games ship hold a few thousand.
    static constexpr int32_t kMaxTotalParticles = 1 << 16;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int32_t count);

    ParticleSystem();
    ~ParticleSystem() override;

    // Node operations.
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override { return initWithTotalParticles(150); }

    // Operations added by the particle system, in this order.
    virtual void updateParticleQuads() {}
    virtual void postStep() {}
    virtual void updateWithNoTime() { update(0.0f); }
    virtual bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _autoRemoveOnFinish = value; }
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speed) { _speedVar = speed; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float r) { _startRadius = r; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float r) { _startRadiusVar = r; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float r) { _endRadius = r; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float r) { _endRadiusVar = r; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }
    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int32_t getTotalParticles() const { return _totalParticles; }
    // Only within the allocated capacity here (the quad subclass grows it);
    // a larger or negative count is refused with a log line.
    virtual void setTotalParticles(int32_t count);
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }
    // False, with a log line, for a negative count or one above
    // kMaxTotalParticles, and when the arrays cannot be allocated.
    virtual bool initWithTotalParticles(int32_t count);
    virtual bool isPaused() const { return _paused; }
    virtual void pauseEmissions() { _paused = true; }
    virtual void resumeEmissions() { _paused = false; }
    virtual void updateBlendFunc();

    // Property-list configuration (ParticleSystemFile.cpp). The directory
    // prefixes a texture file name; false leaves a partly set system.
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& directory);

    // Emits `count` particles now (fewer when the capacity has no room for
    // them all, with a log line); nothing while paused.
    void addParticles(int32_t count);
    void resetSystem();
    void stopSystem();
    bool isFull() const { return _particleCount == _totalParticles; }
    int32_t getParticleCount() const { return _particleCount; }
    int32_t getAllocatedParticles() const { return _allocatedParticles; }
    // Read-only view of the particle arrays, for drawing and inspection.
    const ParticleData& getParticleData() const { return _particleData; }
    float getElapsed() const { return _elapsed; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spin) { _startSpinVar = spin; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spin) { _endSpinVar = spin; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int32_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int32_t index) { _atlasIndex = index; }
    const std::string& getResourceFile() const { return _plistFile; }
    const std::string& getConfigName() const { return _configName; }
    int32_t getYCoordFlipped() const { return _yCoordFlipped; }
    void setYCoordFlipped(int32_t flipped) { _yCoordFlipped = flipped; }

    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

protected:
    // Numbers the per-particle atlas indices 0 .. capacity-1.
    void numberAtlasIndices();
    // Reads the texture keys of a particle file (ParticleSystemFile.cpp).
    bool loadTexture(const ValueMap& dictionary, const std::string& directory);

    ParticleData _particleData;
    float _elapsed;
    float _emitCounter;
    int32_t _particleCount;
    int32_t _allocatedParticles;
    int32_t _totalParticles;
    bool _isActive;
    bool _paused;

    float _duration;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life;
    float _lifeVar;
    float _angle;
    float _angleVar;
    Mode _emitterMode;
    Vec2 _gravity;
    float _speed;
    float _speedVar;
    float _tangentialAccel;
    float _tangentialAccelVar;
    float _radialAccel;
    float _radialAccelVar;
    bool _rotationIsDir;
    float _startRadius;
    float _startRadiusVar;
    float _endRadius;
    float _endRadiusVar;
    float _rotatePerSecond;
    float _rotatePerSecondVar;
    float _startSize;
    float _startSizeVar;
    float _endSize;
    float _endSizeVar;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin;
    float _startSpinVar;
    float _endSpin;
    float _endSpinVar;
    float _emissionRate;
    PositionType _positionType;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    bool _opacityModifyRGB;
    bool _autoRemoveOnFinish;
    ParticleBatchNode* _batchNode;
    int32_t _atlasIndex;
    std::string _plistFile;
    std::string _configName;
    int32_t _yCoordFlipped;

private:
    // The steps of update(dt).
    void emitFor(float dt);
    // False when the system removed itself (auto-remove): the step ends.
    bool removeDeadParticles();
    void moveParticles(float dt);
    void ageAppearance(float dt);
    void disableBatchQuad(int32_t particleIndex);
};

}  // namespace lark
