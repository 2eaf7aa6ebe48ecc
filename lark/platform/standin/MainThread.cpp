#include "lark/platform/standin/MainThread.h"

#include <thread>

namespace lark {
namespace standin {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id kMainThreadId = std::this_thread::get_id();

}  // namespace

bool MainThread::isCurrent() {
    return std::this_thread::get_id() == kMainThreadId;
}

}  // namespace standin
}  // namespace lark
