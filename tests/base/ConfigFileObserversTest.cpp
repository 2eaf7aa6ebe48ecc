// Who hears of a loaded settings file: observers in the order they were
// added, then the announcer; removals take effect at once, even mid-way.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/EventCustom.h"

namespace lark {
namespace {

// Observers and the announcer are static and outlast a test, while the lambdas the tests register
// point into this fixture or the test's locals. Whatever a test registers must therefore be gone
// before the fixture is.
class ConfigFileObserversTest : public ::testing::Test {
protected:
    // The director installs its own announcer; put it back afterwards.
    void SetUp() override { _savedAnnouncer = ConfigFileObservers::getAnnouncer(); }

    // Goes through every id handed out, including those a test has already removed, which relies
    // on removing an id twice being harmless.
    void TearDown() override {
        for (int id : _ids) {
            ConfigFileObservers::removeObserver(id);
        }
        ConfigFileObservers::setAnnouncer(_savedAnnouncer);
    }

    // Tests register through here and not directly, so that TearDown knows the id. It also works
    // from inside a running observer.
    int add(ConfigFileObservers::Observer observer) {
        const int id = ConfigFileObservers::addObserver(std::move(observer));
        _ids.push_back(id);
        return id;
    }

    EventCustom _event{"config_file_loaded"};
    std::vector<std::string> _heard;
    std::vector<int> _ids;
    ConfigFileObservers::Announcer _savedAnnouncer;
};

// Observers take no argument; only the announcer receives the event, and it must be the very
// object passed to notifyLoaded and not a copy.
TEST_F(ConfigFileObserversTest, ObserversInOrderThenTheAnnouncerWithTheEvent) {
    add([this] { _heard.push_back("first"); });
    add([this] { _heard.push_back("second"); });
    ConfigFileObservers::setAnnouncer([this](EventCustom* event) {
        EXPECT_EQ(event, &_event);
        _heard.push_back("announced " + event->getEventName());
    });
    ConfigFileObservers::notifyLoaded(&_event);
    EXPECT_EQ(_heard, (std::vector<std::string>{"first", "second", "announced config_file_loaded"}));
}

TEST_F(ConfigFileObserversTest, WithoutAnAnnouncerOnlyObserversHear) {
    // A null announcer is allowed and reads back as an empty function, so notifyLoaded has to
    // check before calling it.
    ConfigFileObservers::setAnnouncer(nullptr);
    EXPECT_FALSE(ConfigFileObservers::getAnnouncer());
    add([this] { _heard.push_back("observer"); });
    ConfigFileObservers::notifyLoaded(&_event);
    EXPECT_EQ(_heard, std::vector<std::string>{"observer"});
}

TEST_F(ConfigFileObserversTest, RemovedObserversHearNothingAndIdsAreDistinct) {
    ConfigFileObservers::setAnnouncer(nullptr);
    const int first = add([this] { _heard.push_back("first"); });
    const int second = add([this] { _heard.push_back("second"); });
    // Zero is what a refused observer gets as its id, so a real one must never have it, and
    // removing 0 must do nothing.
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    ConfigFileObservers::removeObserver(first);
    ConfigFileObservers::removeObserver(first);  // twice is harmless
    ConfigFileObservers::removeObserver(0);
    ConfigFileObservers::notifyLoaded(&_event);
    EXPECT_EQ(_heard, std::vector<std::string>{"second"});
}

TEST_F(ConfigFileObserversTest, EmptyObserverIsRefused) {
    EXPECT_EQ(ConfigFileObservers::addObserver(nullptr), 0);
}

TEST_F(ConfigFileObserversTest, ObserversMayRemoveAndAddObserversWhileTold) {
    ConfigFileObservers::setAnnouncer(nullptr);
    // Declared ahead of the first observer, which captures it by reference: the id it removes
    // exists only after the second one has been added.
    int second = 0;
    add([&] {
        _heard.push_back("first");
        ConfigFileObservers::removeObserver(second);
        add([this] { _heard.push_back("added"); });
    });
    second = add([this] { _heard.push_back("second"); });
    ConfigFileObservers::notifyLoaded(&_event);
    // The second observer was due in this round but was removed before its turn, so it stays
    // silent. The one added meanwhile must wait for the next round.
    EXPECT_EQ(_heard, std::vector<std::string>{"first"});

    _heard.clear();
    ConfigFileObservers::notifyLoaded(&_event);
    // The first observer runs again and adds yet another, but that newest one was not there when
    // this round began, so "added" appears once.
    EXPECT_EQ(_heard, (std::vector<std::string>{"first", "added"}));
}

// The observer is taken out while its own function is still running. The round must survive that,
// and the second notification finds nobody.
TEST_F(ConfigFileObserversTest, AnObserverMayRemoveItself) {
    ConfigFileObservers::setAnnouncer(nullptr);
    int self = 0;
    self = add([&] {
        _heard.push_back("once");
        ConfigFileObservers::removeObserver(self);
    });
    ConfigFileObservers::notifyLoaded(&_event);
    ConfigFileObservers::notifyLoaded(&_event);
    EXPECT_EQ(_heard, std::vector<std::string>{"once"});
}

}  // namespace
}  // namespace lark
