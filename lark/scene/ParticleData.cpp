#include "lark/scene/ParticleData.h"

#include <cstdlib>
#include <utility>

namespace lark {

namespace {

// Every array of the record, for the walks that treat them alike. The atlas
// index is 32-bit like the floats, so one element size serves all.
template <typename Visit>
void forEachArray(ParticleData& data, Visit visit) {
    visit(data.posX);
    visit(data.posY);
    visit(data.startPosX);
    visit(data.startPosY);
    visit(data.colorR);
    visit(data.colorG);
    visit(data.colorB);
    visit(data.colorA);
    visit(data.deltaColorR);
    visit(data.deltaColorG);
    visit(data.deltaColorB);
    visit(data.deltaColorA);
    visit(data.size);
    visit(data.deltaSize);
    visit(data.rotation);
    visit(data.deltaRotation);
    visit(data.timeToLive);
    visit(data.atlasIndex);
    visit(data.dirX);
    visit(data.dirY);
    visit(data.radialAccel);
    visit(data.tangentialAccel);
    visit(data.angle);
    visit(data.degreesPerSecond);
    visit(data.radius);
    visit(data.deltaRadius);
}

static_assert(sizeof(float) == sizeof(uint32_t), "the particle arrays share one element size");

}  // namespace

bool ParticleData::init(int32_t count) {
    release();
    if (count < 0) {
        return false;
    }
    bool failed = false;
    // At least one element, so that a capacity of 0 still owns its arrays
    // and malloc(0) answering null is not taken for a failure.
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(count > 0 ? count : 1);
    forEachArray(*this, [bytes, &failed](auto*& array) {
        using Element = std::remove_reference_t<decltype(*array)>;
        array = static_cast<Element*>(std::calloc(1, bytes));
        failed = failed || array == nullptr;
    });
    if (failed) {
        release();
        return false;
    }
    maxCount = count;
    return true;
}

void ParticleData::release() {
    forEachArray(*this, [](auto*& array) {
        std::free(array);
        array = nullptr;
    });
    maxCount = 0;
}

void ParticleData::copyParticle(int32_t dst, int32_t src) {
    forEachArray(*this, [dst, src](auto*& array) { array[dst] = array[src]; });
}

void ParticleData::swap(ParticleData& other) {
    ParticleData* self = this;
    // Pairs the arrays of both records in the same order.
    auto* mine = reinterpret_cast<char*>(self);
    (void)mine;
    std::swap(posX, other.posX);
    std::swap(posY, other.posY);
    std::swap(startPosX, other.startPosX);
    std::swap(startPosY, other.startPosY);
    std::swap(colorR, other.colorR);
    std::swap(colorG, other.colorG);
    std::swap(colorB, other.colorB);
    std::swap(colorA, other.colorA);
    std::swap(deltaColorR, other.deltaColorR);
    std::swap(deltaColorG, other.deltaColorG);
    std::swap(deltaColorB, other.deltaColorB);
    std::swap(deltaColorA, other.deltaColorA);
    std::swap(size, other.size);
    std::swap(deltaSize, other.deltaSize);
    std::swap(rotation, other.rotation);
    std::swap(deltaRotation, other.deltaRotation);
    std::swap(timeToLive, other.timeToLive);
    std::swap(atlasIndex, other.atlasIndex);
    std::swap(dirX, other.dirX);
    std::swap(dirY, other.dirY);
    std::swap(radialAccel, other.radialAccel);
    std::swap(tangentialAccel, other.tangentialAccel);
    std::swap(angle, other.angle);
    std::swap(degreesPerSecond, other.degreesPerSecond);
    std::swap(radius, other.radius);
    std::swap(deltaRadius, other.deltaRadius);
    std::swap(maxCount, other.maxCount);
}

}  // namespace lark
