// Plain natives that an `end()` lets go: their script binding ends at once,
// their memory when no binding up the stack can still be using them.
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PlainNativeEnd.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"

namespace lark {
namespace {

class Tracked : public PlainNative {
public:
    explicit Tracked(std::vector<int>* journal) : _journal(journal) {}
    ~Tracked() { _journal->push_back(1); }

private:
    std::vector<int>* _journal;
};

// Outside script the deletion is at once; while deletions are held (script
// runs on this thread) it waits for the frame's drain, and a drain asked
// for while still held keeps it waiting.
TEST(PlainNativeTest, AnEndedPlainNativeOutlivesTheScriptThatEndedIt) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    std::vector<int> journal;
    deletePlainNative(new Tracked(&journal));
    EXPECT_EQ(std::vector<int>{1}, journal);

    journal.clear();
    Ref::holdDeletions();
    deletePlainNative(new Tracked(&journal));
    deletePlainNative<Tracked>(nullptr);
    EXPECT_TRUE(journal.empty());
    pools->drain();
    EXPECT_TRUE(journal.empty()) << "drained while script still runs";
    Ref::endDeletionHold();
    pools->drain();
    EXPECT_EQ(std::vector<int>{1}, journal);
    EXPECT_EQ(0u, pools->getFramePool()->getObjectCount());
}

}  // namespace
}  // namespace lark
