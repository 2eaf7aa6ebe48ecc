// A coloured layer whose corners blend from a start colour (the node's
// colour) to an end colour along a direction vector, each end with its own
// opacity scaled by the node's displayed opacity.
//
// With compressed interpolation the gradient is stretched so that the
// corners lying along the vector reach the pure start and end colours.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/LayerColor.h"

namespace lark {

class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black along (0, -1).
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    LayerGradient();
    ~LayerGradient() override;

    std::string getDescription() const override;
    bool init() override;
    void updateColor() override;

    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    // The start colour is the node's colour.
    const Color3B& getStartColor() const { return getColor(); }
    void setStartColor(const Color3B& color) { setColor(color); }

    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    LayerGradient(const LayerGradient&) = delete;
    LayerGradient& operator=(const LayerGradient&) = delete;

private:
    Color3B _endColor;
    uint8_t _startOpacity;
    uint8_t _endOpacity;
    Vec2 _alongVector;
    bool _compressedInterpolation;
};

}  // namespace lark
