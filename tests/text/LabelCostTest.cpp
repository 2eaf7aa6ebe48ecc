// What labels keep against what they charge the thread's allocation
// allowance before making it, with a GL context as a game runs: a
// system-font text's sprite, bitmap and texture, a TrueType text's face,
// glyph atlas and batch at each size (a CJK face about ten times a Latin
// one's), a character map's or a bitmap font's quads and letters, up to the
// longest text a label takes; a letter in a large text area keeps what the
// letter takes, not the area. A label refused by the allowance draws
// nothing, makes nothing of the size it asked for and says nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/text/Label.h"
#include "tests/support/ChargedHeap.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kDejaVuSans;
using test::kNotoSansCJK;

// The label laid out, as a widget's refit does, and drawn as its first
// visit draws it: a system-font text measured for its size draws its
// texture then.
Label* laidOut(Label* label) {
    if (label != nullptr) {
        label->getContentSize();
        label->getTextSprite();
    }
    return label;
}

struct LabelCase {
    const char* what;
    int count;
    Label* (*make)(int index);
    // What one label may be charged at most; 0 for no bound of its own.
    int64_t mostEach = 0;
};

std::string digits(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += static_cast<char>('0' + i % 10);
    }
    return text;
}

Label* charMap(const std::string& text) {
    Label* label = Label::createWithCharMap(test::fixturePath("charmap/digits.png"), 16, 32, '0');
    label->setString(text);
    return laidOut(label);
}

const LabelCase kLabels[] = {
    {"system font", 100,
     [](int i) { return laidOut(Label::createWithSystemFont("Ab" + std::to_string(i), "", 12)); }},
    {"system font in an area", 20,
     [](int) { return laidOut(Label::createWithSystemFont("Ab", "", 12, Size(300, 200))); }},
    // The letter is drawn, not the area it is aligned in.
    {"a letter in an area of 7,680 x 5,120 points", 20,
     [](int) {
         return laidOut(Label::createWithSystemFont("x", "", 20, Size(7680, 5120), TextHAlignment::CENTER,
                                                    TextVAlignment::CENTER));
     },
     64 * 1024},
    {"TrueType, one size", 100, [](int) { return laidOut(Label::createWithTTF("Ab", kDejaVuSans, 12)); }},
    // Each size makes a face and an atlas of its own.
    {"TrueType, a size each", 40,
     [](int i) { return laidOut(Label::createWithTTF("Ab", kDejaVuSans, float(20 + i))); }},
    {"CJK TrueType, a size each", 10,
     [](int i) { return laidOut(Label::createWithTTF("Ab", kNotoSansCJK, float(20 + i))); }},
    {"character map", 100, [](int) { return charMap("0123456789"); }},
    {"character map of the longest text", 8, [](int) { return charMap(digits(Label::kMaxTextLength)); }},
    {"bitmap font", 100,
     [](int) { return laidOut(Label::createWithBMFont(test::fixturePath("bmfont/ui/a.fnt"), "abab")); }},
};

// The label node itself, which whoever makes the label is charged for (a
// widget's weight): about 2 KiB.
constexpr int64_t kLabelNodeBytes = 4 * 1024;

class LabelCostTest : public test::TextGLTest {
protected:
    void SetUp() override {
        test::TextGLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        // What the first labels start (programs, the fonts' files, the
        // map's image), kept while the test runs, is not a label's own.
        for (Label* first : {laidOut(Label::createWithTTF("Ab", kDejaVuSans, 11)),
                             laidOut(Label::createWithTTF("Ab", kNotoSansCJK, 11)), charMap("1"),
                             laidOut(Label::createWithSystemFont("Ab", "", 11))}) {
            ASSERT_NE(first, nullptr);
            first->retain();
            _first.push_back(first);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void TearDown() override {
        for (Label* first : _first) {
            first->release();
        }
        test::TextGLTest::TearDown();
    }

private:
    std::vector<Label*> _first;
};

TEST_F(LabelCostTest, EveryKindOfLabelKeepsNoMoreThanItIsCharged) {
    for (const LabelCase& each : kLabels) {
        SCOPED_TRACE(each.what);
        each.make(0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        const test::ChargedHeap heap = test::measureCharged(each.count, each.make);
        const int64_t charged = heap.charged + each.count * kLabelNodeBytes;
        EXPECT_LE(heap.kept, charged);
        EXPECT_LE(heap.peak, heap.peakCharged + each.count * kLabelNodeBytes);
        EXPECT_GE(heap.kept, charged / 4);
        if (each.mostEach > 0) {
            EXPECT_LE(heap.charged, each.count * each.mostEach);
        }
    }
}

TEST_F(LabelCostTest, ALabelMeasuredAgainBeforeItDrawsIsChargedForWhatItDraws) {
    // A field's default placeholder is measured, then replaced before the
    // label is shown: only the last text is drawn and paid for.
    const auto chargeOf = [](const std::vector<std::string>& texts) {
        test::RecordingAllowance allowance;
        const AllocationAllowance::Scope scope(allowance);
        Label* label = Label::createWithSystemFont("", "", 14);
        for (const std::string& text : texts) {
            label->setString(text);
            label->getContentSize();
        }
        label->getTextSprite();
        return allowance.charged();
    };
    const int64_t shortText = chargeOf({"f1"});
    EXPECT_GT(shortText, 0);
    EXPECT_EQ(chargeOf({"input words here, a longer text", "f1"}), shortText);
    EXPECT_EQ(chargeOf({"f1", "input words here, a longer text"}),
              chargeOf({"input words here, a longer text"}));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(LabelCostTest, ARefusedLabelDrawsNothingAndSaysNothing) {
    // A face's charge is known once it is made: one face passes the limit.
    const struct {
        const char* what;
        Label* (*make)();
        int64_t beyondLimit;
    } refused[] = {
        {"words filling a text area of 16,000 points",
         [] {
             std::string words;
             for (int i = 0; i < 300; ++i) words += "WWWWW ";
             return laidOut(Label::createWithSystemFont(words, "", 100, Size(16000, 16000)));
         },
         256 * 1024},
        {"a font of 5,000 points", [] { return laidOut(Label::createWithSystemFont("WW", "", 5000)); },
         256 * 1024},
        {"a CJK face", [] { return laidOut(Label::createWithTTF("Ab", kNotoSansCJK, 33)); }, 4 << 20},
        {"16,000 letters", [] { return charMap(digits(16000)); }, 256 * 1024},
    };
    constexpr int64_t kLimit = 512 * 1024;
    for (const auto& each : refused) {
        SCOPED_TRACE(each.what);
        test::RecordingAllowance allowance(kLimit);
        test::LogCapture log;
        test::HeapPeak peak;
        {
            const AllocationAllowance::Scope scope(allowance);
            Label* label = each.make();
            EXPECT_TRUE(label == nullptr || label->getContentSize().equals(Size::ZERO));
        }
        EXPECT_TRUE(allowance.refused());
        EXPECT_LT(peak.bytes(), kLimit + each.beyondLimit);
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace
}  // namespace lark
