// The XML armature format: a skeleton from a key-frame tool whose y axis
// points down and whose angles are degrees. Frames of a bone with a parent
// are stored in world space and re-expressed in the parent's space here;
// durations become frame positions, and each track gets a closing frame.
//
// Elements that cannot be placed (no "name", an animation whose armature is
// unknown, a track for a bone the armature lacks, a track without frames)
// are skipped with a log line.
#include <tinyxml2.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/ArmatureTrackRules.h"
#include "lark/studio/armature/DataReaderHelper.h"
#include "lark/studio/armature/TransformMath.h"

namespace larkstudio {

namespace {

using tinyxml2::XMLElement;

constexpr float kXmlDegreesToRadians = 0.017453292f;
// From this format version on, positions are "lark_x"/"lark_y" and pivots
// "lark_pX"/"lark_pY".
constexpr float kXmlLarkCoordinatesVersion = 2.0f;

// Typed attribute reads as tinyxml2's queries make them ("%f", "%d" or a
// hexadecimal "0x" prefix), without its sscanf: a frame has a dozen
// numbers. False, leaving the value, when the attribute is absent or does
// not start with a number.
bool xmlFloatText(const char* text, float* value) {
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text) {
        return false;
    }
    *value = parsed;
    return true;
}

bool xmlIntText(const char* text, int* value) {
    const char* digits = text;
    while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    char* end = nullptr;
    const long long parsed =
        hex ? static_cast<long long>(std::strtoull(digits, &end, 16)) : std::strtoll(text, &end, 10);
    if (end == text || end == digits) {
        return false;
    }
    *value = hex ? static_cast<int>(static_cast<unsigned>(parsed))
                 : static_cast<int>(parsed > INT_MAX   ? INT_MAX
                                    : parsed < INT_MIN ? INT_MIN
                                                       : parsed);
    return true;
}

bool xmlFloatAttribute(const XMLElement* element, const char* name, float* value) {
    const char* text = element->Attribute(name);
    return text != nullptr && xmlFloatText(text, value);
}

bool xmlIntAttribute(const XMLElement* element, const char* name, int* value) {
    const char* text = element->Attribute(name);
    return text != nullptr && xmlIntText(text, value);
}

class XmlArmatureReader {
public:
    explicit XmlArmatureReader(ArmatureReadContext* context) : _context(context) {}

    void readRoot(const XMLElement* root);

private:
    bool larkCoordinates() const { return _context->xmlVersion >= kXmlLarkCoordinatesVersion; }
    const char* positionX() const { return larkCoordinates() ? "lark_x" : "x"; }
    const char* positionY() const { return larkCoordinates() ? "lark_y" : "y"; }
    // The element's "name", or null with a log line naming what was skipped.
    const char* requiredName(const XMLElement* element, const char* what) const;

    ArmatureData* decodeArmature(const XMLElement* element);
    BoneData* decodeBone(const XMLElement* element);
    DisplayData* decodeBoneDisplay(const XMLElement* element);
    AnimationData* decodeAnimation(const XMLElement* element);
    MovementData* decodeMovement(const XMLElement* element, const ArmatureBoneParents& bones);
    MovementBoneData* decodeMovementBone(const XMLElement* element, const XMLElement* parentTrack);
    FrameData* decodeFrame(const XMLElement* element, const XMLElement* parentFrame);
    void decodeColor(const XMLElement* transform, FrameData* frame);
    TextureData* decodeTexture(const XMLElement* element);
    ContourData* decodeContour(const XMLElement* element);

    ArmatureReadContext* _context;
};

const char* XmlArmatureReader::requiredName(const XMLElement* element, const char* what) const {
    const char* name = element->Attribute("name");
    if (name == nullptr) {
        lark::log("DataReaderHelper: %s: a %s element (line %d) has no \"name\"; skipped",
                  _context->filename.c_str(), what, element->GetLineNum());
    }
    return name;
}

ArmatureData* XmlArmatureReader::decodeArmature(const XMLElement* element) {
    const char* name = requiredName(element, "armature");
    if (name == nullptr) {
        return nullptr;
    }
    auto* armature = new ArmatureData();
    armature->init();
    armature->name = name;
    for (const XMLElement* boneElement = element->FirstChildElement("b"); boneElement != nullptr;
         boneElement = boneElement->NextSiblingElement("b")) {
        if (BoneData* bone = decodeBone(boneElement)) {
            armature->addBoneData(bone);
            bone->release();
        }
    }
    return armature;
}

BoneData* XmlArmatureReader::decodeBone(const XMLElement* element) {
    const char* name = requiredName(element, "bone");
    if (name == nullptr) {
        return nullptr;
    }
    auto* bone = new BoneData();
    bone->init();
    bone->name = name;
    if (const char* parent = element->Attribute("parent")) {
        bone->parentName = parent;
    }
    xmlIntAttribute(element, "z", &bone->zOrder);
    for (const XMLElement* displayElement = element->FirstChildElement("d"); displayElement != nullptr;
         displayElement = displayElement->NextSiblingElement("d")) {
        DisplayData* display = decodeBoneDisplay(displayElement);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

DisplayData* XmlArmatureReader::decodeBoneDisplay(const XMLElement* element) {
    int isArmature = 0;
    DisplayData* display = nullptr;
    if (xmlIntAttribute(element, "isArmature", &isArmature) && isArmature != 0) {
        display = new ArmatureDisplayData();
    } else {
        display = new SpriteDisplayData();
    }
    if (const char* name = element->Attribute("name")) {
        display->displayName = name;
    }
    return display;
}

AnimationData* XmlArmatureReader::decodeAnimation(const XMLElement* element) {
    const char* name = requiredName(element, "animation");
    if (name == nullptr) {
        return nullptr;
    }
    ArmatureBoneParents bones;
    if (!_context->findArmatureBones(name, &bones)) {
        lark::log("DataReaderHelper: %s: animation \"%s\" has no armature of its name loaded; skipped",
                  _context->filename.c_str(), name);
        return nullptr;
    }
    auto* animation = new AnimationData();
    animation->name = name;
    for (const XMLElement* movementElement = element->FirstChildElement("mov"); movementElement != nullptr;
         movementElement = movementElement->NextSiblingElement("mov")) {
        if (MovementData* movement = decodeMovement(movementElement, bones)) {
            animation->addMovement(movement);
            movement->release();
        }
    }
    return animation;
}

// The "twE" attribute: "NaN" is linear; type 2 of the tool is the engine's
// type 3.
void readXmlTweenEasingText(const char* text, int* tweenEasing) {
    if (std::strcmp(text, "NaN") == 0) {
        *tweenEasing = 0;
        return;
    }
    int value = 0;
    if (xmlIntText(text, &value)) {
        *tweenEasing = value == 2 ? 3 : value;
    }
}

void readXmlTweenEasing(const XMLElement* element, int* tweenEasing) {
    if (const char* text = element->Attribute("twE")) {
        readXmlTweenEasingText(text, tweenEasing);
    }
}

// The tool's blend types; any other is premultiplied alpha.
lark::BlendFunc xmlBlendFunc(int blendType) {
    switch (blendType) {
        case 3:
            return {0x306u, 0x303u};
        case 5:
            return {1u, 0x301u};
        case 8:
            return {0x302u, 1u};
        default:
            return lark::BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

MovementData* XmlArmatureReader::decodeMovement(const XMLElement* element, const ArmatureBoneParents& bones) {
    const char* name = requiredName(element, "movement");
    if (name == nullptr) {
        return nullptr;
    }
    auto* movement = new MovementData();
    movement->name = name;
    xmlIntAttribute(element, "dr", &movement->duration);
    xmlIntAttribute(element, "to", &movement->durationTo);
    xmlIntAttribute(element, "drTW", &movement->durationTween);
    int loop = 0;
    if (xmlIntAttribute(element, "lp", &loop)) {
        movement->loop = loop != 0;
    }
    readXmlTweenEasing(element, &movement->tweenEasing);

    const XMLElement* trackElement = element->FirstChildElement("b");
    while (trackElement != nullptr) {
        const char* boneName = requiredName(trackElement, "track");
        if (boneName == nullptr) {
            trackElement = trackElement->NextSiblingElement("b");
            continue;
        }
        if (movement->getMovementBoneData(boneName) != nullptr) {
            // The tool's files rely on this: a repeated track skips to the
            // next element of any kind.
            trackElement = trackElement->NextSiblingElement();
            continue;
        }
        const auto bone = bones.find(boneName);
        if (bone == bones.end()) {
            lark::log(
                "DataReaderHelper: %s: movement \"%s\" has a track for bone \"%s\", which its armature "
                "lacks; skipped",
                _context->filename.c_str(), name, boneName);
            trackElement = trackElement->NextSiblingElement("b");
            continue;
        }
        const XMLElement* parentTrack = nullptr;
        if (!bone->second.empty()) {
            for (const XMLElement* candidate = element->FirstChildElement("b"); candidate != nullptr;
                 candidate = candidate->NextSiblingElement("b")) {
                const char* candidateName = candidate->Attribute("name");
                if (candidateName != nullptr && bone->second == candidateName) {
                    parentTrack = candidate;
                    break;
                }
            }
        }
        if (MovementBoneData* track = decodeMovementBone(trackElement, parentTrack)) {
            movement->addMovementBoneData(track);
            track->release();
        }
        trackElement = trackElement->NextSiblingElement("b");
    }
    return movement;
}

MovementBoneData* XmlArmatureReader::decodeMovementBone(const XMLElement* element,
                                                        const XMLElement* parentTrack) {
    if (element->FirstChildElement("f") == nullptr) {
        lark::log("DataReaderHelper: %s: track \"%s\" has no frames; skipped", _context->filename.c_str(),
                  element->Attribute("name"));
        return nullptr;
    }
    auto* track = new MovementBoneData();
    track->init();
    xmlFloatAttribute(element, "sc", &track->scale);
    float delay = 0.0f;
    if (xmlFloatAttribute(element, "dl", &delay)) {
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    track->name = element->Attribute("name");

    std::vector<const XMLElement*> parentFrames;
    if (parentTrack != nullptr) {
        for (const XMLElement* frame = parentTrack->FirstChildElement("f"); frame != nullptr;
             frame = frame->NextSiblingElement("f")) {
            parentFrames.push_back(frame);
        }
    }

    // Wide enough that no sum of int durations overflows.
    int64_t total = 0;
    const XMLElement* parentFrame = nullptr;
    int64_t parentStart = 0;
    int64_t parentLength = 0;
    size_t nextParent = 0;
    for (const XMLElement* frameElement = element->FirstChildElement("f"); frameElement != nullptr;
         frameElement = frameElement->NextSiblingElement("f")) {
        while (nextParent < parentFrames.size() &&
               (parentFrame == nullptr || total < parentStart || total >= parentStart + parentLength)) {
            parentFrame = parentFrames[nextParent++];
            parentStart += parentLength;
            int length = 0;
            if (xmlIntAttribute(parentFrame, "dr", &length)) {
                parentLength = length;
            }
        }
        FrameData* frame = decodeFrame(frameElement, parentFrame);
        track->addFrameData(frame);
        frame->release();
        frame->frameIndex = armature_track::toFramePosition(double(total));
        total += frame->duration;
        track->duration = static_cast<float>(total);
    }

    armature_track::unwrapSkews(track);
    armature_track::appendClosingFrame(track);
    if (!armature_track::hasOrderedFrames(track, _context->filename)) {
        track->release();
        return nullptr;
    }
    return track;
}

// One channel of a "colorTransform": the multiplier in percent of 255 plus
// the offset, computed in double and truncated.
int xmlColorChannel(const XMLElement* transform, const char* offsetName, const char* multiplierName,
                    int offsetDefault, int multiplierDefault) {
    int offset = offsetDefault;
    int multiplier = multiplierDefault;
    xmlIntAttribute(transform, offsetName, &offset);
    xmlIntAttribute(transform, multiplierName, &multiplier);
    const double channel = double(multiplier) * 2.55 + double(offset);
    return armature_track::toFramePosition(channel);
}

void XmlArmatureReader::decodeColor(const XMLElement* transform, FrameData* frame) {
    // A channel the element does not mention at all keeps its full value.
    struct Channel {
        const char* offset;
        const char* multiplier;
        int* field;
    };
    const Channel channels[] = {{"a", "aM", &frame->a}, {"r", "rM", &frame->r}, {"g", "gM", &frame->g}};
    for (const Channel& channel : channels) {
        if (transform->Attribute(channel.offset) != nullptr ||
            transform->Attribute(channel.multiplier) != nullptr) {
            *channel.field = xmlColorChannel(transform, channel.offset, channel.multiplier, 0, 0);
        }
    }
    frame->b = xmlColorChannel(transform, "b", "bM", 100, 0);
    frame->isUseColorInfo = true;
}

FrameData* XmlArmatureReader::decodeFrame(const XMLElement* element, const XMLElement* parentFrame) {
    auto* frame = new FrameData();
    // One pass over the attributes: a frame has a dozen, and looking each
    // name up would scan them all every time.
    const char* positionXName = positionX();
    const char* positionYName = positionY();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* text = attribute->Value();
        if (std::strcmp(name, positionXName) == 0) {
            xmlFloatText(text, &frame->x);
        } else if (std::strcmp(name, positionYName) == 0) {
            if (xmlFloatText(text, &frame->y)) frame->y = -frame->y;
        } else if (std::strcmp(name, "kX") == 0) {
            if (xmlFloatText(text, &frame->skewX)) frame->skewX *= kXmlDegreesToRadians;
        } else if (std::strcmp(name, "kY") == 0) {
            if (xmlFloatText(text, &frame->skewY)) frame->skewY *= -kXmlDegreesToRadians;
        } else if (std::strcmp(name, "cX") == 0) {
            xmlFloatText(text, &frame->scaleX);
        } else if (std::strcmp(name, "cY") == 0) {
            xmlFloatText(text, &frame->scaleY);
        } else if (std::strcmp(name, "dr") == 0) {
            xmlIntText(text, &frame->duration);
        } else if (std::strcmp(name, "dI") == 0) {
            xmlIntText(text, &frame->displayIndex);
        } else if (std::strcmp(name, "z") == 0) {
            xmlIntText(text, &frame->zOrder);
        } else if (std::strcmp(name, "twR") == 0) {
            xmlFloatText(text, &frame->tweenRotate);
        } else if (std::strcmp(name, "twE") == 0) {
            readXmlTweenEasingText(text, &frame->tweenEasing);
        } else if (std::strcmp(name, "bd") == 0) {
            int blendType = 0;
            if (xmlIntText(text, &blendType)) frame->blendFunc = xmlBlendFunc(blendType);
        } else if (std::strcmp(name, "tweenFrame") == 0) {
            attribute->QueryBoolValue(&frame->isTween);
        } else if (std::strcmp(name, "mov") == 0) {
            frame->movementName = text;
        } else if (std::strcmp(name, "evt") == 0) {
            frame->eventName = text;
        } else if (std::strcmp(name, "sd") == 0) {
            frame->soundName = text;
        } else if (std::strcmp(name, "sdE") == 0) {
            frame->soundEffectName = text;
        }
    }

    if (const XMLElement* transform = element->FirstChildElement("colorTransform")) {
        decodeColor(transform, frame);
    }

    if (parentFrame != nullptr) {
        BaseData parent;
        xmlFloatAttribute(parentFrame, positionX(), &parent.x);
        xmlFloatAttribute(parentFrame, positionY(), &parent.y);
        xmlFloatAttribute(parentFrame, "kX", &parent.skewX);
        xmlFloatAttribute(parentFrame, "kY", &parent.skewY);
        parent.y = -parent.y;
        parent.skewX *= kXmlDegreesToRadians;
        parent.skewY *= -kXmlDegreesToRadians;
        TransformMath::makeRelativeToParent(frame, &parent);
    }
    return frame;
}

TextureData* XmlArmatureReader::decodeTexture(const XMLElement* element) {
    auto* texture = new TextureData();
    texture->init();
    if (const char* name = element->Attribute("name")) {
        texture->name = name;
    }
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    xmlFloatAttribute(element, larkCoordinates() ? "lark_pX" : "pX", &pivotX);
    xmlFloatAttribute(element, larkCoordinates() ? "lark_pY" : "pY", &pivotY);
    xmlFloatAttribute(element, "width", &width);
    xmlFloatAttribute(element, "height", &height);
    // An image without size keeps the centre: a pivot divided by 0 would be
    // infinite.
    if (width != 0.0f) {
        texture->pivotX = pivotX / width;
    }
    if (height != 0.0f) {
        texture->pivotY = (height - pivotY) / height;
    }
    for (const XMLElement* contourElement = element->FirstChildElement("con"); contourElement != nullptr;
         contourElement = contourElement->NextSiblingElement("con")) {
        ContourData* contour = decodeContour(contourElement);
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

ContourData* XmlArmatureReader::decodeContour(const XMLElement* element) {
    auto* contour = new ContourData();
    contour->init();
    for (const XMLElement* vertex = element->FirstChildElement("con_vt"); vertex != nullptr;
         vertex = vertex->NextSiblingElement("con_vt")) {
        float x = 0.0f;
        float y = 0.0f;
        xmlFloatAttribute(vertex, "x", &x);
        xmlFloatAttribute(vertex, "y", &y);
        contour->addVertex(lark::Vec2(x, -y));
    }
    return contour;
}

void XmlArmatureReader::readRoot(const XMLElement* root) {
    xmlFloatAttribute(root, "version", &_context->xmlVersion);
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* element = armatures->FirstChildElement("armature"); element != nullptr;
             element = element->NextSiblingElement("armature")) {
            if (ArmatureData* armature = decodeArmature(element)) {
                _context->addArmature(armature);
            }
        }
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* element = animations->FirstChildElement("animation"); element != nullptr;
             element = element->NextSiblingElement("animation")) {
            if (AnimationData* animation = decodeAnimation(element)) {
                _context->addAnimation(animation);
            }
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* element = atlas->FirstChildElement("SubTexture"); element != nullptr;
             element = element->NextSiblingElement("SubTexture")) {
            _context->addTexture(decodeTexture(element));
        }
    }
}

}  // namespace

void DataReaderHelper::readXmlDocument(const std::string& content, ArmatureReadContext* context) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        lark::log("DataReaderHelper: %s is not XML (%s); nothing added", context->filename.c_str(),
                  document.ErrorStr());
        return;
    }
    const XMLElement* root = document.RootElement();
    if (root == nullptr) {
        return;
    }
    XmlArmatureReader(context).readRoot(root);
}

}  // namespace larkstudio
