// WakePipe: a descriptor that one thread makes readable to end another
// thread's poll() early (a new message to send, a close, a cancelled
// connect). Non-blocking at both ends; wake() never blocks, drain() empties
// it. Safe from any thread.
#pragma once

namespace lark {
namespace zarel {

class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // The end to poll for reading; -1 when the pipe could not be made.
    int readDescriptor() const { return _read; }
    void wake();
    void drain();

private:
    int _read = -1;
    int _write = -1;
};

}  // namespace zarel
}  // namespace lark
