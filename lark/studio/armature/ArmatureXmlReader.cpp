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
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/studio/armature/ArmatureNumberText.h"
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
    return armatureTextToNearestFloat(text, value);
}

// Plain decimal digits, the form of nearly every int of a file; false for
// anything else.
bool xmlPlainInt(const char* text, int* value) {
    // On false the value is untouched, so the caller can go on to the slower parse. Texts such as
    // "+5", " 5", "5px" and a lone "-" are left to it.
    const char* at = text;
    const bool negative = *at == '-';
    if (negative) ++at;
    int magnitude = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        // Nine digits stay within the int range.
        if (++digits > 9) return false;
        magnitude = magnitude * 10 + (*at - '0');
    }
    // The digits must run to the end of the text; a partly numeric text is not accepted here.
    if (*at != '\0' || digits == 0) {
        return false;
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

// Tries the plain form first, then strtoll or, after a "0x" prefix, strtoull. Trailing text is
// ignored, so "12px" gives 12. Decimal numbers beyond the int range are held at its ends, while
// hexadecimal ones keep their low 32 bits, so "0xFFFFFFFF" gives -1. When no number is found the
// value stays as it was.
bool xmlIntText(const char* text, int* value) {
    if (xmlPlainInt(text, value)) {
        return true;
    }
    const char* digits = text;
    while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    char* end = nullptr;
    const long long parsed =
        hex ? static_cast<long long>(std::strtoull(digits, &end, 16)) : std::strtoll(text, &end, 10);
    // A parse that finds no digits sets end to where it started. The two calls start at different
    // places, strtoll at text and strtoull after the white space, so both are tested.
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

// An absent attribute returns false before xmlIntText, which reads through the pointer at once.
// The value then stays as the caller preset it, and that is how defaults work throughout this
// reader.
bool xmlIntAttribute(const XMLElement* element, const char* name, int* value) {
    const char* text = element->Attribute(name);
    return text != nullptr && xmlIntText(text, value);
}

// The frame fields an attribute of an "f" element sets.
enum class XmlFrameField {
    // An attribute the reader has no use for; both attribute loops pass over it.
    None,
    X,
    Y,
    SkewX,
    SkewY,
    ScaleX,
    ScaleY,
    Duration,
    DisplayIndex,
    ZOrder,
    TweenRotate,
    TweenEasing,
    Blend,
    Tween,
    MovementName,
    EventName,
    SoundName,
    SoundEffectName,
};

// By the first letter, then the rest: every frame has a dozen attributes,
// and comparing each with every name would cost more than reading it.
XmlFrameField xmlFrameField(const char* name, bool larkCoordinates) {
    // The names below lack the letter already matched: "kX" is tested as 'k' and "X", "lark_x" as
    // 'l' and "ark_x".
    const char* rest = name + 1;
    switch (name[0]) {
        case 'x':
            // One pair of names counts per file. From version 2.0 on a plain "x" is ignored, and
            // below it "lark_x" is, so a frame that carries both takes just the pair its version
            // calls for.
            return !larkCoordinates && *rest == '\0' ? XmlFrameField::X : XmlFrameField::None;
        case 'y':
            return !larkCoordinates && *rest == '\0' ? XmlFrameField::Y : XmlFrameField::None;
        case 'l':
            if (!larkCoordinates) return XmlFrameField::None;
            if (std::strcmp(rest, "ark_x") == 0) return XmlFrameField::X;
            if (std::strcmp(rest, "ark_y") == 0) return XmlFrameField::Y;
            return XmlFrameField::None;
        case 'k':
            if (std::strcmp(rest, "X") == 0) return XmlFrameField::SkewX;
            if (std::strcmp(rest, "Y") == 0) return XmlFrameField::SkewY;
            return XmlFrameField::None;
        case 'c':
            if (std::strcmp(rest, "X") == 0) return XmlFrameField::ScaleX;
            if (std::strcmp(rest, "Y") == 0) return XmlFrameField::ScaleY;
            return XmlFrameField::None;
        case 'd':
            if (std::strcmp(rest, "r") == 0) return XmlFrameField::Duration;
            if (std::strcmp(rest, "I") == 0) return XmlFrameField::DisplayIndex;
            return XmlFrameField::None;
        case 'z':
            return *rest == '\0' ? XmlFrameField::ZOrder : XmlFrameField::None;
        case 't':
            if (std::strcmp(rest, "wR") == 0) return XmlFrameField::TweenRotate;
            if (std::strcmp(rest, "wE") == 0) return XmlFrameField::TweenEasing;
            if (std::strcmp(rest, "weenFrame") == 0) return XmlFrameField::Tween;
            return XmlFrameField::None;
        case 'b':
            return std::strcmp(rest, "d") == 0 ? XmlFrameField::Blend : XmlFrameField::None;
        case 'm':
            return std::strcmp(rest, "ov") == 0 ? XmlFrameField::MovementName : XmlFrameField::None;
        case 'e':
            return std::strcmp(rest, "vt") == 0 ? XmlFrameField::EventName : XmlFrameField::None;
        case 's':
            if (std::strcmp(rest, "d") == 0) return XmlFrameField::SoundName;
            if (std::strcmp(rest, "dE") == 0) return XmlFrameField::SoundEffectName;
            return XmlFrameField::None;
        default:
            return XmlFrameField::None;
    }
}

// A parent track's frame as its child frames need it: the element and its
// transform in the engine's conventions.
struct XmlParentFrame {
    // Null until the first parent frame is read; decodeMovementBone uses this to tell whether
    // there is a parent transform at all.
    const XMLElement* element = nullptr;
    // Holds the parent's position and skews. The scales in the parent's element are not read, so
    // they keep the values BaseData starts with.
    BaseData transform;
};

// Walks one parsed document from readRoot downward, each decode method building one record
// together with its children. The caller of a decode method owns a reference to the result: child
// records are added to their parent record and then released, while the top-level records go to
// the context and are not released here. Methods that need a name, a known armature or frames
// return null when it is missing, and their callers test for that; the others return a record in
// each case.
class XmlArmatureReader {
public:
    explicit XmlArmatureReader(ArmatureReadContext* context) : _context(context) {}

    void readRoot(const XMLElement* root);

private:
    // The version comes from the context, so readRoot must have stored it before anything is
    // decoded.
    bool larkCoordinates() const { return _context->xmlVersion >= kXmlLarkCoordinatesVersion; }
    // The element's "name", or null with a log line naming what was skipped.
    const char* requiredName(const XMLElement* element, const char* what) const;

    ArmatureData* decodeArmature(const XMLElement* element);
    BoneData* decodeBone(const XMLElement* element);
    DisplayData* decodeBoneDisplay(const XMLElement* element);
    AnimationData* decodeAnimation(const XMLElement* element);
    MovementData* decodeMovement(const XMLElement* element, const ArmatureBoneParents& bones);
    MovementBoneData* decodeMovementBone(const XMLElement* element, const XMLElement* parentTrack);
    // The transform of a parent frame, and its "dr" into `length` when
    // present; read once for all the child frames that fall within it.
    void readParentFrame(const XMLElement* element, XmlParentFrame* parent, int64_t* length) const;
    FrameData* decodeFrame(const XMLElement* element, const XmlParentFrame* parentFrame);
    void decodeColor(const XMLElement* transform, FrameData* frame);
    TextureData* decodeTexture(const XMLElement* element);
    ContourData* decodeContour(const XMLElement* element);

    // Borrowed, not owned. It supplies the file name for log lines, holds the format version and
    // the known armatures' bones, and receives the finished records.
    ArmatureReadContext* _context;
};

// Only absence is tested, so an empty name passes. The returned text belongs to the XML document
// and must not be used after it is gone.
const char* XmlArmatureReader::requiredName(const XMLElement* element, const char* what) const {
    const char* name = element->Attribute("name");
    if (name == nullptr) {
        lark::log("DataReaderHelper: %s: a %s element (line %d) has no \"name\"; skipped",
                  lark::printableName(_context->filename).c_str(), what, element->GetLineNum());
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
        // A nameless bone gives null and is left out, while the rest of the armature is still
        // read.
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
    // A root bone has no "parent" and keeps the parent name the record starts with; decodeMovement
    // later treats an empty parent name as no parent.
    if (const char* parent = element->Attribute("parent")) {
        bone->parentName = parent;
    }
    xmlIntAttribute(element, "z", &bone->zOrder);
    for (const XMLElement* displayElement = element->FirstChildElement("d"); displayElement != nullptr;
         displayElement = displayElement->NextSiblingElement("d")) {
        // No null test is needed: a display element without a name still gives a record, so each
        // "d" element keeps its place in the bone's display list.
        DisplayData* display = decodeBoneDisplay(displayElement);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

DisplayData* XmlArmatureReader::decodeBoneDisplay(const XMLElement* element) {
    int isArmature = 0;
    DisplayData* display = nullptr;
    // A missing or unreadable "isArmature" counts as 0 and gives a sprite display.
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
    // Maps each bone of the armature to the name of its parent. decodeMovement uses it both to
    // reject tracks for unknown bones and to find parent tracks, so an animation cannot be read
    // without it. The lookup comes before the record is made, which leaves nothing to release on
    // failure.
    ArmatureBoneParents bones;
    if (!_context->findArmatureBones(name, &bones)) {
        lark::log("DataReaderHelper: %s: animation \"%s\" has no armature of its name loaded; skipped",
                  lark::printableName(_context->filename).c_str(), lark::printableName(name).c_str());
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
    // Tested before the number parse, which would find no digits in "NaN" and leave the old easing
    // in place.
    if (std::strcmp(text, "NaN") == 0) {
        *tweenEasing = 0;
        return;
    }
    // "2" is stored as 3 and "1" as 1; text without a number leaves the easing unchanged.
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

// Tracks are decoded in file order, each paired with the element of its parent bone's track in the
// same movement, wherever that stands, so a child may come before its parent. Parent frames are
// read again from the XML rather than taken from the decoded track, whose frames have by then been
// made relative to their own parent.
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
    // Read through an int so that any nonzero "lp" means looping; without the attribute the
    // record's own default stands.
    int loop = 0;
    if (xmlIntAttribute(element, "lp", &loop)) {
        movement->loop = loop != 0;
    }
    readXmlTweenEasing(element, &movement->tweenEasing);

    // The named "b" children in order, so that finding each track's parent
    // track does not read every name again.
    std::vector<std::pair<const char*, const XMLElement*>> namedTracks;
    for (const XMLElement* candidate = element->FirstChildElement("b"); candidate != nullptr;
         candidate = candidate->NextSiblingElement("b")) {
        // The name pointers refer to text inside the document, which outlives this call, so
        // nothing is copied.
        if (const char* candidateName = candidate->Attribute("name")) {
            namedTracks.emplace_back(candidateName, candidate);
        }
    }

    const XMLElement* trackElement = element->FirstChildElement("b");
    // The step to the next element differs by case, so each branch must advance trackElement
    // itself before it continues; a branch that did not would loop without end.
    while (trackElement != nullptr) {
        const char* boneName = requiredName(trackElement, "track");
        if (boneName == nullptr) {
            trackElement = trackElement->NextSiblingElement("b");
            continue;
        }
        // The first decoded track of a bone wins. A track that came back null was not added, so a
        // later one of the same name still gets its turn.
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
                lark::printableName(_context->filename).c_str(), lark::printableName(name).c_str(),
                lark::printableName(boneName).c_str());
            trackElement = trackElement->NextSiblingElement("b");
            continue;
        }
        const XMLElement* parentTrack = nullptr;
        // A bone without a parent has its frames stored as they are. The same happens when the
        // parent has no track in this movement, since parentTrack then stays null.
        if (!bone->second.empty()) {
            for (const auto& candidate : namedTracks) {
                if (bone->second == candidate.first) {
                    parentTrack = candidate.second;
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
    // Tested before the track is made. It also ensures that at least one frame exists when the
    // closing frame is copied from the last one below.
    if (element->FirstChildElement("f") == nullptr) {
        const char* trackName = element->Attribute("name");
        lark::log("DataReaderHelper: %s: track \"%s\" has no frames; skipped",
                  lark::printableName(_context->filename).c_str(),
                  lark::printableName(trackName != nullptr ? trackName : "").c_str());
        return nullptr;
    }
    auto* track = new MovementBoneData();
    track->init();
    xmlFloatAttribute(element, "sc", &track->scale);
    float delay = 0.0f;
    // A positive delay is stored one less, so 3 becomes 2 and 1 becomes 0; zero and negative
    // delays are stored unchanged.
    if (xmlFloatAttribute(element, "dl", &delay)) {
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    // Not null here: decodeMovement passes only tracks whose name it has already read, and a
    // std::string must not be assigned a null pointer.
    track->name = element->Attribute("name");

    // The parent track's frames are walked in step with this track's: the
    // next one is taken while the running total lies outside the current.
    const XMLElement* nextParent = parentTrack != nullptr ? parentTrack->FirstChildElement("f") : nullptr;
    XmlParentFrame parentFrame;
    // Wide enough that no sum of int durations overflows.
    int64_t total = 0;
    // The current parent frame covers the positions from parentStart up to, but not including,
    // parentStart + parentLength. Both start at 0, so the first parent frame read begins at 0.
    int64_t parentStart = 0;
    int64_t parentLength = 0;
    for (const XMLElement* frameElement = element->FirstChildElement("f"); frameElement != nullptr;
         frameElement = frameElement->NextSiblingElement("f")) {
        // With parent durations 4 and 6 and child durations 3, 3 and 4, the child frames start at
        // 0, 3 and 6. The first two fall within the parent's first frame, 0 to 4; at 6 the second
        // is read and covers 4 to 10. The test for a null element forces the first read. Once the
        // parent's frames run out, the last one serves the remaining child frames, and the loop
        // cannot run on.
        while (nextParent != nullptr && (parentFrame.element == nullptr || total < parentStart ||
                                         total >= parentStart + parentLength)) {
            // Moved on before the read, while parentLength still belongs to the frame being left.
            parentStart += parentLength;
            readParentFrame(nextParent, &parentFrame, &parentLength);
            nextParent = nextParent->NextSiblingElement("f");
        }
        FrameData* frame = decodeFrame(frameElement, parentFrame.element != nullptr ? &parentFrame : nullptr);
        track->addFrameData(frame);
        frame->release();
        // The frame is still valid after the release, because the track holds it. Its position is
        // the sum of the durations before it, so it is set before the total grows: durations 3, 3
        // and 4 give 0, 3 and 6. The integer total is used because a float, such as
        // track->duration, cannot hold every whole number above 16777216.
        frame->frameIndex = armature_track::toFramePosition(double(total));
        total += frame->duration;
        track->duration = static_cast<float>(total);
    }

    // Done once the whole track is read, as each frame is compared with its neighbour. The skews
    // are relative to the parent by now, which are the values the tween will work on.
    armature_track::unwrapSkews(track);
    armature_track::appendClosingFrame(track);
    // Checked last so that the closing frame is covered too. A negative "dr" can make positions
    // fall back: durations 5 and -2 give frames at 0 and 5 and a closing frame at 3, and the track
    // is dropped.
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
    // An attribute that is absent or not a number keeps the caller's default. A multiplier of 50
    // with an offset of 20 comes to about 147.5 and is stored as 147. The result is held to the
    // int range, not to 0 to 255.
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
    // For these three channels one of the two attributes is enough, and the absent one counts as
    // 0: "aM" of 50 alone gives 127.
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

void XmlArmatureReader::readParentFrame(const XMLElement* element, XmlParentFrame* parent,
                                        int64_t* length) const {
    parent->element = element;
    BaseData& transform = parent->transform;
    // One XmlParentFrame is reused for the whole parent track, so its fields are cleared first;
    // otherwise an attribute missing from this element would keep the previous frame's number.
    transform.x = 0.0f;
    transform.y = 0.0f;
    transform.skewX = 0.0f;
    transform.skewY = 0.0f;
    const bool lark = larkCoordinates();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        switch (xmlFrameField(attribute->Name(), lark)) {
            case XmlFrameField::X:
                xmlFloatText(attribute->Value(), &transform.x);
                break;
            case XmlFrameField::Y:
                xmlFloatText(attribute->Value(), &transform.y);
                break;
            case XmlFrameField::SkewX:
                xmlFloatText(attribute->Value(), &transform.skewX);
                break;
            case XmlFrameField::SkewY:
                xmlFloatText(attribute->Value(), &transform.skewY);
                break;
            case XmlFrameField::Duration: {
                // Parsed into a local int because the length is 64 bits wide. Without a readable
                // "dr" the length stays as it was, so the previous parent frame's length counts
                // for this one as well.
                int duration = 0;
                if (xmlIntText(attribute->Value(), &duration)) *length = duration;
                break;
            }
            default:
                break;
        }
    }
    // Converted after the loop, which is harmless for absent attributes because they are 0. The
    // signs must match those in decodeFrame, since the two transforms are combined there: 90
    // degrees becomes about 1.57 in skew x and about -1.57 in skew y.
    transform.y = -transform.y;
    transform.skewX *= kXmlDegreesToRadians;
    transform.skewY *= -kXmlDegreesToRadians;
}

// The "tweenFrame" flag: the words every file uses read directly, anything
// else as tinyxml2 reads a bool.
void readXmlTweenFlag(const tinyxml2::XMLAttribute* attribute, bool* isTween) {
    const char* text = attribute->Value();
    if (std::strcmp(text, "true") == 0) {
        *isTween = true;
    } else if (std::strcmp(text, "false") == 0) {
        *isTween = false;
    } else {
        // Text that tinyxml2 cannot read as a bool leaves the flag as it was.
        attribute->QueryBoolValue(isTween);
    }
}

// Fills the frame in whatever order the attributes stand, so no case may depend on another having
// run. The change to the parent's space comes last, because it needs the position and both skews
// in their final units.
FrameData* XmlArmatureReader::decodeFrame(const XMLElement* element, const XmlParentFrame* parentFrame) {
    auto* frame = new FrameData();
    // One pass over the attributes: a frame has a dozen, and looking each
    // name up would scan them all every time.
    const bool lark = larkCoordinates();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        switch (xmlFrameField(attribute->Name(), lark)) {
            case XmlFrameField::X:
                xmlFloatText(attribute->Value(), &frame->x);
                break;
            case XmlFrameField::Y:
                // The sign is turned only when a number was read, so unreadable text leaves the
                // default as it is. The two skew cases convert under the same condition.
                if (xmlFloatText(attribute->Value(), &frame->y)) frame->y = -frame->y;
                break;
            case XmlFrameField::SkewX:
                if (xmlFloatText(attribute->Value(), &frame->skewX)) frame->skewX *= kXmlDegreesToRadians;
                break;
            case XmlFrameField::SkewY:
                if (xmlFloatText(attribute->Value(), &frame->skewY)) frame->skewY *= -kXmlDegreesToRadians;
                break;
            case XmlFrameField::ScaleX:
                xmlFloatText(attribute->Value(), &frame->scaleX);
                break;
            case XmlFrameField::ScaleY:
                xmlFloatText(attribute->Value(), &frame->scaleY);
                break;
            case XmlFrameField::Duration:
                // An absent or unreadable "dr" leaves the record's default duration, which
                // decodeMovementBone then adds to its running total.
                xmlIntText(attribute->Value(), &frame->duration);
                break;
            case XmlFrameField::DisplayIndex:
                xmlIntText(attribute->Value(), &frame->displayIndex);
                break;
            case XmlFrameField::ZOrder:
                xmlIntText(attribute->Value(), &frame->zOrder);
                break;
            case XmlFrameField::TweenRotate:
                xmlFloatText(attribute->Value(), &frame->tweenRotate);
                break;
            case XmlFrameField::TweenEasing:
                readXmlTweenEasingText(attribute->Value(), &frame->tweenEasing);
                break;
            case XmlFrameField::Blend: {
                int blendType = 0;
                // A frame without a readable "bd" keeps the record's own blend function;
                // premultiplied alpha is chosen here just for a number that xmlBlendFunc does not
                // list.
                if (xmlIntText(attribute->Value(), &blendType)) frame->blendFunc = xmlBlendFunc(blendType);
                break;
            }
            case XmlFrameField::Tween:
                readXmlTweenFlag(attribute, &frame->isTween);
                break;
            case XmlFrameField::MovementName:
                frame->movementName = attribute->Value();
                break;
            case XmlFrameField::EventName:
                frame->eventName = attribute->Value();
                break;
            case XmlFrameField::SoundName:
                frame->soundName = attribute->Value();
                break;
            case XmlFrameField::SoundEffectName:
                frame->soundEffectName = attribute->Value();
                break;
            // The cases cover every value of the enum without a default, so a compiler can warn
            // when a new field is added but not handled here.
            case XmlFrameField::None:
                break;
        }
    }

    if (const XMLElement* transform = element->FirstChildElement("colorTransform")) {
        decodeColor(transform, frame);
    }

    // Both transforms are still in world space here and already in the engine's units. Without a
    // parent frame the values are kept as read.
    if (parentFrame != nullptr) {
        TransformMath::makeRelativeToParent(frame, &parentFrame->transform);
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
    // Pivots come in the same units as the size and become fractions of it, with y counted from
    // the other edge. A 200 by 100 image with its pivot at 50, 25 gives 0.25 and 0.75.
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
        // The y sign is turned as it is for frames. A vertex that lacks a coordinate gets 0 for it
        // and is still added, so the outline keeps its number of points.
        contour->addVertex(lark::Vec2(x, -y));
    }
    return contour;
}

// The order matters. The version comes first because it selects the attribute names for positions
// and pivots, and the armatures come before the animations because decodeAnimation asks the
// context for an armature's bones. Each of the three sections may be absent.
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
    // Owns the elements and the attribute text the reader points into, so it must live until
    // readRoot returns. The arguments have entities turned into characters and keep white space in
    // text as it stands.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // The whole text is parsed before the reader runs, so a file that breaks off halfway adds
    // nothing to the context.
    if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        lark::log("DataReaderHelper: %s is not XML (%s); nothing added",
                  lark::printableName(context->filename).c_str(), document.ErrorStr());
        return;
    }
    const XMLElement* root = document.RootElement();
    // A document can parse without an element, for instance when it holds just a comment.
    if (root == nullptr) {
        return;
    }
    XmlArmatureReader(context).readRoot(root);
}

}  // namespace larkstudio
