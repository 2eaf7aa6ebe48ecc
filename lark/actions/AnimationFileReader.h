// Reads the dictionaries of an animation property list: the optional
// "properties" (format and sprite sheets) and one animation entry at a
// time in format 1 (frame names and one "delay") or format 2 (frame
// entries with delay units and notifications, delay per unit, loops and
// the restore flag). Frames are looked up by name in the sprite-frame
// cache.
//
// Animation files come with downloaded updates, so every value is checked
// before it becomes part of an animation: a key of the wrong kind, a
// missing required key, a delay, delay unit or loop count that is negative
// or not finite, and an animation left without frames or without delay
// units are refused with one log line naming the animation; a frame name
// the sprite-frame cache does not know is skipped with a log line.
#pragma once

#include <string>
#include <vector>

#include "lark/base/Value.h"

namespace lark {

class Animation;

namespace animationFile {

struct Properties {
    int format = 1;
    // As written: relative to the animation file.
    std::vector<std::string> spriteSheets;
};

// The "properties" of the file (format 1 and no sheets when absent). False,
// with a log line naming `file`, when the animations cannot be read: a
// "properties" or "format" of the wrong kind, or no "format". Sheet names
// that are not strings are skipped with a log line.
bool readProperties(const ValueMap& root, const std::string& file, Properties* out);

// The animation of entry `name`, autoreleased; null (logged) when refused.
Animation* readFormat1(const std::string& name, const Value& entry);
Animation* readFormat2(const std::string& name, const Value& entry);

}  // namespace animationFile
}  // namespace lark
