/*
 * Keeps loaders under class names, so that building code can ask for one by name. registerLoader()
 * takes one reference per entry, findLoader() lends the pointer without adding one, and
 * removeAllLoaders(true), which the destructor calls, gives the references back. One shared
 * library is built on first use with the default loaders in it and lives until destroyInstance();
 * libraries from create() start empty.
 */
#include "lark/builder/NodeLoaderLibrary.h"

#include "lark/builder/ConcreteLoaders.h"
#include "lark/builder/NodeLoader.h"

namespace larkbuilder {

namespace {

NodeLoaderLibrary* gSharedLibrary = nullptr;

}  // namespace

NodeLoaderLibrary* NodeLoaderLibrary::create() {
    auto* library = new (std::nothrow) NodeLoaderLibrary();
    if (library != nullptr) {
        library->autorelease();
    }
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (gSharedLibrary == nullptr) {
        // Not autoreleased, unlike create(): the reference from new belongs to gSharedLibrary
        // until destroyInstance() gives it back.
        gSharedLibrary = new NodeLoaderLibrary();
        gSharedLibrary->registerDefaultLoaders();
    }
    return gSharedLibrary;
}

void NodeLoaderLibrary::destroyInstance() {
    if (gSharedLibrary != nullptr) {
        gSharedLibrary->release();
        gSharedLibrary = nullptr;
    }
}

NodeLoaderLibrary::~NodeLoaderLibrary() {
    removeAllLoaders(true);
}

void NodeLoaderLibrary::registerDefaultLoaders() {
    registerLoader("LKNode", NodeLoader::create());
    registerLoader("LKLayer", LayerLoader::create());
    registerLoader("LKLayerColor", LayerColorLoader::create());
    registerLoader("LKLayerGradient", LayerGradientLoader::create());
    registerLoader("LKSprite", SpriteLoader::create());
    registerLoader("LKLabelBMFont", LabelBMFontLoader::create());
    registerLoader("LKLabelTTF", LabelTTFLoader::create());
    registerLoader("LKScale9Sprite", Scale9SpriteLoader::create());
    registerLoader("LKScrollView", ScrollViewLoader::create());
    registerLoader("LKBFile", LKBFileLoader::create());
    registerLoader("LKMenu", MenuLoader::create());
    registerLoader("LKMenuItemImage", MenuItemImageLoader::create());
    registerLoader("LKControlButton", ControlButtonLoader::create());
    registerLoader("LKParticleSystemQuad", ParticleSystemQuadLoader::create());
}

void NodeLoaderLibrary::registerLoader(const std::string& className, NodeLoader* loader) {
    // Both refusals come before the retain, so a refused loader keeps its reference count.
    if (loader == nullptr || _loaders.count(className) != 0) {
        return;
    }
    loader->retain();
    _loaders.emplace(className, loader);
}

NodeLoader* NodeLoaderLibrary::findLoader(const std::string& className) const {
    auto found = _loaders.find(className);
    return found != _loaders.end() ? found->second : nullptr;
}

// With false, the references taken in registerLoader() are not given back; the caller takes them
// over.
void NodeLoaderLibrary::removeAllLoaders(bool release) {
    if (release) {
        for (auto& entry : _loaders) {
            entry.second->release();
        }
    }
    _loaders.clear();
}

}  // namespace larkbuilder
