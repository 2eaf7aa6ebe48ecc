// Ease actions: wrappers that run one inner interval action at a changed
// pace. An ease lasts as long as its inner action did when it was made and
// is stepped like any interval action; each update hands the inner action
// the value of an easing curve (TweenFunction.h) at the ease's own progress.
// The inner action's own step and elapsed time are never used.
//
// ActionEase passes time through unchanged and has no clone or reverse;
// EaseRateAction and EaseElastic add the rate or period their families
// read; EaseBezierAction eases along a cubic Bezier of four values. The
// concrete curve classes live in the Ease*Actions headers.
#pragma once

#include "lark/actions/ActionInterval.h"

namespace lark {

class ActionEase : public ActionInterval {
public:
    ActionEase() = default;
    ~ActionEase() override;

    // False for a null inner action. The duration is the inner action's,
    // read once here.
    bool initWithAction(ActionInterval* inner);

    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    // Logs and starts nothing for a null target or inner action.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    virtual ActionInterval* getInnerAction() const;

protected:
    // Hands eased progress to the inner action.
    void updateInner(float easedTime) const;

    ActionInterval* _inner = nullptr;
};

class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* inner, float rate);

    EaseRateAction() = default;

    bool initWithAction(ActionInterval* inner, float rate);

    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    float _rate = 0.0f;
};

class EaseElastic : public ActionEase {
public:
    EaseElastic() = default;

    bool initWithAction(ActionInterval* inner, float period);

    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    float _period = 0.3f;
};

class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* inner);

    EaseBezierAction() = default;

    EaseBezierAction* clone() const override;
    // The control values in the opposite order, around the inner reverse.
    EaseBezierAction* reverse() const override;
    void update(float t) override;
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

private:
    // Until set, the values of a straight line, so time passes unchanged.
    float _p0 = 0.0f;
    float _p1 = 1.0f / 3.0f;
    float _p2 = 2.0f / 3.0f;
    float _p3 = 1.0f;
};

}  // namespace lark

// Declares one concrete ease class without parameters, inside namespace
// lark. Its reverse comes back as the ActionEase the family table names.
#define LARK_DECLARE_EASE_ACTION(Name)              \
    class Name : public ActionEase {                \
    public:                                         \
        static Name* create(ActionInterval* inner); \
        Name() = default;                           \
        Name* clone() const override;               \
        ActionEase* reverse() const override;       \
        void update(float t) override;              \
    }

// Defines the members declared above, inside namespace lark: `curve` is a
// lark::easing function of the time alone, `Reverse` the class reverse()
// creates around the inner action's reverse.
#define LARK_DEFINE_EASE_ACTION(Name, curve, Reverse)                            \
    Name* Name::create(ActionInterval* inner) {                                  \
        return createAutoreleased<Name>(&ActionEase::initWithAction, inner);     \
    }                                                                            \
    Name* Name::clone() const {                                                  \
        return _inner != nullptr ? Name::create(_inner->clone()) : nullptr;      \
    }                                                                            \
    ActionEase* Name::reverse() const {                                          \
        return _inner != nullptr ? Reverse::create(_inner->reverse()) : nullptr; \
    }                                                                            \
    void Name::update(float t) {                                                 \
        updateInner(easing::curve(t));                                           \
    }
