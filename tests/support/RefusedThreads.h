// The system's refusal of new threads at its limit, made on purpose: while
// it lives, `allowed` more threads of one kind start and every later one is
// refused (ThreadStart.h).
#pragma once

#include <string>

#include "lark/base/ThreadStart.h"

namespace lark {
namespace test {

class RefusedThreads {
public:
    explicit RefusedThreads(const std::string& kind, int allowed = 0) : _kind(kind) {
        ThreadStart::refuseAfter(kind, allowed);
    }
    ~RefusedThreads() { ThreadStart::refuseAfter(_kind, -1); }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;

private:
    std::string _kind;
};

}  // namespace test
}  // namespace lark
