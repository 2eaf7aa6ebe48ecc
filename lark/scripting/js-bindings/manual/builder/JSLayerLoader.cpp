/*
 * Makes autoreleased loaders that answer each request for a node with a new script callback proxy,
 * whatever the parent or reader.
 */
#include "lark/scripting/js-bindings/manual/builder/JSLayerLoader.h"

#include <new>

#include "lark/scripting/js-bindings/manual/builder/LKBScriptCallbackProxy.h"

JSLayerLoader* JSLayerLoader::create() {
    auto* loader = new (std::nothrow) JSLayerLoader();
    if (loader != nullptr) {
        loader->autorelease();
    }
    return loader;
}

lark::Node* JSLayerLoader::makeNode(lark::Node* /*parent*/, larkbuilder::LKBReader* /*reader*/) {
    return LKBScriptCallbackProxy::create();
}
