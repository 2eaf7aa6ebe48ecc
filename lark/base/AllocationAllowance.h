// What a build from untrusted data may still allocate where the data
// chooses the size.
//
// A few allocations take their size from what a file says rather than from
// the engine: the bitmap a system-font text is drawn into (its text area,
// its font size), the texture made from that bitmap, the quads of a text's
// letters, the vertices of a draw node, the pages of a glyph atlas. A file
// of a few hundred bytes can ask for a gigabyte through them. A reader of
// such files (the editor UI-file reader) installs an allowance on its
// thread for the read; each of those places charges what it is about to
// allocate, before allocating it, and makes nothing when the charge is
// refused. With no allowance installed every charge passes.
//
// Per thread: a read runs on one thread, and what other threads build at
// the time (texture loading, audio decoding) is not its cost. An
// allowance installed while another is hides the outer one until it goes.
//
// What a build makes may build more later, on the build's behalf: a text
// laid out at the size its parent settles when the tree enters a scene, or
// drawn at its first visit. An allowance owned by a shared_ptr (a read's)
// follows what was made under it until then (FirstDrawAllowance.h).
#pragma once

#include <cstdint>
#include <memory>

namespace lark {

class AllocationAllowance : public std::enable_shared_from_this<AllocationAllowance> {
public:
    virtual ~AllocationAllowance() = default;

    // `bytes` that `what` ("a text bitmap") is about to allocate. False
    // refuses them: the caller allocates nothing and fails quietly, since
    // the allowance said why.
    virtual bool charge(int64_t bytes, const char* what) = 0;
    // Whether a charge has been refused; every later one is refused too.
    virtual bool refused() const = 0;
    // Gives back `bytes` charged for something that will not be made after
    // all (a text measured again before it was drawn). A refusal stands.
    virtual void refund(int64_t bytes) { (void)bytes; }

    // Charges this thread's allowance; true when none is installed.
    static bool chargeCurrent(int64_t bytes, const char* what);
    // Charges a texture made from an image file. The image file's own
    // bytes bought its pixels, and a screen of a few widgets over one large
    // background is an honest file: so the image textures of one allowance
    // are free up to `freeBytes` together (what one image may take), and
    // charged as anything else past that. *charged receives what was
    // charged (to refund if the texture is not made after all).
    static bool chargeImageTextureCurrent(int64_t bytes, int64_t freeBytes, const char* what,
                                          int64_t* charged);
    static void refundCurrent(int64_t bytes);
    // Whether this thread's allowance refused a charge: a caller whose work
    // failed for that leaves the failure unlogged. False with none.
    static bool currentRefused();
    // This thread's allowance when a shared_ptr owns it, so that what is
    // made under it can keep it; null otherwise, or with none installed.
    static std::shared_ptr<AllocationAllowance> currentShared();
    // Logs why some work failed, unless this thread's allowance refused a
    // charge: that refusal was reported where it was made, and is the cause.
    static void logFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Installs an allowance on this thread while the scope lives. The
    // allowance must outlive the scope.
    class Scope {
    public:
        explicit Scope(AllocationAllowance& allowance);
        // Leaves the installed one (if any) in place when allowance is null.
        explicit Scope(AllocationAllowance* allowance);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AllocationAllowance* _outer;
    };

private:
    // Image-texture bytes taken from the free part (chargeImageTextureCurrent).
    int64_t _freeImageBytesTaken = 0;
};

}  // namespace lark
