/*
 * Reads the property list of a node from a document and puts the values on the node. The values
 * lie in one stream, so readProperties() takes entries strictly in order; parseAndApply() picks a
 * parse method by kind, then an apply method that chooses by name. Parse methods consume and
 * resolve a value and give the animation manager the base values of animated properties. Apply
 * methods set the node, fill _customProperties or log the name. Loaders for particular nodes
 * override these and hand back names they do not know. Once the reader has failed, reading stops.
 */
#include "lark/builder/NodeLoader.h"

#include "lark/actions/Animation.h"
#include "lark/actions/AnimationCache.h"
#include "lark/base/LegacyArray.h"
#include "lark/base/LegacyString.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/RefArray.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBFile.h"
#include "lark/builder/LKBPlacement.h"
#include "lark/builder/LKBReader.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {

namespace {

// True when the node's user object is an array of texts holding the name:
// the extra properties a nested document exposed on its root.
bool exposesProperty(lark::Node* node, const std::string& name) {
    // The cast gives null both for a node without a user object and for one whose user object is
    // something else; neither exposes anything.
    auto* names = dynamic_cast<lark::__Array*>(node->getUserObject());
    if (names == nullptr || names->getData() == nullptr) {
        return false;
    }
    const lark::RefArray* items = names->getData();
    for (int64_t i = 0; i < items->count; ++i) {
        auto* text = dynamic_cast<lark::__String*>(items->items[i]);
        // Items that are not texts are skipped, so they neither match nor end the search.
        if (text != nullptr && name == text->getCString()) {
            return true;
        }
    }
    return false;
}

// Records the name of an extra property of a document root, for the
// documents that nest this one.
void exposeProperty(lark::Node* root, const std::string& name) {
    auto* names = dynamic_cast<lark::__Array*>(root->getUserObject());
    // A user object of another type is replaced by a new array here. When no array can be created,
    // the name is simply not recorded.
    if (names == nullptr) {
        names = lark::__Array::create();
        if (names == nullptr) {
            return;
        }
        root->setUserObject(names);
    }
    // A repeated name is added again, which does no harm to exposesProperty(), as it stops at the
    // first match.
    names->addObject(lark::__String::create(name));
}

lark::Vec2 readPair(LKBReader* reader) {
    // Two statements fix the order of the reads; as arguments of one constructor call they could
    // be evaluated in either order and swap x and y.
    const float x = reader->readPackedFloat();
    const float y = reader->readPackedFloat();
    return lark::Vec2(x, y);
}

lark::Color4F readColor4F(LKBReader* reader) {
    lark::Color4F color;
    color.r = reader->readPackedFloat();
    color.g = reader->readPackedFloat();
    color.b = reader->readPackedFloat();
    color.a = reader->readPackedFloat();
    return color;
}

// The object a callback of this kind resolves against; null when there is
// none to resolve, and always in a script-controlled document, which hands
// the name, node and events to the script side instead (a control callback
// of any kind but the document's goes to the owner's lists there).
lark::Ref* callbackTarget(lark::Node* node, LKBReader* reader, LKBTargetKind kind, const std::string& name,
                          int32_t events, bool anyKindToOwner) {
    // A callback without a target, or one whose record was not read whole, must not reach the
    // script lists either.
    if (kind == LKBTargetKind::NONE || reader->hasFailed()) {
        return nullptr;
    }
    // Comes before the test for an empty name, so the script side is also given callbacks without
    // a name. Node, name and events are added together, which keeps the three lists in step: entry
    // i of each belongs to the same callback.
    if (reader->isScriptControlled()) {
        if (kind == LKBTargetKind::DOCUMENT) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            reader->addDocumentCallbackControlEvents(events);
        } else if (kind == LKBTargetKind::OWNER || anyKindToOwner) {
            // A kind of 7, say, lands here for a control callback, which passes anyKindToOwner,
            // but is recorded nowhere for a menu callback.
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(events);
        }
        return nullptr;
    }
    if (name.empty()) {
        return nullptr;
    }
    if (kind == LKBTargetKind::DOCUMENT) {
        return reader->getAnimationManager()->getRootNode();
    }
    // An unknown kind ends as null, like a document without an owner.
    return kind == LKBTargetKind::OWNER ? reader->getOwner() : nullptr;
}

}  // namespace

NodeLoader* NodeLoader::create() {
    auto* loader = new (std::nothrow) NodeLoader();
    if (loader != nullptr) {
        loader->autorelease();
    }
    return loader;
}

// Makes the node and empties _customProperties for it. The map belongs to the loader and not to
// the node, so a node's custom properties must be taken before the same loader builds another one.
lark::Node* NodeLoader::buildNode(lark::Node* parent, LKBReader* reader) {
    lark::Node* node = makeNode(parent, reader);
    // Most nodes have none: an empty map is left as it is.
    if (!_customProperties.empty()) {
        _customProperties.clear();
    }
    return node;
}

lark::Node* NodeLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::Node::create();
}

// Only logs: the value has been consumed by now, so the entries after it can still be read and the
// reader is not failed.
void NodeLoader::unexpectedProperty(const std::string& name) {
    lark::log("Unexpected property: '%s'!\n", lark::printableName(name).c_str());
}

// Reads both counts, then the regular entries followed by the extra ones. False means the reader
// failed; properties applied up to then stay on the node.
bool NodeLoader::readProperties(lark::Node* node, lark::Node* parent, LKBReader* reader) {
    // Widened through uint32_t, so a count can not turn negative: a packed -1 becomes 4294967295.
    // The sum of two such counts still fits in 64 bits, and a count larger than the data ends at
    // the failure checks in the loop.
    const int64_t regularCount = static_cast<uint32_t>(reader->readPackedInt(false));
    const int64_t extraCount = static_cast<uint32_t>(reader->readPackedInt(false));
    if (reader->hasFailed()) {
        return false;
    }
    lark::Node* target = node;
    bool forwarding = false;
    for (int64_t i = 0; i < regularCount + extraCount; ++i) {
        const int32_t kind = reader->readPackedInt(false);
        const std::string& name = reader->readStringRefInPlace();
        // An entry for another platform is still parsed, because its value carries no length to
        // skip by; with a platform byte of 2, apply is false and the value is dropped after
        // reading.
        const uint8_t platform = reader->readRawByte();
        if (reader->hasFailed()) {
            return false;
        }
        const bool extra = i >= regularCount;
        bool apply = platform == 0 || platform == 1;
        // Looked for at the extra entries, since the nested root has to come from a property read
        // before them. Once found, it stays the target for the rest of the loop, which holds
        // nothing but extra entries.
        if (extra && !forwarding) {
            auto* placeholder = dynamic_cast<LKBFile*>(node);
            if (placeholder != nullptr && placeholder->getNestedRoot() != nullptr) {
                target = placeholder->getNestedRoot();
                forwarding = true;
            }
        }
        if (forwarding) {
            // A name the nested root did not expose is parsed and then dropped, so a document can
            // change only those properties of a nested one that were offered to it.
            apply = apply && exposesProperty(target, name);
        } else if (extra && node == reader->getAnimationManager()->getRootNode()) {
            // On the document's own root an extra property is recorded for a document that may
            // nest this one, and is applied here as well. It is recorded whatever its platform
            // byte says.
            exposeProperty(node, name);
        }
        // Must come before the cast to the enum. The length of an unknown kind's value can not be
        // told, so there is no way to find the next entry and the whole read fails: 27 is the last
        // kind accepted, 28 is refused.
        if (kind < 0 || kind >= kLKBPropertyKindCount) {
            lark::log("Unexpected property type: '%d'!\n", kind);
            reader->fail();
            return false;
        }
        // The parse methods also get the target, so base values of a forwarded property are
        // registered for the nested root and not for its placeholder. The parent stays that of the
        // placeholder.
        parseAndApply(static_cast<LKBPropertyKind>(kind), target, parent, name, apply, reader);
        if (reader->hasFailed()) {
            return false;
        }
    }
    return true;
}

// Reads one value by its kind and hands it to the matching apply method. For a FONT_FILE named
// "fntFile" on a bitmap-font label, parseFontFile() reads the string, the root path goes in front,
// and LabelBMFontLoader::applyFontFile() sets it on the label.
void NodeLoader::parseAndApply(LKBPropertyKind kind, lark::Node* node, lark::Node* parent,
                               const std::string& name, bool apply, LKBReader* reader) {
    // Each case parses always and applies only a value read whole.
#define LKB_PARSE_APPLY(ParseCall, Apply)             \
    {                                                 \
        auto value = ParseCall;                       \
        if (apply && !reader->hasFailed()) {          \
            Apply(node, parent, name, value, reader); \
        }                                             \
        return;                                       \
    }
    // There is no default: readProperties() has already refused numbers outside the enum. Each
    // case returns by itself, through the macro or after its call, so none falls into the next.
    switch (kind) {
        case LKBPropertyKind::POSITION:
            LKB_PARSE_APPLY(parsePosition(node, parent, reader, name), applyPosition)
        case LKBPropertyKind::SIZE:
            LKB_PARSE_APPLY(parseSize(node, parent, reader), applySize)
        case LKBPropertyKind::POINT:
            LKB_PARSE_APPLY(parsePoint(node, parent, reader), applyPoint)
        case LKBPropertyKind::LOCKED_POINT:
            LKB_PARSE_APPLY(parseLockedPoint(node, parent, reader), applyLockedPoint)
        case LKBPropertyKind::SCALE_PAIR:
            LKB_PARSE_APPLY(parseScalePair(node, parent, reader, name), applyScalePair)
        case LKBPropertyKind::DEGREES:
            LKB_PARSE_APPLY(parseDegrees(node, parent, reader, name), applyDegrees)
        case LKBPropertyKind::INTEGER:
            LKB_PARSE_APPLY(parseInteger(node, parent, reader), applyInteger)
        case LKBPropertyKind::FLOAT:
            LKB_PARSE_APPLY(parseFloat(node, parent, reader), applyFloat)
        case LKBPropertyKind::FLOAT_WITH_VARIANCE:
            LKB_PARSE_APPLY(parseFloatWithVariance(node, parent, reader), applyFloatWithVariance)
        case LKBPropertyKind::FLAG:
            LKB_PARSE_APPLY(parseFlag(node, parent, reader, name), applyFlag)
        case LKBPropertyKind::SPRITE_FRAME:
            LKB_PARSE_APPLY(parseSpriteFrame(node, parent, reader, name), applySpriteFrame)
        case LKBPropertyKind::TEXTURE:
            LKB_PARSE_APPLY(parseTexture(node, parent, reader), applyTexture)
        case LKBPropertyKind::BYTE:
            LKB_PARSE_APPLY(parseByte(node, parent, reader, name), applyByte)
        case LKBPropertyKind::COLOR:
            LKB_PARSE_APPLY(parseColor(node, parent, reader, name), applyColor)
        case LKBPropertyKind::COLOR_WITH_VARIANCE:
            LKB_PARSE_APPLY(parseColorWithVariance(node, parent, reader), applyColorWithVariance)
        case LKBPropertyKind::FLIP_PAIR:
            LKB_PARSE_APPLY(parseFlipPair(node, parent, reader), applyFlipPair)
        case LKBPropertyKind::BLEND_FUNC:
            LKB_PARSE_APPLY(parseBlendFunc(node, parent, reader), applyBlendFunc)
        case LKBPropertyKind::FONT_FILE:
            // The root path is added here and not in parseFontFile(), which returns the string as
            // the document has it; an override of that method must not add it again.
            LKB_PARSE_APPLY(reader->getLKBRootPath() + parseFontFile(node, parent, reader), applyFontFile)
        case LKBPropertyKind::TEXT:
            LKB_PARSE_APPLY(parseText(node, parent, reader), applyText)
        case LKBPropertyKind::FONT_NAME:
            LKB_PARSE_APPLY(parseFontName(node, parent, reader), applyFontName)
        case LKBPropertyKind::LABELED_INTEGER:
            LKB_PARSE_APPLY(parseLabeledInteger(node, parent, reader), applyLabeledInteger)
        case LKBPropertyKind::SELECTOR:
            // The two callback kinds stay outside the macro because their parse methods fill a
            // binding and return whether it was resolved.
            applySelectorProperty(node, parent, name, apply, reader);
            return;
        case LKBPropertyKind::ANIMATION:
            LKB_PARSE_APPLY(parseAnimation(node, parent, reader), applyAnimation)
        case LKBPropertyKind::NESTED_FILE:
            LKB_PARSE_APPLY(parseNestedFile(node, parent, reader), applyNestedFile)
        case LKBPropertyKind::STRING:
            LKB_PARSE_APPLY(parseString(node, parent, reader), applyString)
        case LKBPropertyKind::CONTROL_SELECTOR:
            applyControlSelectorProperty(node, parent, name, apply, reader);
            return;
        case LKBPropertyKind::SCALED_FLOAT:
            LKB_PARSE_APPLY(parseScaledFloat(node, parent, reader), applyScaledFloat)
        case LKBPropertyKind::FLOAT_PAIR:
            LKB_PARSE_APPLY(parseFloatPair(node, parent, reader), applyFloatPair)
    }
#undef LKB_PARSE_APPLY
}

void NodeLoader::applySelectorProperty(lark::Node* node, lark::Node* parent, const std::string& name,
                                       bool apply, LKBReader* reader) {
    LKBSelectorBinding binding;
    const bool resolved = parseSelector(node, parent, reader, &binding);
    if (apply && !reader->hasFailed()) {
        // An unresolved callback still goes on, as null, so that the apply method sees the name
        // and can log an unknown one. The binding lives on this stack frame, so an apply method
        // may copy from it but not keep the pointer.
        applySelector(node, parent, name, resolved ? &binding : nullptr, reader);
    }
}

void NodeLoader::applyControlSelectorProperty(lark::Node* node, lark::Node* parent, const std::string& name,
                                              bool apply, LKBReader* reader) {
    LKBControlBinding binding;
    const bool resolved = parseControlSelector(node, parent, reader, &binding);
    // Unlike a menu callback, an unresolved control callback is dropped here, so
    // applyControlSelector() is always called with a handler.
    if (apply && resolved && !reader->hasFailed()) {
        applyControlSelector(node, parent, name, &binding, reader);
    }
}

// --- parse

lark::Vec2 NodeLoader::parsePosition(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                     const std::string& name) {
    // The order in the data is x, y, type; the type must be read before the pair can be resolved.
    const lark::Vec2 point = readPair(reader);
    const int32_t type = reader->readPackedInt(false);
    LKBAnimationManager* manager = reader->getAnimationManager();
    const lark::Vec2 position = absolutePosition(point, type, manager->getContainerSize(parent));
    // The position is set during parsing too, and applyPosition() sets the same value again when
    // the entry is applied.
    node->setPosition(position);
    const uint32_t animated = reader->animatedNameId(name);
    if (animated != LKBReader::kNoString) {
        // The manager is given the document's own numbers and their type, not the resolved
        // position, so the base pair is not tied to the container's present size.
        manager->setBasePair(point.x, point.y, type, node, animated);
    }
    return position;
}

// Resolves the two numbers against the parent's container by their type. Sizes register no base
// value, so the name is not needed here.
lark::Size NodeLoader::parseSize(lark::Node* /*node*/, lark::Node* parent, LKBReader* reader) {
    const lark::Vec2 numbers = readPair(reader);
    const int32_t type = reader->readPackedInt(false);
    const lark::Size container = reader->getAnimationManager()->getContainerSize(parent);
    return relativeSize(lark::Size(numbers.x, numbers.y), type, container);
}

lark::Vec2 NodeLoader::parsePoint(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return readPair(reader);
}

lark::Vec2 NodeLoader::parseLockedPoint(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return readPair(reader);
}

lark::Vec2 NodeLoader::parseScalePair(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                                      const std::string& name) {
    const lark::Vec2 numbers = readPair(reader);
    const int32_t type = reader->readPackedInt(false);
    // As with positions, the node is scaled while parsing and the base pair keeps the unscaled
    // numbers with their type. The returned pair has the type worked in, ready for
    // applyScalePair().
    applyRelativeScale(node, numbers.x, numbers.y, type);
    const uint32_t animated = reader->animatedNameId(name);
    if (animated != LKBReader::kNoString) {
        reader->getAnimationManager()->setBasePair(numbers.x, numbers.y, type, node, animated);
    }
    return scaledPair(numbers.x, numbers.y, type);
}

float NodeLoader::parseDegrees(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                               const std::string& name) {
    const float degrees = reader->readPackedFloat();
    const uint32_t animated = reader->animatedNameId(name);
    // kNoString means that no sequence animates this name, and then nothing is registered.
    if (animated != LKBReader::kNoString) {
        reader->getAnimationManager()->setBaseNumber(degrees, node, animated);
    }
    return degrees;
}

int32_t NodeLoader::parseInteger(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    // The flag is true for integer values, whereas counts, kinds and type codes are read with
    // false; a mismatch would decode a different number from the same data.
    return reader->readPackedInt(true);
}

int32_t NodeLoader::parseLabeledInteger(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readPackedInt(true);
}

float NodeLoader::parseFloat(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readPackedFloat();
}

LKBFloatPair NodeLoader::parseFloatWithVariance(lark::Node* /*node*/, lark::Node* /*parent*/,
                                                LKBReader* reader) {
    const lark::Vec2 pair = readPair(reader);
    // The pair keeps the order of the data, first and then second; applyFloatWithVariance() in a
    // particular loader gives the two their meaning.
    return LKBFloatPair{pair.x, pair.y};
}

LKBFloatPair NodeLoader::parseFloatPair(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    const lark::Vec2 pair = readPair(reader);
    return LKBFloatPair{pair.x, pair.y};
}

bool NodeLoader::parseFlag(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                           const std::string& name) {
    const bool flag = reader->readFlag();
    const uint32_t animated = reader->animatedNameId(name);
    if (animated != LKBReader::kNoString) {
        // The base value is stored as a boolean Value under the name's id, apart from whether the
        // property itself is applied.
        reader->getAnimationManager()->setBaseValueById(lark::Value(flag), node, animated);
    }
    return flag;
}

lark::SpriteFrame* NodeLoader::parseSpriteFrame(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                                                const std::string& name) {
    lark::SpriteFrame* frame = reader->readSpriteFrame();
    // A frame that could not be found is not registered, so the manager gets no null object. The
    // frame is returned either way and the apply methods have to expect null.
    if (frame != nullptr && reader->isAnimated(name)) {
        reader->getAnimationManager()->setObject(frame, node, name);
    }
    return frame;
}

lark::Texture2D* NodeLoader::parseTexture(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readTexture();
}

uint8_t NodeLoader::parseByte(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                              const std::string& name) {
    const uint8_t byte = reader->readRawByte();
    const uint32_t animated = reader->animatedNameId(name);
    if (animated != LKBReader::kNoString) {
        reader->getAnimationManager()->setBaseValueById(lark::Value(byte), node, animated);
    }
    return byte;
}

lark::Color3B NodeLoader::parseColor(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                                     const std::string& name) {
    // Read into locals first, in the order red, green, blue, as the values are needed both for the
    // base value and for the result.
    const uint8_t r = reader->readRawByte();
    const uint8_t g = reader->readRawByte();
    const uint8_t b = reader->readRawByte();
    if (reader->isAnimated(name)) {
        // A colour's base value is a map with the keys "r", "g" and "b". It is built only for an
        // animated name, which spares other colours the map.
        lark::ValueMap channels{{"r", lark::Value(r)}, {"g", lark::Value(g)}, {"b", lark::Value(b)}};
        reader->getAnimationManager()->setBaseValue(lark::Value(std::move(channels)), node, name);
    }
    return lark::Color3B(r, g, b);
}

LKBColorPair NodeLoader::parseColorWithVariance(lark::Node* /*node*/, lark::Node* /*parent*/,
                                                LKBReader* reader) {
    LKBColorPair pair;
    // Eight floats in a row: the four of the value, then the four of its variance.
    pair.value = readColor4F(reader);
    pair.variance = readColor4F(reader);
    return pair;
}

LKBFloatPair NodeLoader::parseFlipPair(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    const bool x = reader->readFlag();
    const bool y = reader->readFlag();
    // The two flags travel as floats to share the pair type: true and false become 1.0 and 0.0,
    // which an apply method has to turn back into flags.
    return LKBFloatPair{x ? 1.0f : 0.0f, y ? 1.0f : 0.0f};
}

lark::BlendFunc NodeLoader::parseBlendFunc(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    lark::BlendFunc blend;
    blend.src = static_cast<uint32_t>(reader->readPackedInt(false));
    blend.dst = static_cast<uint32_t>(reader->readPackedInt(false));
    return blend;
}

std::string NodeLoader::parseFontFile(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readStringRef();
}

std::string NodeLoader::parseString(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readStringRef();
}

std::string NodeLoader::parseText(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readStringRef();
}

std::string NodeLoader::parseFontName(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    return reader->readStringRef();
}

bool NodeLoader::parseSelector(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                               LKBSelectorBinding* binding) {
    // The name and the kind are both read before anything is decided, so the reader stands at the
    // next entry even when there is no target.
    const std::string name = reader->readStringRef();
    // The enum is based on int32_t, so the cast can hold a number that is none of its kinds;
    // callbackTarget() deals with those.
    const auto kind = static_cast<LKBTargetKind>(reader->readPackedInt(false));
    // A menu callback has no event set in the data, so a fixed 1 goes to the script lists to keep
    // them in step.
    lark::Ref* target = callbackTarget(node, reader, kind, name, 1, false);
    if (target == nullptr) {
        return false;
    }
    LKBMenuHandler handler = nullptr;
    // The target is asked first, if it can resolve names itself; the reader's resolver is tried
    // only when that gives no handler, so a target's own answer wins.
    if (auto* resolver = dynamic_cast<LKBSelectorResolver*>(target)) {
        handler = resolver->resolveMenuItemSelector(target, name.c_str());
    }
    if (handler == nullptr && reader->getSelectorResolver() != nullptr) {
        handler = reader->getSelectorResolver()->resolveMenuItemSelector(target, name.c_str());
    }
    binding->handler = handler;
    binding->target = target;
    // The binding is filled even when no handler was found, so a caller must go by the result and
    // not by the target being set.
    return handler != nullptr;
}

bool NodeLoader::parseControlSelector(lark::Node* node, lark::Node* /*parent*/, LKBReader* reader,
                                      LKBControlBinding* binding) {
    const std::string name = reader->readStringRef();
    const auto kind = static_cast<LKBTargetKind>(reader->readPackedInt(false));
    // The events follow the kind in the data and are read before the early return below; left
    // unread, they would be taken for the start of the next property.
    const int32_t events = reader->readPackedInt(false);
    // With true, a script-controlled document gets a control callback of an unknown kind in the
    // owner's lists.
    lark::Ref* target = callbackTarget(node, reader, kind, name, events, true);
    if (target == nullptr) {
        return false;
    }
    LKBControlHandler handler = nullptr;
    if (auto* resolver = dynamic_cast<LKBSelectorResolver*>(target)) {
        handler = resolver->resolveControlSelector(target, name.c_str());
    }
    if (handler == nullptr && reader->getSelectorResolver() != nullptr) {
        handler = reader->getSelectorResolver()->resolveControlSelector(target, name.c_str());
    }
    binding->handler = handler;
    binding->target = target;
    binding->controlEvents = events;
    return handler != nullptr;
}

lark::Animation* NodeLoader::parseAnimation(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    // File and animation name are separate statements, so the file is read first. Both are read
    // before any return, which keeps the reader at the next entry.
    const std::string file = LKBReader::lastPathEntry(reader->getLKBRootPath() + reader->readStringRef());
    const std::string name = LKBReader::lastPathEntry(reader->readStringRef());
    // Without a name there is nothing to look up, so the file is not loaded into the cache either.
    if (name.empty() || reader->hasFailed()) {
        return nullptr;
    }
    lark::AnimationCache* cache = lark::AnimationCache::getInstance();
    // The file has to be added before the lookup, which then searches the shared cache by name
    // alone.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

lark::Node* NodeLoader::parseNestedFile(lark::Node* /*node*/, lark::Node* parent, LKBReader* reader) {
    const std::string name = reader->readStringRef();
    // A name that was not read whole must not start the reading of another document.
    if (reader->hasFailed()) {
        return nullptr;
    }
    return reader->readNestedDocument(name, parent);
}

float NodeLoader::parseScaledFloat(lark::Node* /*node*/, lark::Node* /*parent*/, LKBReader* reader) {
    const float value = reader->readPackedFloat();
    const int32_t type = reader->readPackedInt(false);
    // Type 1 follows the resolution: 12 at a scale of 2 gives 24. With any other type the 12 stays
    // as it is.
    return type == 1 ? value * currentResolutionScale() : value;
}

// --- apply

void NodeLoader::applyPosition(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                               const lark::Vec2& value, LKBReader* /*reader*/) {
    // NodeLoader ends the chain of loaders: a name that is not known here either is logged and its
    // value dropped.
    if (isNamed(name, "position")) {
        node->setPosition(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyPoint(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                            const lark::Vec2& value, LKBReader* /*reader*/) {
    if (isNamed(name, "anchorPoint")) {
        node->setAnchorPoint(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyLockedPoint(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                  const lark::Vec2& /*value*/, LKBReader* /*reader*/) {
    // Nodes in general have no property of this kind, so any name is unexpected unless a
    // particular loader overrides the method.
    unexpectedProperty(name);
}

void NodeLoader::applySize(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                           const lark::Size& value, LKBReader* /*reader*/) {
    if (isNamed(name, "contentSize")) {
        node->setContentSize(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyScalePair(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                                const lark::Vec2& value, LKBReader* /*reader*/) {
    if (isNamed(name, "scale")) {
        // The values already include the scaling from scaledPair(), so they are set as they are.
        node->setScaleX(value.x);
        node->setScaleY(value.y);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyFloat(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                            float value, LKBReader* /*reader*/) {
    // Floats, integers, flags and strings with unknown names are kept instead of logged, as
    // properties for the document's own classes. A name that comes twice keeps the later value.
    _customProperties[name] = lark::Value(value);
}

void NodeLoader::applyDegrees(lark::Node* node, lark::Node* /*parent*/, const std::string& name, float value,
                              LKBReader* /*reader*/) {
    if (isNamed(name, "rotation")) {
        node->setRotation(value);
    } else if (isNamed(name, "rotationX")) {
        // The two single-axis rotations are set as rotation skews, and "rotation" as one angle.
        node->setRotationSkewX(value);
    } else if (isNamed(name, "rotationY")) {
        node->setRotationSkewY(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyScaledFloat(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                  float /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyInteger(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                              int32_t value, LKBReader* /*reader*/) {
    if (isNamed(name, "tag")) {
        node->setTag(value);
    } else {
        // "tag" is the one integer a plain node knows, so it never shows up among the custom
        // properties.
        _customProperties[name] = lark::Value(value);
    }
}

void NodeLoader::applyLabeledInteger(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                     int32_t /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyFloatWithVariance(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                        const LKBFloatPair& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyFloatPair(lark::Node* node, lark::Node* /*parent*/, const std::string& name,
                                const LKBFloatPair& value, LKBReader* /*reader*/) {
    if (isNamed(name, "skew")) {
        // Both numbers are set as read; no type code comes with this kind, so nothing is scaled.
        node->setSkewX(value.first);
        node->setSkewY(value.second);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyFlag(lark::Node* node, lark::Node* /*parent*/, const std::string& name, bool value,
                           LKBReader* /*reader*/) {
    if (isNamed(name, "visible")) {
        node->setVisible(value);
    } else if (isNamed(name, "ignoreAnchorPointForPosition")) {
        node->setIgnoreAnchorPointForPosition(value);
    } else {
        // A loader that overrides this method has to pass unknown flags on, or they are lost to
        // the custom properties.
        _customProperties[name] = lark::Value(value);
    }
}

void NodeLoader::applySpriteFrame(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                  lark::SpriteFrame* /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyAnimation(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                lark::Animation* /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyTexture(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                              lark::Texture2D* /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyByte(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                           uint8_t /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyColor(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                            const lark::Color3B& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyColorWithVariance(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                        const LKBColorPair& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyFlipPair(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                               const LKBFloatPair& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyBlendFunc(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                const lark::BlendFunc& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyFontFile(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                               const std::string& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyString(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                             const std::string& value, LKBReader* /*reader*/) {
    // Plain strings go into the custom properties whatever their name, while the texts, font names
    // and font files handled nearby are logged unless a loader knows them.
    _customProperties[name] = lark::Value(value);
}

void NodeLoader::applyText(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                           const std::string& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyFontName(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                               const std::string& /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applySelector(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                               const LKBSelectorBinding* /*value*/, LKBReader* /*reader*/) {
    // Reached with a null value too, when the callback was not resolved; the value is therefore
    // not looked at.
    unexpectedProperty(name);
}

void NodeLoader::applyControlSelector(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                      const LKBControlBinding* /*value*/, LKBReader* /*reader*/) {
    unexpectedProperty(name);
}

void NodeLoader::applyNestedFile(lark::Node* /*node*/, lark::Node* /*parent*/, const std::string& name,
                                 lark::Node* /*value*/, LKBReader* /*reader*/) {
    // The nested document has been read completely by now. A loader that wants to keep its root
    // has to override this method, as nothing here holds on to it.
    unexpectedProperty(name);
}

}  // namespace larkbuilder
