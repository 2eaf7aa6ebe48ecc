// ParticleSystem configured from a particle file: a property list with one
// flat key per emitter parameter, the texture named or embedded. Every key
// is optional; a missing one reads as 0, 0.0, false or "".
#include <cmath>
#include <cstdint>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/ParticleSystem.h"
#include "lark/scene/ParticleTextureData.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// Returns a reference into the dictionary, or to the shared null value when the key is absent, so
// the result is good only while the dictionary lives. Every read in the functions below comes
// through here, which is why none of them tests for a missing key first.
const Value& valueOf(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    return found != dictionary.end() ? found->second : Value::Null;
}

float readFloat(const ValueMap& dictionary, const char* key) {
    return valueOf(dictionary, key).asFloat();
}

int32_t readInt(const ValueMap& dictionary, const char* key) {
    return valueOf(dictionary, key).asInt();
}

// A float truncated towards zero to an int; values an int cannot hold (or
// NaN) read as 0 rather than an undefined conversion.
int32_t truncatedToInt(float value) {
    // The negated comparison also catches NaN, which fails every ordering test and so reads as 0.
    // The bound is 2^31, the first value past an int32_t: -3.7 gives -3, while 3e9 gives 0.
    if (!(std::fabs(value) < 2147483648.0f)) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

uint32_t truncatedToUnsigned(float value) {
    // The same NaN-catching form, for the range from 0 up to but not including 2^32: 770.9 gives
    // 770, while -0.5 and 5e9 both give 0.
    if (!(value >= 0.0f && value < 4294967296.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

// Joins the prefix with four fixed suffixes, so "startColor" reads startColorRed, startColorGreen,
// startColorBlue and startColorAlpha. The components are passed on as read, without clamping to
// 0..1.
Color4F readColor(const ValueMap& dictionary, const std::string& prefix) {
    return Color4F(
        readFloat(dictionary, (prefix + "Red").c_str()), readFloat(dictionary, (prefix + "Green").c_str()),
        readFloat(dictionary, (prefix + "Blue").c_str()), readFloat(dictionary, (prefix + "Alpha").c_str()));
}

// Keeps the trailing slash so that a file name can be appended directly: "fx/fire.plist" gives
// "fx/", and "fire.plist" gives an empty string.
std::string prefixOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    // Has to be set before the dictionary is applied, because loadTexture builds the name of an
    // embedded texture from it.
    _plistFile = files->fullPathForFilename(plistFile);
    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    // The directory is cut from the name as the caller gave it, not from the resolved _plistFile,
    // so texture names are built in the caller's form of the path.
    return initWithDictionary(dictionary, prefixOf(plistFile));
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) {
    return initWithDictionary(dictionary, "");
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& directory) {
    // Read as a float and checked, so that a huge or fractional count is
    // refused rather than wrapped by the integer conversion.
    const float maxParticles = readFloat(dictionary, "maxParticles");
    if (!(maxParticles >= 0.0f && maxParticles <= static_cast<float>(kMaxTotalParticles))) {
        log("ParticleSystem: a particle file asks for %g particles (0 to %d)",
            static_cast<double>(maxParticles), kMaxTotalParticles);
        return false;
    }
    // This call is virtual: in a ParticleSystemQuad it also allocates the quads, and setTexture
    // later writes texture coordinates into them. The count therefore has to be settled before
    // loadTexture runs.
    if (!initWithTotalParticles(readInt(dictionary, "maxParticles"))) {
        return false;
    }
    _configName = valueOf(dictionary, "configName").asString();
    // A non-empty configName switches four keys to truncating reads: blendFuncSource, maxRadius,
    // minRadius and rotatePerSecond.
    const bool hasConfigName = !_configName.empty();

    _angle = readFloat(dictionary, "angle");
    _angleVar = readFloat(dictionary, "angleVariance");
    _duration = readFloat(dictionary, "duration");
    // With a config name, a negative source reads as 0; without one, the cast wraps it, so -1
    // becomes 4294967295.
    _blendFunc.src = hasConfigName ? truncatedToUnsigned(readFloat(dictionary, "blendFuncSource"))
                                   : static_cast<uint32_t>(readInt(dictionary, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(readInt(dictionary, "blendFuncDestination"));

    _startColor = readColor(dictionary, "startColor");
    _startColorVar = readColor(dictionary, "startColorVariance");
    _endColor = readColor(dictionary, "finishColor");
    _endColorVar = readColor(dictionary, "finishColorVariance");

    _startSize = readFloat(dictionary, "startParticleSize");
    _startSizeVar = readFloat(dictionary, "startParticleSizeVariance");
    _endSize = readFloat(dictionary, "finishParticleSize");
    _endSizeVar = readFloat(dictionary, "finishParticleSizeVariance");

    setPosition(readFloat(dictionary, "sourcePositionx"), readFloat(dictionary, "sourcePositiony"));
    _posVar = Vec2(readFloat(dictionary, "sourcePositionVariancex"),
                   readFloat(dictionary, "sourcePositionVariancey"));

    _startSpin = readFloat(dictionary, "rotationStart");
    _startSpinVar = readFloat(dictionary, "rotationStartVariance");
    _endSpin = readFloat(dictionary, "rotationEnd");
    _endSpinVar = readFloat(dictionary, "rotationEndVariance");

    const int32_t emitterType = readInt(dictionary, "emitterType");
    // A missing emitterType reads as 0 and so selects gravity. Only the fields of the chosen mode
    // are assigned; those of the other mode keep what they held.
    if (emitterType == static_cast<int32_t>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(readFloat(dictionary, "gravityx"), readFloat(dictionary, "gravityy"));
        _speed = readFloat(dictionary, "speed");
        _speedVar = readFloat(dictionary, "speedVariance");
        _radialAccel = readFloat(dictionary, "radialAcceleration");
        _radialAccelVar = readFloat(dictionary, "radialAccelVariance");
        _tangentialAccel = readFloat(dictionary, "tangentialAcceleration");
        _tangentialAccelVar = readFloat(dictionary, "tangentialAccelVariance");
        _rotationIsDir = valueOf(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == static_cast<int32_t>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        // With a config name 120.75 becomes 120; without one it stays 120.75. The variances bypass
        // this helper and keep their fractions either way.
        auto radiusKey = [&](const char* key) {
            const float value = readFloat(dictionary, key);
            return hasConfigName ? static_cast<float>(truncatedToInt(value)) : value;
        };
        _startRadius = radiusKey("maxRadius");
        _startRadiusVar = readFloat(dictionary, "maxRadiusVariance");
        _endRadius = radiusKey("minRadius");
        _endRadiusVar = readFloat(dictionary, "minRadiusVariance");
        _rotatePerSecond = radiusKey("rotatePerSecond");
        _rotatePerSecondVar = readFloat(dictionary, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: emitter type %d is neither 0 (gravity) nor 1 (radius)", emitterType);
        return false;
    }

    _life = readFloat(dictionary, "particleLifespan");
    _lifeVar = readFloat(dictionary, "particleLifespanVariance");
    // Emits one full set of particles per lifespan, which keeps the pool about full: 100 particles
    // living 2 seconds give 50 per second. Both _totalParticles and _life must already be set.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batched system stops here: neither the file's texture nor yCoordFlipped is read, and both
    // members stay as they were.
    if (_batchNode != nullptr) {
        return true;
    }
    if (!loadTexture(dictionary, directory)) {
        return false;
    }
    const Value& flipped = valueOf(dictionary, "yCoordFlipped");
    // Unlike the other keys, a missing yCoordFlipped reads as 1, hence the explicit null test
    // before the integer read.
    _yCoordFlipped = flipped.isNull() ? 1 : flipped.asInt();
    return true;
}

// Tries the named file first and falls back to the embedded image. It fails only when embedded
// data is present but cannot be turned into a texture; having no texture at all still counts as
// success.
bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& directory) {
    _opacityModifyRGB = false;
    std::string name = valueOf(dictionary, "textureFileName").asString();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        // The particle file's own directory wins over the one in the name.
        if (!directory.empty() && directory != name.substr(0, slash + 1)) {
            // With directory "fx/", the name "art/fire.png" becomes "fx/fire.png".
            name = directory + name.substr(slash + 1);
        }
    } else if (!directory.empty() && !name.empty()) {
        // An empty name is left empty, as the bare directory would otherwise be looked up as a
        // texture.
        name = directory + name;
    }

    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!name.empty() && cache != nullptr) {
        FileUtils* files = FileUtils::getInstance();
        // A failure to load the named file is not final, since embedded data may follow, so popups
        // are off for this one attempt. The earlier setting is then put back, whichever it was.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = cache->addImage(name);
        files->setPopupNotify(notify);
        if (texture != nullptr) {
            setTexture(texture);
            return true;
        }
    }

    const std::string embedded = valueOf(dictionary, "textureImageData").asString();
    if (embedded.empty()) {
        return true;
    }
    Image* image = particleTexture::decodeEmbeddedImage(embedded);
    if (image == nullptr) {
        return false;
    }
    // Joining the particle file's full path with the texture name keeps the embedded images of two
    // particle files apart even when both use the same texture name.
    Texture2D* texture = cache != nullptr ? cache->addImage(image, _plistFile + name) : nullptr;
    // The decoded image belongs to this function, so it is released before the result is looked
    // at, on success and failure alike.
    image->release();
    if (texture == nullptr) {
        log("ParticleSystem: the embedded texture of '%s' could not be made into a texture",
            printableName(_plistFile).c_str());
        return false;
    }
    setTexture(texture);
    return true;
}

}  // namespace lark
