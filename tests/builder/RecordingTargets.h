// Objects that take part in binding and remember what they were given: a
// layer and a control button that take custom properties, an owner that
// takes outlets and resolves callback names, and the loaders that make the
// layer and the button.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/builder/ConcreteLoaders.h"
#include "lark/builder/LKBTypes.h"
#include "lark/extensions/ControlButton.h"
#include "lark/scene/Layer.h"

namespace larkbuilder {
namespace test {

// A node of class Base that keeps the custom properties offered to it.
template <typename Base>
class CustomPropertyRecorder : public Base, public LKBMemberVariableAssigner {
public:
    static CustomPropertyRecorder* create() { return lark::createAutoreleased<CustomPropertyRecorder>(); }
    bool assignMemberVariable(lark::Ref*, const char*, lark::Node*) override { return false; }
    bool assignCustomProperty(lark::Ref*, const char* name, const lark::Value& value) override {
        customProperties[name] = value;
        return true;
    }
    std::map<std::string, lark::Value> customProperties;
};

using RecordingLayer = CustomPropertyRecorder<lark::Layer>;
using RecordingControlButton = CustomPropertyRecorder<lark::extension::ControlButton>;

// The loader Base, making a Made in place of its own node.
template <typename Base, typename Made>
class RecordingLoader : public Base {
public:
    static RecordingLoader* create() {
        auto* loader = new RecordingLoader();
        loader->autorelease();
        return loader;
    }

protected:
    lark::Node* makeNode(lark::Node*, LKBReader*) override { return Made::create(); }
};

using RecordingLayerLoader = RecordingLoader<LayerLoader, RecordingLayer>;
using RecordingControlButtonLoader = RecordingLoader<ControlButtonLoader, RecordingControlButton>;

class RecordingOwner : public lark::Ref, public LKBMemberVariableAssigner, public LKBSelectorResolver {
public:
    static RecordingOwner* create() {
        auto* owner = new RecordingOwner();
        owner->autorelease();
        return owner;
    }
    bool assignMemberVariable(lark::Ref*, const char* name, lark::Node* node) override {
        outlets[name] = node;
        return true;
    }
    LKBMenuHandler resolveMenuItemSelector(lark::Ref*, const char* name) override {
        resolved.push_back(name);
        return static_cast<LKBMenuHandler>(&RecordingOwner::onItem);
    }
    LKBCallFuncHandler resolveCallFuncSelector(lark::Ref*, const char* name) override {
        resolved.push_back(name);
        return std::string(name) == "first" ? static_cast<LKBCallFuncHandler>(&RecordingOwner::onFirst)
                                            : static_cast<LKBCallFuncHandler>(&RecordingOwner::onSecond);
    }
    LKBControlHandler resolveControlSelector(lark::Ref*, const char* name) override {
        resolved.push_back(name);
        return nullptr;
    }
    void onItem(lark::Ref*) { calls.push_back("item"); }
    void onFirst(lark::Node*) { calls.push_back("first"); }
    void onSecond(lark::Node*) { calls.push_back("second"); }

    std::map<std::string, lark::Node*> outlets;
    std::vector<std::string> resolved;
    std::vector<std::string> calls;
};

}  // namespace test
}  // namespace larkbuilder
