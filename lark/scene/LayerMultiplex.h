// A layer that shows one layer at a time out of a list it retains.
//
// Only the enabled layer is a child; switching removes it with cleanup and
// adds the chosen one. An entry can be emptied (switchToAndReleaseMe), after
// which it can no longer be shown. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/scene/Layer.h"

namespace lark {

class LayerMultiplex : public Layer {
public:
    // Autoreleased; null when initialisation fails.
    static LayerMultiplex* create();
    // Null (with a log line) when the array is empty.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    LayerMultiplex();
    ~LayerMultiplex() override;

    std::string getDescription() const override;
    bool init() override;

    // Retains every layer and shows the first; false when the array is empty.
    bool initWithArray(const Vector<Layer*>& layers);
    // Retains the layer without showing it.
    void addLayer(Layer* layer);
    // Shows layer n. A bad index or an emptied entry is logged and ignored.
    void switchTo(uint32_t n);
    // Like switchTo, but first drops the current layer from the list.
    void switchToAndReleaseMe(uint32_t n);

    uint32_t getEnabledLayer() const { return _enabledLayer; }
    std::size_t getLayerCount() const { return _layers.size(); }
    // Null for an emptied entry or a bad index.
    Layer* getLayerAt(std::size_t index) const { return index < _layers.size() ? _layers[index] : nullptr; }

    LayerMultiplex(const LayerMultiplex&) = delete;
    LayerMultiplex& operator=(const LayerMultiplex&) = delete;

private:
    bool canSwitchTo(uint32_t n, const char* method) const;
    void show(uint32_t n);

    uint32_t _enabledLayer;
    // Each non-null entry retained; entries may be emptied, which
    // lark::Vector does not allow.
    std::vector<Layer*> _layers;
};

}  // namespace lark
