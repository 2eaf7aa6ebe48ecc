// Removes the target from its parent at once, by default with cleanup,
// which also stops the target's remaining actions and scheduled work.
#pragma once

#include "lark/actions/ActionInstant.h"

namespace lark {

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);

    RemoveSelf() = default;
    bool init(bool cleanup);

    RemoveSelf* clone() const override;
    // The same removal: there is no way to put the node back.
    RemoveSelf* reverse() const override;
    void update(float t) override;

private:
    bool _cleanup = true;
};

}  // namespace lark
