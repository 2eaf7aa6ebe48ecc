// Holds one reference to an object for a scope: a control or view whose
// callbacks may release the last other reference (a delegate removing its
// table, a target removing its control) lives until its own call returns.
#pragma once

#include "lark/base/Ref.h"

namespace lark {
namespace extension {

class KeptAlive {
public:
    explicit KeptAlive(Ref* object) : _object(object) {
        if (_object != nullptr) {
            _object->retain();
        }
    }
    ~KeptAlive() {
        if (_object != nullptr) {
            _object->release();
        }
    }
    KeptAlive(const KeptAlive&) = delete;
    KeptAlive& operator=(const KeptAlive&) = delete;

private:
    Ref* _object;
};

}  // namespace extension
}  // namespace lark
