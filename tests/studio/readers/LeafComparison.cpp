// The leaf part of comparing two widget trees read from the two forms of
// one UI file.
#include <gtest/gtest.h>

#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "tests/studio/readers/ReaderTestSupport.h"

namespace larkstudio {
namespace test {

namespace {

// Compares the type along with the name, because one name can be a file on disk in one tree and a
// cached sprite frame in the other. The EXPECT macros record a mismatch and carry on, so one
// differing image does not hide the next.
void expectSameFile(const lark::ui::ResourceInfo& a, const lark::ui::ResourceInfo& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.file, b.file);
}

// Runs compare only when both widgets cast to Kind. A null widget casts to null, so a null or a
// pair of two different classes is passed over without a failure; a caller that needs the classes
// to match has to check that itself.
template <typename Kind, typename Compare>
void ifBoth(lark::ui::Widget* a, lark::ui::Widget* b, Compare&& compare) {
    auto* kindA = dynamic_cast<Kind*>(a);
    auto* kindB = dynamic_cast<Kind*>(b);
    if (kindA != nullptr && kindB != nullptr) {
        compare(kindA, kindB);
    }
}

}  // namespace

// Offers the pair to each leaf class in turn, with no early return: a class derived from another
// listed one is compared as both. A pair that fits none of them adds no expectation.
void expectSameLeaf(lark::ui::Widget* a, lark::ui::Widget* b) {
    using namespace lark::ui;
    ifBoth<ImageView>(a, b, [](ImageView* x, ImageView* y) {
        expectSameFile(x->getRenderFile(), y->getRenderFile());
        EXPECT_EQ(x->isScale9Enabled(), y->isScale9Enabled());
    });
    ifBoth<Button>(a, b, [](Button* x, Button* y) {
        expectSameFile(x->getNormalFile(), y->getNormalFile());
        expectSameFile(x->getPressedFile(), y->getPressedFile());
        expectSameFile(x->getDisabledFile(), y->getDisabledFile());
        EXPECT_EQ(x->getTitleText(), y->getTitleText());
        EXPECT_EQ(x->getTitleColor(), y->getTitleColor());
        EXPECT_EQ(x->getTitleFontSize(), y->getTitleFontSize());
    });
    ifBoth<CheckBox>(a, b, [](CheckBox* x, CheckBox* y) {
        expectSameFile(x->getBackNormalFile(), y->getBackNormalFile());
        expectSameFile(x->getCrossDisabledFile(), y->getCrossDisabledFile());
        EXPECT_EQ(x->isSelected(), y->isSelected());
    });
    ifBoth<Slider>(a, b, [](Slider* x, Slider* y) {
        expectSameFile(x->getBackFile(), y->getBackFile());
        expectSameFile(x->getBallPressedFile(), y->getBallPressedFile());
        EXPECT_EQ(x->getPercent(), y->getPercent());
    });
    ifBoth<LoadingBar>(a, b, [](LoadingBar* x, LoadingBar* y) {
        expectSameFile(x->getRenderFile(), y->getRenderFile());
        // The percent is a float here and compared exactly, so both forms must arrive at the very
        // same value, not merely a close one.
        EXPECT_EQ(x->getPercent(), y->getPercent());
        EXPECT_EQ(x->getDirection(), y->getDirection());
    });
    ifBoth<TextAtlas>(a, b, [](TextAtlas* x, TextAtlas* y) {
        expectSameFile(x->getRenderFile(), y->getRenderFile());
        EXPECT_EQ(x->getString(), y->getString());
    });
    ifBoth<TextBMFont>(a, b, [](TextBMFont* x, TextBMFont* y) {
        expectSameFile(x->getRenderFile(), y->getRenderFile());
        EXPECT_EQ(x->getString(), y->getString());
    });
    ifBoth<Text>(a, b, [](Text* x, Text* y) {
        EXPECT_EQ(x->getString(), y->getString());
        EXPECT_EQ(x->getFontName(), y->getFontName());
        EXPECT_EQ(x->getFontSize(), y->getFontSize());
        EXPECT_EQ(x->isTouchScaleChangeEnabled(), y->isTouchScaleChangeEnabled());
    });
}

}  // namespace test
}  // namespace larkstudio
