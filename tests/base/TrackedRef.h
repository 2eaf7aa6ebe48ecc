// A Ref that appends its tag to a journal when it dies: tests of object
// lifetime see which objects were deleted, and in what order.
#pragma once

#include <vector>

#include "lark/base/Ref.h"

namespace lark {
namespace test {

class TrackedRef : public Ref {
public:
    TrackedRef(std::vector<int>* journal, int tag) : _journal(journal), _tag(tag) {}
    ~TrackedRef() override { _journal->push_back(_tag); }

private:
    std::vector<int>* _journal;
    int _tag;
};

}  // namespace test
}  // namespace lark
