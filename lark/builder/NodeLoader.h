// The loader of one class of a builder document: it makes the node, reads
// each property's value in the coding of its kind (the parse step, which
// also records animated properties' base values and has the effects that
// belong to reading: a position places the node, a scale pair scales it,
// a sheet is loaded) and hands the value to the apply step of its kind,
// which sets it by property name. A subclass overrides makeNode and the
// apply operations of the names its class knows, and hands every other
// name to its base class. Names nobody knows become custom properties
// (integers, flags, floats, strings) or log "Unexpected property: '%s'!".
//
// One loader serves every node of its class; the custom-property map is
// its only per-node state, emptied when a node is built. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/builder/LKBTypes.h"

namespace lark {
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
}  // namespace lark

namespace larkbuilder {

class LKBReader;

// Two numbers read together: a value and its variance, or an x and a y.
struct LKBFloatPair {
    float first = 0.0f;
    float second = 0.0f;
};

struct LKBColorPair {
    lark::Color4F value;
    lark::Color4F variance;
};

class NodeLoader : public lark::Ref {
public:
    static NodeLoader* create();

    // makeNode, then an empty custom-property map.
    virtual lark::Node* buildNode(lark::Node* parent, LKBReader* reader);
    // Reads and applies the node's properties; false when the document
    // cannot be read further (the reader has failed).
    virtual bool readProperties(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::ValueMap& customProperties() { return _customProperties; }

protected:
    virtual lark::Node* makeNode(lark::Node* parent, LKBReader* reader);

    // --- parse: read one value of the kind
    virtual lark::Vec2 parsePosition(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                     const std::string& name);
    virtual lark::Vec2 parsePoint(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::Vec2 parseLockedPoint(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::Size parseSize(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::Vec2 parseScalePair(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                      const std::string& name);
    virtual float parseFloat(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual float parseDegrees(lark::Node* node, lark::Node* parent, LKBReader* reader,
                               const std::string& name);
    virtual float parseScaledFloat(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual int32_t parseInteger(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual int32_t parseLabeledInteger(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual LKBFloatPair parseFloatWithVariance(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual bool parseFlag(lark::Node* node, lark::Node* parent, LKBReader* reader, const std::string& name);
    virtual lark::SpriteFrame* parseSpriteFrame(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                                const std::string& name);
    virtual lark::Animation* parseAnimation(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::Texture2D* parseTexture(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual uint8_t parseByte(lark::Node* node, lark::Node* parent, LKBReader* reader,
                              const std::string& name);
    virtual lark::Color3B parseColor(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                     const std::string& name);
    virtual LKBColorPair parseColorWithVariance(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual LKBFloatPair parseFlipPair(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual lark::BlendFunc parseBlendFunc(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual std::string parseFontFile(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual std::string parseString(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual std::string parseText(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual std::string parseFontName(lark::Node* node, lark::Node* parent, LKBReader* reader);
    // Null when nothing resolves (always in script-controlled documents,
    // which collect the names instead).
    virtual bool parseSelector(lark::Node* node, lark::Node* parent, LKBReader* reader,
                               LKBSelectorBinding* binding);
    virtual bool parseControlSelector(lark::Node* node, lark::Node* parent, LKBReader* reader,
                                      LKBControlBinding* binding);
    virtual lark::Node* parseNestedFile(lark::Node* node, lark::Node* parent, LKBReader* reader);
    virtual LKBFloatPair parseFloatPair(lark::Node* node, lark::Node* parent, LKBReader* reader);

    // --- apply: set one value by property name
    virtual void applyPosition(lark::Node* node, lark::Node* parent, const std::string& name,
                               const lark::Vec2& value, LKBReader* reader);
    virtual void applyPoint(lark::Node* node, lark::Node* parent, const std::string& name,
                            const lark::Vec2& value, LKBReader* reader);
    virtual void applyLockedPoint(lark::Node* node, lark::Node* parent, const std::string& name,
                                  const lark::Vec2& value, LKBReader* reader);
    virtual void applySize(lark::Node* node, lark::Node* parent, const std::string& name,
                           const lark::Size& value, LKBReader* reader);
    virtual void applyScalePair(lark::Node* node, lark::Node* parent, const std::string& name,
                                const lark::Vec2& value, LKBReader* reader);
    virtual void applyFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                            LKBReader* reader);
    virtual void applyDegrees(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                              LKBReader* reader);
    virtual void applyScaledFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                                  LKBReader* reader);
    virtual void applyInteger(lark::Node* node, lark::Node* parent, const std::string& name, int32_t value,
                              LKBReader* reader);
    virtual void applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name,
                                     int32_t value, LKBReader* reader);
    virtual void applyFloatWithVariance(lark::Node* node, lark::Node* parent, const std::string& name,
                                        const LKBFloatPair& value, LKBReader* reader);
    virtual void applyFloatPair(lark::Node* node, lark::Node* parent, const std::string& name,
                                const LKBFloatPair& value, LKBReader* reader);
    virtual void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                           LKBReader* reader);
    virtual void applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                                  lark::SpriteFrame* value, LKBReader* reader);
    virtual void applyAnimation(lark::Node* node, lark::Node* parent, const std::string& name,
                                lark::Animation* value, LKBReader* reader);
    virtual void applyTexture(lark::Node* node, lark::Node* parent, const std::string& name,
                              lark::Texture2D* value, LKBReader* reader);
    virtual void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                           LKBReader* reader);
    virtual void applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                            const lark::Color3B& value, LKBReader* reader);
    virtual void applyColorWithVariance(lark::Node* node, lark::Node* parent, const std::string& name,
                                        const LKBColorPair& value, LKBReader* reader);
    virtual void applyFlipPair(lark::Node* node, lark::Node* parent, const std::string& name,
                               const LKBFloatPair& value, LKBReader* reader);
    virtual void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                const lark::BlendFunc& value, LKBReader* reader);
    virtual void applyFontFile(lark::Node* node, lark::Node* parent, const std::string& name,
                               const std::string& value, LKBReader* reader);
    virtual void applyString(lark::Node* node, lark::Node* parent, const std::string& name,
                             const std::string& value, LKBReader* reader);
    virtual void applyText(lark::Node* node, lark::Node* parent, const std::string& name,
                           const std::string& value, LKBReader* reader);
    virtual void applyFontName(lark::Node* node, lark::Node* parent, const std::string& name,
                               const std::string& value, LKBReader* reader);
    // The binding is null when nothing resolved.
    virtual void applySelector(lark::Node* node, lark::Node* parent, const std::string& name,
                               const LKBSelectorBinding* value, LKBReader* reader);
    virtual void applyControlSelector(lark::Node* node, lark::Node* parent, const std::string& name,
                                      const LKBControlBinding* value, LKBReader* reader);
    virtual void applyNestedFile(lark::Node* node, lark::Node* parent, const std::string& name,
                                 lark::Node* value, LKBReader* reader);

    // Logs "Unexpected property: '%s'!".
    static void unexpectedProperty(const std::string& name);

private:
    // Reads one value of the kind and applies it when asked to.
    void parseAndApply(LKBPropertyKind kind, lark::Node* node, lark::Node* parent, const std::string& name,
                       bool apply, LKBReader* reader);
    void applySelectorProperty(lark::Node* node, lark::Node* parent, const std::string& name, bool apply,
                               LKBReader* reader);
    void applyControlSelectorProperty(lark::Node* node, lark::Node* parent, const std::string& name,
                                      bool apply, LKBReader* reader);

    lark::ValueMap _customProperties;
};

}  // namespace larkbuilder
