/*
 * Exercises the reference-counted array and string containers: growth, cloning, visiting,
 * comparing and formatting. Every test runs inside its own autorelease pool, which takes the
 * objects made by create and clone, while objects made with plain new are released by hand.
 * Several tests read the array's raw data through getData to check its count and capacity as well
 * as its items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/DataVisitor.h"
#include "lark/base/LegacyArray.h"
#include "lark/base/LegacyString.h"
#include "lark/base/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::__Array;
using lark::__String;
using lark::test::LogCapture;

// An item the array can clone. The constructor leaves the creator holding one reference, which a
// test must release itself.
class Number : public lark::Ref, public lark::Clonable {
public:
    explicit Number(int value) : value(value) {}
    Number* clone() const override {
        auto* copy = new Number(value);
        // Hands the new object's only reference to the current pool, so whoever wants the copy
        // beyond the pool's clearing must retain it.
        copy->autorelease();
        return copy;
    }
    int value;
};

// Not Clonable, so an array's clone has to leave it out.
class Plain : public lark::Ref {};

// Each test drains its own pool, so every autoreleased object is gone by
// the end and the leak checker sees the containers' real bookkeeping.
class LegacyContainersTest : public testing::Test {
protected:
    // The test framework builds a fresh fixture for each test, so the pool exists before the test
    // body starts and drains after it ends.
    lark::AutoreleasePool pool{"legacy containers test"};
};

TEST_F(LegacyContainersTest, ArrayStartsWithSevenSlotsAndDoubles) {
    __Array* array = __Array::create();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getData()->capacity, 7);
    EXPECT_EQ(array->getData()->count, 0);
    std::vector<Number*> numbers;
    // Items 0 to 6 fill the seven initial slots without growth; the eighth forces the capacity
    // from 7 to 14.
    for (int i = 0; i < 8; ++i) {
        numbers.push_back(new Number(i));
        array->addObject(numbers.back());
        if (i == 6) {
            EXPECT_EQ(array->getData()->capacity, 7);
        }
    }
    EXPECT_EQ(array->getData()->capacity, 14);
    EXPECT_EQ(array->getData()->count, 8);
    // One reference belongs to the test, from new, and one to the array.
    EXPECT_EQ(numbers[0]->getReferenceCount(), 2u);

    // Without this retain, clearing the pool would already destroy the array. With it, the release
    // below is the one that does, and each number drops from 2 to 1.
    array->retain();
    pool.clear();
    array->release();  // the array's death releases its items
    for (Number* number : numbers) {
        EXPECT_EQ(number->getReferenceCount(), 1u);
        number->release();
    }
}

TEST_F(LegacyContainersTest, CloneCopiesClonableItems) {
    const struct {
        const char* name;
        std::vector<int> items;  // -1 a plain item, -2 a null item
        // A plain item is skipped and copying goes on, so {1, -1, 3} gives {1, 3}; a null item
        // stops the copy, so {1, -2, 3} gives only {1}.
        std::vector<int> cloned;
        // Follows the source's item count rather than the number copied, with a minimum of 1:
        // three items of which one is left out still give 3, and an empty array gives 1.
        int64_t capacity;
    } cases[] = {
        {"three clonable", {1, 2, 3}, {1, 2, 3}, 3},
        {"plain left out", {1, -1, 3}, {1, 3}, 3},
        {"null ends the copy", {1, -2, 3}, {1}, 3},
        {"one item", {4}, {4}, 1},
        {"empty", {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        __Array* array = __Array::create();
        for (int item : c.items) {
            lark::Ref* object = item == -2   ? nullptr
                                : item == -1 ? static_cast<lark::Ref*>(new Plain)
                                             : new Number(item);
            array->addObject(object);
            // The array keeps its own reference, so dropping the creator's leaves the array as the
            // item's owner.
            if (object) object->release();
        }
        __Array* copy = array->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, array);
        EXPECT_EQ(copy->getData()->capacity, c.capacity);
        ASSERT_EQ(copy->getData()->count, static_cast<int64_t>(c.cloned.size()));
        for (size_t i = 0; i < c.cloned.size(); ++i) {
            auto* number = dynamic_cast<Number*>(copy->getData()->items[i]);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->value, c.cloned[i]);
            EXPECT_EQ(lark::refArrayGetIndexOfObject(array->getData(), number), -1);  // a new object
        }
    }
}

TEST_F(LegacyContainersTest, CloneThroughTheClonableInterface) {
    __Array* array = __Array::create();
    array->addObject(__String::create("x"));
    // Calls clone through the base interface, where the static type is lost; the casts prove that
    // both the array and its string come back as their real types.
    const lark::Clonable& clonable = *array;
    auto* copy = dynamic_cast<__Array*>(clonable.clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getData()->count, 1);
    auto* text = dynamic_cast<__String*>(copy->getData()->items[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "x");
}

TEST_F(LegacyContainersTest, VisitorsSeeTheConcreteType) {
    struct Recorder : lark::DataVisitor {
        void visit(const __Array*) override { seen.push_back("array"); }
        void visit(const __String* string) override { seen.push_back(string->getCString()); }
        std::vector<std::string> seen;
    } recorder;
    __Array::create()->acceptVisitor(recorder);
    __String::create("hello")->acceptVisitor(recorder);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"array", "hello"}));
}

TEST_F(LegacyContainersTest, StringCompareIsStrcmp) {
    __String* text = __String::create("abc");
    const struct {
        const char* other;
        int sign;
    } cases[] = {{"abc", 0}, {"abd", -1}, {"abb", 1}, {"ab", 1}, {"abcd", -1}, {"", 1}, {nullptr, 1}};
    for (const auto& c : cases) {
        // Like strcmp, only the sign of the result counts, so it is reduced to -1, 0 or 1 before
        // comparing: for "abd" the result is negative and gives 0 - 1 = -1. A null other string
        // sorts before any text, hence 1.
        int result = text->compare(c.other);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << (c.other ? c.other : "(null)");
    }
}

TEST_F(LegacyContainersTest, StringEqualityNeedsAStringWithTheSameBytes) {
    // The length is passed explicitly because building from the literal alone would stop at the
    // embedded zero byte and hold just "a".
    __String* text = __String::create(std::string("a\0b", 3));
    Plain* plain = new Plain;
    const struct {
        const char* name;
        const lark::Ref* other;
        bool equal;
    } cases[] = {
        {"same bytes", __String::create(std::string("a\0b", 3)), true},
        {"itself", text, true},
        {"same C prefix", __String::create("a"), false},
        {"different bytes", __String::create(std::string("a\0c", 3)), false},
        {"not a string", plain, false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(text->isEqual(c.other), c.equal) << c.name;
    plain->release();
}

TEST_F(LegacyContainersTest, StringCloneIsAnIndependentCopy) {
    __String* text = __String::create("copy me");
    __String* copy = text->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_TRUE(copy->isEqual(text));
    // The clone already belongs to the pool, so the test must not release it.
    EXPECT_TRUE(pool.contains(copy));
}

TEST_F(LegacyContainersTest, FormattedStrings) {
    __String* text = __String::createWithFormat("%s-%d-%.2f", "lark", 42, 1.5);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "lark-42-1.50");
    EXPECT_TRUE(pool.contains(text));
}

TEST_F(LegacyContainersTest, FormattedStringsAreCutAtTheBufferSize) {
    std::string longText(200000, 'z');
    // Marks the last character that survives: 102399 characters are kept, at indexes 0 to 102398,
    // so a cut one place too early would lose the 'L'.
    longText[102398] = 'L';
    __String* text = __String::createWithFormat("%s", longText.c_str());
    ASSERT_NE(text, nullptr);
    std::string held = text->getCString();
    EXPECT_EQ(held.size(), 102399u);
    EXPECT_EQ(held, longText.substr(0, 102399));
}

TEST_F(LegacyContainersTest, NullFormatIsRefused) {
    LogCapture log;
    EXPECT_EQ(__String::createWithFormat(nullptr), nullptr);
    EXPECT_EQ(log.count(), 1u);
}

}  // namespace
