// A text dump of the armature records a data manager holds, names sorted,
// floats in full, so that two readers of one description can be compared
// line by line. The XML form says less than the others (no bone set-up
// transforms, skins, particle displays, easing parameters, colours,
// movement scale or texture sizes, and its frames pass through a change of
// space): its dump leaves those out and rounds to three decimals.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace larkstudio {
namespace test {

// Turns the records of an ArmatureDataManager into indented text, one record a line: armatures
// first, then animations, then textures. Each public call empties the buffer, and the private
// writers walk down the record tree and append to it through one shared line function. Names from
// dictionaries are sorted because their order there says nothing about the description, while
// lists keep their own order because it is content. The flag given at construction decides which
// fields appear and how numbers are rounded, so two dumps can be compared only if both were made
// with the same flag.
class ArmatureRecordDump {
public:
    explicit ArmatureRecordDump(bool xmlSubset = false) : _xml(xmlSubset) {}

    std::string of(const ArmatureDataManager* manager) {
        _out.clear();
        for (const std::string& name : sortedKeys(manager->getArmatureDatas())) {
            armature(manager->getArmatureData(name));
        }
        for (const std::string& name : sortedKeys(manager->getAnimationDatas())) {
            animation(manager->getAnimationData(name));
        }
        for (const std::string& name : sortedKeys(manager->getTextureDatas())) {
            texture(manager->getTextureData(name));
        }
        return _out;
    }

private:
    // A template because the stores hold different record types; all it needs from a map is a
    // keys() that gives the names.
    template <typename MapType>
    static std::vector<std::string> sortedKeys(const MapType& map) {
        std::vector<std::string> keys = map.keys();
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::string number(double value) const {
        char text[64];
        if (_xml) {
            // Rounding can leave a negative zero: -0.0004 becomes -0.0 and would print as
            // "-0.000", differing from a reader that gave plain 0. Since -0.0 == 0.0 holds, the
            // test on the next line replaces it with positive zero.
            const double rounded = std::round(value * 1000.0) / 1000.0;
            std::snprintf(text, sizeof text, "%.3f", rounded == 0.0 ? 0.0 : rounded);
        } else {
            // Nine significant digits tell any two floats apart, so even a difference in the last
            // bit shows up. 0.1f, for example, prints as 0.100000001.
            std::snprintf(text, sizeof text, "%.9g", value);
        }
        return text;
    }

    void line(int depth, const std::string& text) {
        // Two spaces a level, so a frame at depth 3 is indented by six. The depth must not be
        // negative, as the cast would turn it into a huge length.
        _out += std::string(size_t(depth) * 2, ' ') + text + "\n";
    }

    std::string transform(const BaseData* data) const {
        return "x=" + number(data->x) + " y=" + number(data->y) + " z=" + std::to_string(data->zOrder) +
               " kX=" + number(data->skewX) + " kY=" + number(data->skewY) + " cX=" + number(data->scaleX) +
               " cY=" + number(data->scaleY) + " twR=" + number(data->tweenRotate);
    }
    // Prints the channels even when the flag is off, so that colour values a record carries
    // without using them are compared too.
    static std::string color(const BaseData* data) {
        return std::string("color=") + (data->isUseColorInfo ? "on" : "off") + " " + std::to_string(data->a) +
               "," + std::to_string(data->r) + "," + std::to_string(data->g) + "," + std::to_string(data->b);
    }

    void armature(const ArmatureData* data) {
        line(0, "armature " + data->name + (_xml ? "" : " version=" + number(data->dataVersion)));
        // Bones come out by name, not parent first; the hierarchy can be read only from the parent
        // name on each line.
        for (const std::string& boneName : sortedKeys(data->boneDataDic)) {
            const BoneData* bone = data->getBoneData(boneName);
            line(1, "bone " + bone->name + " parent=" + bone->parentName +
                        (_xml ? " z=" + std::to_string(bone->zOrder)
                              : " " + transform(bone) + " " + color(bone)));
            // Displays stay in list order, since frames refer to them by number through
            // displayIndex.
            for (const DisplayData* display : bone->displayDataList) {
                // Relies on the enum placing the kinds that the XML form lacks after
                // kDisplayArmature. A new kind added there would be left out of the XML dump as
                // well.
                if (_xml && display->displayType > kDisplayArmature) {
                    continue;
                }
                std::string text =
                    "display " + std::to_string(display->displayType) + " \"" + display->displayName + "\"";
                // Goes by the object's class and not by displayType, because only a
                // SpriteDisplayData has a skin to print. The cast gives null for other displays,
                // and their line ends after the name.
                const auto* sprite = dynamic_cast<const SpriteDisplayData*>(display);
                if (sprite != nullptr && !_xml) {
                    text += " skin " + transform(&sprite->skinData);
                }
                line(2, text);
            }
        }
    }

    void animation(const AnimationData* data) {
        std::string names;
        // Taken in stored order with repeats. A movement "walk" added twice is listed twice here,
        // but has only one block below, as the dictionary holds one record for each name.
        for (const std::string& name : data->movementNames) names += " " + name;
        line(0, "animation " + data->name + " movements:" + names);
        for (const std::string& movementName : sortedKeys(data->movementDataDic)) {
            const MovementData* movement = data->getMovement(movementName);
            line(1, "movement " + movement->name + " dr=" + std::to_string(movement->duration) +
                        (_xml ? "" : " sc=" + number(movement->scale)) +
                        " to=" + std::to_string(movement->durationTo) + " drTW=" +
                        std::to_string(movement->durationTween) + " lp=" + std::to_string(movement->loop) +
                        " twE=" + std::to_string(movement->tweenEasing));
            for (const std::string& trackName : sortedKeys(movement->movementBoneDataDic)) {
                track(movement->getMovementBoneData(trackName));
            }
        }
    }

    void track(const MovementBoneData* data) {
        line(2, "track " + data->name + " dl=" + number(data->delay) +
                    (_xml ? "" : " sc=" + number(data->scale)) + " dr=" + number(data->duration));
        // Frames are not sorted by index, so readers that store the same frames in a different
        // order give different dumps.
        for (const FrameData* frame : data->frameList) {
            std::string text =
                "frame fi=" + std::to_string(frame->frameIndex) + " dr=" + std::to_string(frame->duration) +
                " twE=" + std::to_string(frame->tweenEasing) + " dI=" + std::to_string(frame->displayIndex) +
                " bd=" + std::to_string(frame->blendFunc.src) + "," + std::to_string(frame->blendFunc.dst) +
                " tween=" + std::to_string(frame->isTween) + " evt=" + frame->eventName +
                " mov=" + frame->movementName + " " + transform(frame);
            if (!_xml) {
                text += " " + color(frame) + " params=" + std::to_string(frame->easingParamCount) + ":";
                // The parameter array is null when a frame has no parameters; the count of 0 then
                // keeps the loop from reading it.
                for (int i = 0; i < frame->easingParamCount; ++i)
                    text += " " + number(frame->easingParams[i]);
            }
            line(3, text);
        }
    }

    void texture(const TextureData* data) {
        line(0, "texture " + data->name +
                    (_xml ? "" : " w=" + number(data->width) + " h=" + number(data->height)) +
                    " pivot=" + number(data->pivotX) + "," + number(data->pivotY));
        // The order of contours and of their vertices is kept, so the same outline begun at
        // another vertex counts as different.
        for (const ContourData* contour : data->contourDataList) {
            std::string text = "contour";
            for (const lark::Vec2& vertex : contour->vertexList)
                text += " " + number(vertex.x) + "," + number(vertex.y);
            line(1, text);
        }
    }

    bool _xml;
    // Shared by all the writers during one dump and emptied at the start of the next, so an
    // instance can be used again but not for two dumps at once.
    std::string _out;
};

}  // namespace test
}  // namespace larkstudio
