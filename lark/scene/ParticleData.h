// The particles of one system, stored attribute by attribute: one heap array
// per attribute, each with room for maxCount particles, so that emission and
// update run one tight loop per attribute. Live particles occupy indices
// 0 .. count-1 with no gaps; the count itself belongs to the system.
#pragma once

#include <cstdint>

namespace lark {

struct ParticleData {
    float* posX = nullptr;
    float* posY = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;

    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;

    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;

    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    uint32_t* atlasIndex = nullptr;

    // Gravity mode.
    float* dirX = nullptr;
    float* dirY = nullptr;
    float* radialAccel = nullptr;
    float* tangentialAccel = nullptr;

    // Radius mode; degreesPerSecond holds radians per second.
    float* angle = nullptr;
    float* degreesPerSecond = nullptr;
    float* radius = nullptr;
    float* deltaRadius = nullptr;

    int32_t maxCount = 0;

    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Room for `count` particles in every array; false (arrays null, maxCount
    // 0) for a negative count or when memory cannot be had.
    bool init(int32_t count);
    void release();
    // Index src to index dst in every array, the atlas index included.
    void copyParticle(int32_t dst, int32_t src);
    // Trades arrays and capacity with `other` (the system grows by building
    // new arrays first, so a failed growth leaves the old ones in use).
    void swap(ParticleData& other);

private:
    template <typename Visit>
    void forEachArray(Visit visit);
    template <typename Visit>
    void forEachArrayPair(ParticleData& other, Visit visit);
};

}  // namespace lark
