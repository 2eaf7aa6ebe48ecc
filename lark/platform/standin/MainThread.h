// Whether the caller runs on the main thread (the thread that started the
// process, where the run loop, the views and the engine live).
#pragma once

namespace lark {
namespace standin {

class MainThread {
public:
    static bool isCurrent();
};

}  // namespace standin
}  // namespace lark
