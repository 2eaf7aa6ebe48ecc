// The loaders of the engine's classes that a builder document names: each
// makes its node and applies the property names the editor writes for its
// class, handing every other name to its base class. The loaders hold no
// state; one of each serves every document through the loader library.
#pragma once

#include "lark/builder/NodeLoader.h"

namespace larkbuilder {

// Base of the colour, gradient and menu loaders below, which all inherit its applyFlag. A change
// to that function reaches their nodes too, so it has to suit whatever their makeNode returns.
class LayerLoader : public NodeLoader {
public:
    // The macro at the end of this header expands to a create() of this form: null when the
    // allocation fails, otherwise an autoreleased loader that the receiver must retain to keep.
    static LayerLoader* create();

protected:
    // The apply functions receive the node as a plain lark::Node*, so a loader's makeNode and its
    // apply functions must agree on the concrete class.
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    // There is one apply function per kind of value, and name selects the property within it. A
    // name handled in the function for another kind is not seen here.
    void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                   LKBReader* reader) override;
};

// Adds colours, bytes and blend functions to what LayerLoader takes; flags still go to
// LayerLoader::applyFlag, which is not overridden here.
class LayerColorLoader : public LayerLoader {
public:
    // Hides LayerLoader::create(). Being static, it is not virtual: the class named in the call
    // decides which loader is made.
    static LayerColorLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
};

// Derives from LayerLoader and not from LayerColorLoader, so its colour, byte and blend handling
// is separate: a name added to LayerColorLoader has no effect on gradients.
class LayerGradientLoader : public LayerLoader {
public:
    static LayerGradientLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
    // In the other layer loaders a point goes to the version inherited from NodeLoader.
    void applyPoint(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Vec2& value,
                    LKBReader* reader) override;
};

// Differs from LayerLoader only in the node it makes. It has no property function of its own, so a
// menu takes just the names a layer takes.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
};

class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    // The frame is passed by pointer, unlike the colours and sizes passed by reference, so the
    // type itself does not rule out null.
    void applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                          lark::SpriteFrame* value, LKBReader* reader) override;
    // LKBFloatPair is also the type that applyFloatWithVariance takes; only the function called
    // tells a flip pair from a value with its variance.
    void applyFlipPair(lark::Node* node, lark::Node* parent, const std::string& name,
                       const LKBFloatPair& value, LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
};

// The font comes as a file through applyFontFile, whereas LabelTTFLoader and ControlButtonLoader
// take theirs through applyFontName.
class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applyFontFile(lark::Node* node, lark::Node* parent, const std::string& name,
                       const std::string& value, LKBReader* reader) override;
    // Label text arrives through applyText, but a button's strings go through applyString. An
    // override of the wrong one would compile and leave the property to NodeLoader.
    void applyText(lark::Node* node, lark::Node* parent, const std::string& name, const std::string& value,
                   LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
};

// Shares no code with LabelBMFontLoader beyond NodeLoader, so a change to text, colour or blend
// handling meant for both labels has to be made in each.
class LabelTTFLoader : public NodeLoader {
public:
    static LabelTTFLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applyFontName(lark::Node* node, lark::Node* parent, const std::string& name,
                       const std::string& value, LKBReader* reader) override;
    void applyText(lark::Node* node, lark::Node* parent, const std::string& name, const std::string& value,
                   LKBReader* reader) override;
    // Distinct from applyFloat, which this class does not override: an unscaled float property
    // goes to NodeLoader.
    void applyScaledFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                          LKBReader* reader) override;
    // Distinct from applyInteger although both take an int32_t; plain integers are not handled by
    // this class.
    void applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name, int32_t value,
                             LKBReader* reader) override;
    void applySize(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Size& value,
                   LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
};

// Handles sprite frames like SpriteLoader but does not derive from it, and it has no flip handling
// of its own.
class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                          lark::SpriteFrame* value, LKBReader* reader) override;
    void applySize(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Size& value,
                   LKBReader* reader) override;
    // Plain floats, not the scaled ones that the label and button loaders take through
    // applyScaledFloat.
    void applyFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                    LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                   LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
};

// Built directly on NodeLoader, so flags it does not know go there and not to
// LayerLoader::applyFlag.
class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applySize(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Size& value,
                   LKBReader* reader) override;
    void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                   LKBReader* reader) override;
    // The nested document is handed over as a node, not as a path. LKBFileLoader is the other
    // class here that takes one.
    void applyNestedFile(lark::Node* node, lark::Node* parent, const std::string& name, lark::Node* value,
                         LKBReader* reader) override;
    void applyFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                    LKBReader* reader) override;
    void applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name, int32_t value,
                             LKBReader* reader) override;
};

// Its one property function is for the nested document; every other kind of value goes to the
// NodeLoader versions.
class LKBFileLoader : public NodeLoader {
public:
    static LKBFileLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    void applyNestedFile(lark::Node* node, lark::Node* parent, const std::string& name, lark::Node* value,
                         LKBReader* reader) override;
};

// Holds the property handling that menu items share. It declares neither create() nor makeNode, so
// a concrete item loader such as MenuItemImageLoader supplies both.
class MenuItemLoader : public NodeLoader {
protected:
    // The binding is const and so can be read but not altered here. Its type differs from the
    // LKBControlBinding used for controls, so the compiler keeps the two kinds of callback apart.
    void applySelector(lark::Node* node, lark::Node* parent, const std::string& name,
                       const LKBSelectorBinding* value, LKBReader* reader) override;
    void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                   LKBReader* reader) override;
};

// Adds only sprite frames; selectors and flags are left to MenuItemLoader.
class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    // An item's sprite frames all arrive through this one function, so name alone tells them
    // apart.
    void applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                          lark::SpriteFrame* value, LKBReader* reader) override;
};

// Plays the same part for controls as MenuItemLoader does for menu items: shared flags and
// callbacks, with create() and makeNode left to the concrete loader.
class ControlLoader : public NodeLoader {
protected:
    void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                   LKBReader* reader) override;
    void applyControlSelector(lark::Node* node, lark::Node* parent, const std::string& name,
                              const LKBControlBinding* value, LKBReader* reader) override;
};

// Three levels deep: a name unknown here goes to ControlLoader and from there to NodeLoader.
// Control callbacks are not overridden, so ControlLoader handles them alone.
class ControlButtonLoader : public ControlLoader {
public:
    static ControlButtonLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    // Overrides ControlLoader::applyFlag, so unknown flags must be passed to ControlLoader.
    // Calling NodeLoader directly would skip the flags shared by all controls.
    void applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                   LKBReader* reader) override;
    void applyString(lark::Node* node, lark::Node* parent, const std::string& name, const std::string& value,
                     LKBReader* reader) override;
    void applyFontName(lark::Node* node, lark::Node* parent, const std::string& name,
                       const std::string& value, LKBReader* reader) override;
    void applyScaledFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                          LKBReader* reader) override;
    void applyColor(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Color3B& value,
                    LKBReader* reader) override;
    void applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                          lark::SpriteFrame* value, LKBReader* reader) override;
    void applyPoint(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Vec2& value,
                    LKBReader* reader) override;
    void applySize(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Size& value,
                   LKBReader* reader) override;
};

// The one loader here that overrides the functions for plain integers, textures and values with a
// variance; in the other classes these go to NodeLoader.
class ParticleSystemQuadLoader : public NodeLoader {
public:
    static ParticleSystemQuadLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, LKBReader* reader) override;
    // Receives the same C++ type as applyInteger below, so a property has to be handled in the
    // function that matches its kind in the document.
    void applyLabeledInteger(lark::Node* node, lark::Node* parent, const std::string& name, int32_t value,
                             LKBReader* reader) override;
    void applyPoint(lark::Node* node, lark::Node* parent, const std::string& name, const lark::Vec2& value,
                    LKBReader* reader) override;
    void applyFloat(lark::Node* node, lark::Node* parent, const std::string& name, float value,
                    LKBReader* reader) override;
    void applyInteger(lark::Node* node, lark::Node* parent, const std::string& name, int32_t value,
                      LKBReader* reader) override;
    // The value and its variance come together in one call, so an implementation can set both at
    // once.
    void applyFloatWithVariance(lark::Node* node, lark::Node* parent, const std::string& name,
                                const LKBFloatPair& value, LKBReader* reader) override;
    void applyColorWithVariance(lark::Node* node, lark::Node* parent, const std::string& name,
                                const LKBColorPair& value, LKBReader* reader) override;
    void applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                        const lark::BlendFunc& value, LKBReader* reader) override;
    // Takes a whole texture, where the sprite and button loaders take a SpriteFrame.
    void applyTexture(lark::Node* node, lark::Node* parent, const std::string& name, lark::Texture2D* value,
                      LKBReader* reader) override;
};

// The autoreleasing create() of a loader class.
#define LKB_DEFINE_LOADER_CREATE(Name)            \
    Name* Name::create() {                        \
        auto* loader = new (std::nothrow) Name(); \
        if (loader != nullptr) {                  \
            loader->autorelease();                \
        }                                         \
        return loader;                            \
    }

}  // namespace larkbuilder
