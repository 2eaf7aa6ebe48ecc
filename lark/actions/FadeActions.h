// Opacity over time: FadeTo fades the node to an opacity, FadeIn to 255 and
// FadeOut to 0.
//
// A FadeIn and a FadeOut can be paired as each other's reverse: the reverse
// then fades back to the opacity its partner started from, not to the fixed
// 255 or 0. The partner is not owned; a fade outlives its partner safely and
// then falls back to its fixed opacity.
#pragma once

#include <cstdint>
#include <memory>

#include "lark/actions/ActionInterval.h"

namespace lark {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo() = default;
    ~FadeTo() override;

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // A destination has no opposite: null.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The opacity the partner set by setReverseAction started from, or the
    // fallback when there is none or it no longer exists.
    uint8_t partnerFromOpacity(uint8_t fallback) const;
    void linkPartner(const FadeTo* partner);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;

private:
    // Points at this fade while it lives; partners keep a copy so that they
    // can tell when it is gone.
    std::shared_ptr<const FadeTo*> lifeHandle() const;

    mutable std::shared_ptr<const FadeTo*> _lifeHandle;
    std::shared_ptr<const FadeTo*> _partner;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn() = default;

    FadeIn* clone() const override;
    // A FadeOut back to the opacity this fade starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Not retained.
    void setReverseAction(FadeTo* action) { linkPartner(action); }

private:
    // Each pairs a new fade of the other kind with itself.
    friend class FadeOut;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut() = default;

    FadeOut* clone() const override;
    // A FadeIn back to the opacity this fade starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // Not retained.
    void setReverseAction(FadeTo* action) { linkPartner(action); }

private:
    friend class FadeIn;
};

}  // namespace lark
