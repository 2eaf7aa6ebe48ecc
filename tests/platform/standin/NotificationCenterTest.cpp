// The stand-in notification centre: observers of a name, the records they
// hear, and removal during a post.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/standin/NotificationCenter.h"

namespace lark {
namespace {

using standin::Notification;
using standin::NotificationCenter;

TEST(NotificationCenterTest, ObserversOfTheNameHearInOrderWithTheRecord) {
    NotificationCenter* center = NotificationCenter::getDefault();
    std::vector<std::string> heard;
    int a = 0;
    int b = 0;
    // The address of a local identifies the observer, and its value is not used. Looking up a
    // missing value gives null, which this handler reports as -1.
    center->addObserver(&a, "Ping", [&heard](const Notification& n) {
        const int* value = n.find<int>("value");
        heard.push_back("a" + std::to_string(value != nullptr ? *value : -1));
    });
    center->addObserver(&b, "Ping", [&heard](const Notification& n) {
        // A value of another type is not found.
        heard.push_back(n.find<std::string>("value") == nullptr ? "b" : "b?");
    });
    center->addObserver(&b, "Pong", [&heard](const Notification&) { heard.push_back("pong"); });
    center->postNotificationName("Ping", nullptr, {{"value", 7}});
    EXPECT_EQ(heard, (std::vector<std::string>{"a7", "b"}));

    // Removal with a name drops just that registration: b stays registered for "Pong" and hears it
    // below. The second "Ping" carries no values, hence "a-1".
    center->removeObserver(&b, "Ping");
    heard.clear();
    center->postNotificationName("Ping");
    center->postNotificationName("Pong");
    EXPECT_EQ(heard, (std::vector<std::string>{"a-1", "pong"}));
    // Removal without a name drops the observer everywhere. The default centre is shared by the
    // tests, so nothing may stay behind with references to these locals.
    center->removeObserver(&a);
    center->removeObserver(&b);
    EXPECT_EQ(center->getObserverCount("Ping"), 0u);
    EXPECT_EQ(center->getObserverCount("Pong"), 0u);
}

TEST(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalled) {
    NotificationCenter* center = NotificationCenter::getDefault();
    int first = 0;
    int second = 0;
    int calls = 0;
    // The amounts tell the callers apart: 1 for this handler, 10 for the removed observer, 100 for
    // the one added during the post. A total of 1 therefore shows that neither of the others ran.
    center->addObserver(&first, "Go", [&](const Notification&) {
        ++calls;
        center->removeObserver(&second);
        center->addObserver(&first, "Go", [&calls](const Notification&) { calls += 100; });
    });
    center->addObserver(&second, "Go", [&calls](const Notification&) { calls += 10; });
    center->postNotificationName("Go");
    // Added during the post: heard from the next post on.
    EXPECT_EQ(calls, 1);
    center->removeObserver(&first);
}

}  // namespace
}  // namespace lark
