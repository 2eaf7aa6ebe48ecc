/*
 * Manages the parallel arrays of a particle system as one unit. Allocation, freeing, copying and
 * swapping all go through forEachArrayPair, so the arrays share one capacity and one lifetime.
 */
#include "lark/scene/ParticleData.h"

#include <cstdlib>
#include <type_traits>
#include <utility>

namespace lark {

// init sizes every array with sizeof(float), including the uint32_t atlas indexes.
static_assert(sizeof(float) == sizeof(uint32_t), "the particle arrays share one element size");

// The single list of the arrays: a new attribute must be added here, or it is neither allocated,
// freed, copied nor swapped.
template <typename Visit>
void ParticleData::forEachArrayPair(ParticleData& other, Visit visit) {
    visit(posX, other.posX);
    visit(posY, other.posY);
    visit(startPosX, other.startPosX);
    visit(startPosY, other.startPosY);
    visit(colorR, other.colorR);
    visit(colorG, other.colorG);
    visit(colorB, other.colorB);
    visit(colorA, other.colorA);
    visit(deltaColorR, other.deltaColorR);
    visit(deltaColorG, other.deltaColorG);
    visit(deltaColorB, other.deltaColorB);
    visit(deltaColorA, other.deltaColorA);
    visit(size, other.size);
    visit(deltaSize, other.deltaSize);
    visit(rotation, other.rotation);
    visit(deltaRotation, other.deltaRotation);
    visit(timeToLive, other.timeToLive);
    visit(atlasIndex, other.atlasIndex);
    visit(dirX, other.dirX);
    visit(dirY, other.dirY);
    visit(radialAccel, other.radialAccel);
    visit(tangentialAccel, other.tangentialAccel);
    visit(angle, other.angle);
    visit(degreesPerSecond, other.degreesPerSecond);
    visit(radius, other.radius);
    visit(deltaRadius, other.deltaRadius);
}

template <typename Visit>
void ParticleData::forEachArray(Visit visit) {
    // The struct is paired with itself, and the second, identical reference is ignored.
    forEachArrayPair(*this, [&visit](auto*& array, auto*& /*same*/) { visit(array); });
}

bool ParticleData::init(int32_t count) {
    release();
    if (count < 0) {
        return false;
    }
    bool failed = false;
    // At least one element, so that a capacity of 0 still owns its arrays
    // and malloc(0) answering null is not taken for a failure.
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(count > 0 ? count : 1);
    forEachArray([bytes, &failed](auto*& array) {
        using Element = std::remove_reference_t<decltype(*array)>;
        // calloc zeroes the elements, so attributes the emission does not write start at 0.
        array = static_cast<Element*>(std::calloc(1, bytes));
        failed = failed || array == nullptr;
    });
    // Some arrays may have been obtained before one failed; release frees those and passes over
    // the null ones.
    if (failed) {
        release();
        return false;
    }
    maxCount = count;
    return true;
}

void ParticleData::release() {
    forEachArray([](auto*& array) {
        std::free(array);
        // Clearing the pointer makes a repeated release harmless, as init followed by the
        // destructor requires.
        array = nullptr;
    });
    maxCount = 0;
}

void ParticleData::copyParticle(int32_t dst, int32_t src) {
    // Neither index is checked; both must be below maxCount.
    forEachArray([dst, src](auto*& array) { array[dst] = array[src]; });
}

void ParticleData::swap(ParticleData& other) {
    forEachArrayPair(other, [](auto*& mine, auto*& theirs) { std::swap(mine, theirs); });
    std::swap(maxCount, other.maxCount);
}

}  // namespace lark
