/*
 * Holds a list of retained layers and swaps which one is attached as a child. initWithArray and
 * addLayer fill the list, and each pointer in it owns one reference, given back in the destructor
 * or when its entry is emptied. Both switch methods go through canSwitchTo first, then detach the
 * current layer, then let show record and attach the new one. Entries are emptied rather than
 * erased, so the indices callers hold stay valid.
 */
#include "lark/scene/LayerMultiplex.h"

#include <cstdio>
#include <new>

#include "lark/base/Log.h"
#include "lark/scene/Director.h"

namespace lark {

LayerMultiplex* LayerMultiplex::create() {
    return createAutoreleased<LayerMultiplex>();
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers) {
    LayerMultiplex* layer = new (std::nothrow) LayerMultiplex();
    if (layer == nullptr) {
        return nullptr;
    }
    // Nothing has been autoreleased at this point, so a failed initialisation must delete the
    // object directly.
    if (!layer->initWithArray(layers)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerMultiplex::LayerMultiplex() : _enabledLayer(0) {}

LayerMultiplex::~LayerMultiplex() {
    // Hidden layers never leave a parent, so they are cleaned up here.
    for (Layer* layer : _layers) {
        if (layer != nullptr) {
            layer->cleanup();
        }
    }
    // A separate pass, so that the list drops no reference until every layer has been cleaned up.
    for (Layer* layer : _layers) {
        if (layer != nullptr) {
            layer->release();
        }
    }
}

bool LayerMultiplex::init() {
    if (!Layer::init()) {
        return false;
    }
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
    if (layers.empty()) {
        log("LayerMultiplex::initWithArray error: the array of layers is empty");
        return false;
    }
    if (!Layer::init()) {
        return false;
    }
    for (Layer* layer : layers) {
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

std::string LayerMultiplex::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

void LayerMultiplex::addLayer(Layer* layer) {
    if (layer == nullptr) {
        log("LayerMultiplex::addLayer error: layer is nullptr");
        return;
    }
    layer->retain();
    _layers.push_back(layer);
}

// The method name only goes into the log line. With 3 layers, index 3 fails the range test, which
// must come before the entry is read.
bool LayerMultiplex::canSwitchTo(uint32_t n, const char* method) const {
    if (n >= _layers.size()) {
        log("LayerMultiplex::%s error: index %u out of range (%zu layers)", method, n, _layers.size());
        return false;
    }
    if (_layers[n] == nullptr) {
        log("LayerMultiplex::%s error: layer %u was released", method, n);
        return false;
    }
    return true;
}

// Expects an index that canSwitchTo accepted and the previous layer already detached, as it checks
// neither.
void LayerMultiplex::show(uint32_t n) {
    _enabledLayer = n;
    addChild(_layers[n]);
}

void LayerMultiplex::switchTo(uint32_t n) {
    if (!canSwitchTo(n, "switchTo")) {
        return;
    }
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer] != nullptr) {
        // The list's own reference keeps the layer alive after it is detached, so it can be shown
        // again later. Switching to the current index detaches it with cleanup and adds it back.
        removeChild(_layers[_enabledLayer], true);
    }
    show(n);
}

void LayerMultiplex::switchToAndReleaseMe(uint32_t n) {
    if (!canSwitchTo(n, "switchToAndReleaseMe")) {
        return;
    }
    if (n == _enabledLayer) {
        // Releasing the current entry would leave nothing to show.
        log("LayerMultiplex::switchToAndReleaseMe error: layer %u is the one being released", n);
        return;
    }
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer] != nullptr) {
        Layer* current = _layers[_enabledLayer];
        // The entry is emptied before the removal, and the list's reference is released only after
        // it, so the pointer stays valid throughout removeChild.
        _layers[_enabledLayer] = nullptr;
        removeChild(current, true);
        current->release();
    }
    show(n);
}

}  // namespace lark
