// Colour over time: TintTo tints the node to a colour, TintBy shifts each
// channel by an amount.
#pragma once

#include <cstdint>

#include "lark/actions/ActionInterval.h"
#include "lark/base/math/Color.h"

namespace lark {

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    TintTo() = default;

    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    // A destination has no opposite: null.
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy() = default;

    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    // Channels are held within 0..255.
    void update(float t) override;

private:
    int16_t _deltaR = 0;
    int16_t _deltaG = 0;
    int16_t _deltaB = 0;
    int16_t _fromR = 0;
    int16_t _fromG = 0;
    int16_t _fromB = 0;
};

}  // namespace lark
