// Particle files: property-list bytes read by the file utilities, the
// emitter keys applied by ParticleSystem::initWithDictionary (texture keys
// left out: no texture cache here), a few update steps, and the embedded
// texture text decoded by particleTexture::decodeEmbeddedImage.
// Input: a step length byte (in 1/64 s), then the property list (XML or
// binary). Counts above 4096 particles are lowered to 4096 to keep each run
// small; counts above the engine's limit are left as they are and must be
// refused before any allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/scene/ParticleSystem.h"
#include "lark/scene/ParticleTextureData.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "ParticleFile";
constexpr float kSmallCount = 4096.0f;

void runEmitter(ValueMap dictionary, float dt) {
    const auto found = dictionary.find("maxParticles");
    if (found != dictionary.end()) {
        const float count = found->second.asFloat();
        if (count > kSmallCount && count <= static_cast<float>(ParticleSystem::kMaxTotalParticles)) {
            found->second = Value(static_cast<int32_t>(kSmallCount));
        }
    }
    dictionary.erase("textureFileName");
    dictionary.erase("textureImageData");

    auto* system = new ParticleSystem();
    if (system->initWithDictionary(dictionary)) {
        fuzzCheck(system->getTotalParticles() >= 0 &&
                      system->getTotalParticles() <= system->getAllocatedParticles(),
                  kTarget, "the total stays within the arrays");
        for (int step = 0; step < 4; ++step) {
            system->update(dt);
            fuzzCheck(system->getParticleCount() >= 0 &&
                          system->getParticleCount() <= system->getAllocatedParticles(),
                      kTarget, "the live count stays within the arrays");
        }
        system->addParticles(system->getAllocatedParticles() + 1);
        fuzzCheck(system->getParticleCount() <= system->getAllocatedParticles(), kTarget,
                  "adding particles stops at the capacity");
    }
    system->release();
}

void decodeTexture(const ValueMap& dictionary) {
    const auto found = dictionary.find("textureImageData");
    if (found == dictionary.end()) {
        return;
    }
    Image* image = particleTexture::decodeEmbeddedImage(found->second.asString());
    if (image == nullptr) {
        return;
    }
    fuzzCheck(image->getWidth() > 0 && image->getHeight() > 0 && image->getData() != nullptr, kTarget,
              "a decoded texture has pixels");
    touchDecoded(*image, kTarget);
    image->release();
}

}  // namespace

void fuzzParticleFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float dt = static_cast<float>(input.byte()) / 64.0f;
    const Bytes bytes = input.rest();
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    runEmitter(dictionary, dt);
    decodeTexture(dictionary);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace fuzz
}  // namespace lark
