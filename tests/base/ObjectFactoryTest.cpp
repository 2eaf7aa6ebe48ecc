#include <gtest/gtest.h>

#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/ObjectFactory.h"
#include "lark/base/Ref.h"

namespace lark {
namespace {

// Creators tell themselves apart by the tag of what they build.
class Product : public Ref {
public:
    explicit Product(int tag) : _tag(tag) {}
    int _tag;
};

Ref* makeFirst() {
    return (new Product(1))->autorelease();
}
Ref* makeSecond() {
    return (new Product(2))->autorelease();
}
Ref* makeNothing() {
    return nullptr;
}

int tagOf(Ref* object) {
    auto* product = dynamic_cast<Product*>(object);
    return product == nullptr ? 0 : product->_tag;
}

// Registered the way classes register: static records, before main.
const ObjectFactory::TInfo s_staticRecord("FactoryTestStatic", &makeFirst);
const ObjectFactory::TInfo s_staticRecordAgain("FactoryTestStatic", &makeSecond);

class ObjectFactoryTest : public ::testing::Test {
protected:
    AutoreleasePool _pool{"factory test pool"};
    ObjectFactory* _factory = ObjectFactory::getInstance();
};

TEST_F(ObjectFactoryTest, StaticRecordsRegisterBeforeMainAndTheFirstWins) {
    Ref* object = _factory->createObject("FactoryTestStatic");
    EXPECT_EQ(1, tagOf(object));
    // Creators hand out autoreleased objects; the factory adds no owner.
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(_pool.contains(object));
}

TEST_F(ObjectFactoryTest, RegisteringANameAgainKeepsTheFirstCreator) {
    // Temporary records, as the editor readers use: the registration
    // outlives them.
    { ObjectFactory::TInfo record("FactoryTestTwice", &makeFirst); }
    { ObjectFactory::TInfo record("FactoryTestTwice", &makeSecond); }
    EXPECT_EQ(1, tagOf(_factory->createObject("FactoryTestTwice")));
}

TEST_F(ObjectFactoryTest, UnknownNameYieldsNullAndDoesNotShadowALaterRegistration) {
    // A name of its own on every run, so repeated runs start unregistered.
    static int run = 0;
    const std::string name = "FactoryTestLate" + std::to_string(++run);
    EXPECT_EQ(nullptr, _factory->createObject(name));
    EXPECT_EQ(nullptr, _factory->createObject(name));
    ObjectFactory::TInfo record(name, &makeSecond);
    EXPECT_EQ(2, tagOf(_factory->createObject(name)));
}

struct CreatorCase {
    const char* name;
    ObjectFactory::Instance function;
    bool withCallable;
    int expectedTag;  // 0: null result
};

TEST_F(ObjectFactoryTest, CreatorChoice) {
    const CreatorCase cases[] = {
        {"FactoryTestBoth", &makeFirst, true, 1},
        {"FactoryTestCallableOnly", nullptr, true, 2},
        {"FactoryTestFunctionOnly", &makeFirst, false, 1},
        {"FactoryTestNeither", nullptr, false, 0},
        {"FactoryTestFailingCreator", &makeNothing, true, 0},
    };
    for (const CreatorCase& c : cases) {
        ObjectFactory::TInfo info;
        info._class = c.name;
        info._fun = c.function;
        if (c.withCallable) {
            info._func = [] { return makeSecond(); };
        }
        _factory->registerType(info);
        EXPECT_EQ(c.expectedTag, tagOf(_factory->createObject(c.name))) << c.name;
    }
}

}  // namespace
}  // namespace lark
