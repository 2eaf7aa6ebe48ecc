// The loader scripts add to the process-wide loader library under the empty
// class name: a layer loader whose nodes are script callback proxies.
#pragma once

#include "lark/builder/ConcreteLoaders.h"

class JSLayerLoader : public larkbuilder::LayerLoader {
public:
    // Autoreleased; null when it cannot be made.
    static JSLayerLoader* create();

protected:
    lark::Node* makeNode(lark::Node* parent, larkbuilder::LKBReader* reader) override;
};
