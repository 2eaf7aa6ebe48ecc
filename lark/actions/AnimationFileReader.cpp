/*
 * Turns the parsed dictionaries of an animation list into Animation objects. readProperties gives
 * the format and the sheets; the caller then picks readFormat1 or readFormat2 for each entry. Both
 * fetch values through lookUp, check numbers with readNumber, resolve names with frameNamed and
 * end in finish, which tests the animation as a whole. The sheets must be in the sprite-frame
 * cache before an entry is read, as nothing here loads them. A bad setting refuses the entire
 * animation, while a frame that cannot be resolved is only left out.
 */
#include "lark/actions/AnimationFileReader.h"

#include <cmath>
#include <cstdint>

#include "lark/actions/Animation.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/SpriteFrameCache.h"

namespace lark {
namespace animationFile {

namespace {

// Tells containers from plain values, so that a container is turned down before a number or
// boolean conversion is tried on it.
bool isCollection(const Value& value) {
    const Value::Type type = value.getType();
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

// A missing key gives the shared null value, so callers treat an absent key and a null one alike.
// The result refers into the map and must not outlive it.
const Value& lookUp(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? Value::Null : found->second;
}

// The number under `key` through the value conversions (a missing key
// gives `fallback`); false for a collection or a value that is not finite.
bool readNumber(const ValueMap& map, const char* key, double fallback, double* out) {
    const Value& value = lookUp(map, key);
    if (value.isNull()) {
        *out = fallback;
        return true;
    }
    if (isCollection(value)) {
        return false;
    }
    *out = value.asDouble();
    // NaN has to be stopped here: it compares false with everything, so a caller's test such as
    // delay < 0.0 would let it through.
    return std::isfinite(*out);
}

// Returns null so that a reader can log and leave in a single return statement.
Animation* refuse(const std::string& name, const char* reason) {
    log("AnimationCache: animation %s refused: %s", printableName(name).c_str(), reason);
    return nullptr;
}

SpriteFrame* frameNamed(const std::string& animation, const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        log("AnimationCache: animation %s: no sprite frame named %s; the frame is skipped",
            printableName(animation).c_str(), printableName(frameName).c_str());
    }
    return frame;
}

// The checks every animation passes once its frames are read.
Animation* finish(const std::string& name, const Vector<AnimationFrame*>& frames, double delayPerUnit,
                  uint32_t loops) {
    if (frames.empty()) {
        return refuse(name, "none of its frames is in the sprite-frame cache");
    }
    Animation* animation = Animation::create(frames, static_cast<float>(delayPerUnit), loops);
    // Written as a negated > so that a NaN total is refused too. Single frames of 0 units are
    // accepted as long as another one lasts longer.
    if (animation != nullptr && !(animation->getTotalDelayUnits() > 0.0f)) {
        return refuse(name, "its frames' delay units add up to 0");
    }
    // The inputs were finite as doubles but are stored as floats. A delay of 1e300 passes
    // readNumber yet is too large for a float, and the duration computed from it is not finite.
    if (animation != nullptr && !std::isfinite(animation->getDuration())) {
        return refuse(name, "its duration is not finite");
    }
    return animation;
}

// Null covers both a missing key and a value that is not an array. The pointer leads into the
// entry, which must stay alive while it is used.
const ValueVector* framesOf(const ValueMap& entry) {
    const Value& frames = lookUp(entry, "frames");
    return frames.getType() == Value::Type::VECTOR ? &frames.asValueVector() : nullptr;
}

}  // namespace

bool readProperties(const ValueMap& root, const std::string& file, Properties* out) {
    *out = Properties();
    const Value& properties = lookUp(root, "properties");
    // A list without "properties" is valid and keeps the defaults set above; once the key is
    // there, "format" is required.
    if (properties.isNull()) {
        return true;
    }
    if (properties.getType() != Value::Type::MAP) {
        log("AnimationCache: %s: \"properties\" is not a dictionary; no animation is read",
            printableName(file).c_str());
        return false;
    }
    const ValueMap& map = properties.asValueMap();
    const Value& format = lookUp(map, "format");
    if (format.isNull() || isCollection(format)) {
        log("AnimationCache: %s: \"properties\" has no \"format\" number; no animation is read",
            printableName(file).c_str());
        return false;
    }
    out->format = format.asInt();
    const Value& sheets = lookUp(map, "spritesheets");
    // Not a failure: the frames may come from sheets that other code has loaded, so the animations
    // are still read.
    if (sheets.getType() != Value::Type::VECTOR) {
        log("AnimationCache: %s: \"properties\" has no \"spritesheets\" array; frames come from the sheets "
            "already loaded",
            printableName(file).c_str());
        return true;
    }
    for (const Value& sheet : sheets.asValueVector()) {
        if (sheet.getType() != Value::Type::STRING || sheet.asString().empty()) {
            log("AnimationCache: %s: a sprite sheet that is not a file name is skipped",
                printableName(file).c_str());
            continue;
        }
        out->spriteSheets.push_back(sheet.asString());
    }
    return true;
}

Animation* readFormat1(const std::string& name, const Value& entry) {
    if (entry.getType() != Value::Type::MAP) {
        return refuse(name, "it is not a dictionary");
    }
    const ValueMap& map = entry.asValueMap();
    const ValueVector* names = framesOf(map);
    if (names == nullptr) {
        return refuse(name, "\"frames\" is missing or not an array");
    }
    double delay = 0.0;
    // readNumber accepts a missing key and hands back the fallback, so the null test comes first
    // to make "delay" required in this format.
    if (lookUp(map, "delay").isNull() || !readNumber(map, "delay", 0.0, &delay) || delay < 0.0) {
        return refuse(name, "\"delay\" is missing, not a number, negative or not finite");
    }
    Vector<AnimationFrame*> frames(names->size());
    for (const Value& frameName : *names) {
        if (frameName.getType() != Value::Type::STRING) {
            log("AnimationCache: animation %s: a frame that is not a name is skipped",
                printableName(name).c_str());
            continue;
        }
        if (SpriteFrame* frame = frameNamed(name, frameName.asString())) {
            // Each frame lasts one unit, which makes "delay" the seconds per frame: 4 frames with
            // a delay of 0.25 total 4 units and last 1 second. The empty user info means no
            // notification.
            frames.pushBack(AnimationFrame::create(frame, 1.0f, ValueMap()));
        }
    }
    return finish(name, frames, delay, 1);
}

Animation* readFormat2(const std::string& name, const Value& entry) {
    if (entry.getType() != Value::Type::MAP) {
        return refuse(name, "it is not a dictionary");
    }
    const ValueMap& map = entry.asValueMap();
    const ValueVector* entries = framesOf(map);
    if (entries == nullptr || entries->empty()) {
        return refuse(name, "\"frames\" is missing, empty or not an array");
    }
    double delayPerUnit = 0.0;
    // Unlike "delay" in format 1, this key may be missing and then counts as 0; the frames' units
    // must still add up to more than 0.
    if (!readNumber(map, "delayPerUnit", 0.0, &delayPerUnit) || delayPerUnit < 0.0) {
        return refuse(name, "\"delayPerUnit\" is not a number, negative or not finite");
    }
    double loops = 1.0;
    // The range is checked while the value is a double, because converting one outside the range
    // of uint32_t is undefined. A fraction is cut off later by the cast, so 2.7 gives 2 loops.
    if (!readNumber(map, "loops", 1.0, &loops) || loops < 0.0 || loops > static_cast<double>(UINT32_MAX)) {
        return refuse(name, "\"loops\" is not a number from 0 to 4294967295");
    }
    const Value& restore = lookUp(map, "restoreOriginalFrame");
    // Checked before any frame is read, but applied only at the end, when there is an animation to
    // set it on.
    if (isCollection(restore)) {
        return refuse(name, "\"restoreOriginalFrame\" is not a boolean");
    }

    Vector<AnimationFrame*> frames(entries->size());
    for (const Value& frameEntry : *entries) {
        if (frameEntry.getType() != Value::Type::MAP) {
            log("AnimationCache: animation %s: a frame entry that is not a dictionary is skipped",
                printableName(name).c_str());
            continue;
        }
        const ValueMap& frameMap = frameEntry.asValueMap();
        const Value& frameName = lookUp(frameMap, "spriteframe");
        if (frameName.getType() != Value::Type::STRING) {
            log("AnimationCache: animation %s: a frame entry without a \"spriteframe\" name is skipped",
                printableName(name).c_str());
            continue;
        }
        double units = 0.0;
        // Checked before the frame name is looked up, so bad units refuse the animation even if
        // this frame would have been skipped. A missing key counts as 0 units.
        if (!readNumber(frameMap, "delayUnits", 0.0, &units) || units < 0.0) {
            return refuse(name, "a frame's \"delayUnits\" is not a number, negative or not finite");
        }
        SpriteFrame* frame = frameNamed(name, frameName.asString());
        if (frame == nullptr) {
            continue;
        }
        const Value& notification = lookUp(frameMap, "notification");
        // A notification of another type is ignored without a log line, and the frame then carries
        // empty user info.
        const ValueMap userInfo =
            notification.getType() == Value::Type::MAP ? notification.asValueMap() : ValueMap();
        frames.pushBack(AnimationFrame::create(frame, static_cast<float>(units), userInfo));
    }
    Animation* animation = finish(name, frames, delayPerUnit, static_cast<uint32_t>(loops));
    if (animation != nullptr) {
        animation->setRestoreOriginalFrame(restore.asBool());
    }
    return animation;
}

}  // namespace animationFile
}  // namespace lark
