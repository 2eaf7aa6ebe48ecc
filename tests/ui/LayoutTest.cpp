// The layout container without pixels: what init sets, the background
// colour layers through type changes, the children's layout parameters,
// the layout pass, cloning, the box layouts, creation by name through the
// object factory, and refused types.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/scene/LayerGradient.h"
#include "lark/ui/BoxLayouts.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using test::OpenLayout;
using test::PlacedWidget;
using ui::Layout;

// The scene, the director and the widget() helper used by the tests come from the base fixture.
class LayoutTest : public test::WidgetTest {};

TEST_F(LayoutTest, InitGivesAnAnchorAtTheOriginNoSizeAndTheAbsoluteType) {
    Layout* layout = Layout::create();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_TRUE(layout->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_TRUE(layout->getContentSize().equals(Size::ZERO));
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_TRUE(layout->getBackGroundColorVector().equals(Vec2(0.0f, -1.0f)));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 255);
    EXPECT_FALSE(layout->isLoopFocus());
    EXPECT_TRUE(layout->isPassFocusToChild());
    // The absolute type has no manager, so makeLayoutManager answers null for a fresh layout.
    EXPECT_EQ(layout->makeLayoutManager(), nullptr);
    const ui::ResourceInfo file = layout->getRenderFile();
    EXPECT_EQ(file.type, 0);
    EXPECT_EQ(file.file, "");
    EXPECT_EQ(file.plist, "");
}

TEST_F(LayoutTest, AtMostOneColourLayerThroughTypeChanges) {
    OpenLayout* layout = OpenLayout::create();
    layout->setContentSize(Size(40.0f, 30.0f));
    // Values set while no layer shows them wait for the layer.
    layout->setBackGroundColorOpacity(100);
    layout->setBackGroundColor(Color3B(10, 20, 30));
    // The one-colour and two-colour forms fill separate values: this later call must not disturb
    // the 10, 20, 30 that the solid layer shows below.
    layout->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    layout->setBackGroundColorVector(Vec2(1.0f, 0.0f));
    EXPECT_TRUE(layout->colorLayers().empty());

    using ColorType = Layout::BackGroundColorType;
    layout->setBackGroundColorType(ColorType::SOLID);
    ASSERT_EQ(layout->colorLayers().size(), 1u);
    LayerColor* solid = layout->colorLayers().front();
    // colorLayers also finds gradients, since a LayerGradient is a LayerColor; the failed cast
    // tells that this one is plain.
    EXPECT_EQ(dynamic_cast<LayerGradient*>(solid), nullptr);
    EXPECT_EQ(solid->getLocalZOrder(), -2);
    EXPECT_EQ(solid->getTag(), -1);
    EXPECT_TRUE(solid->getContentSize().equals(Size(40.0f, 30.0f)));
    EXPECT_EQ(solid->getOpacity(), 100);
    EXPECT_EQ(solid->getColor(), Color3B(10, 20, 30));

    layout->setBackGroundColorType(ColorType::GRADIENT);
    // Still one layer: the solid one has left the protected children and the gradient stands in
    // its place. The solid pointer is not used from here on, as nothing here keeps that layer
    // alive.
    ASSERT_EQ(layout->colorLayers().size(), 1u);
    auto* gradient = dynamic_cast<LayerGradient*>(layout->colorLayers().front());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getLocalZOrder(), -2);
    EXPECT_EQ(gradient->getOpacity(), 100);
    EXPECT_EQ(gradient->getStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(gradient->getEndColor(), Color3B(4, 5, 6));
    EXPECT_TRUE(gradient->getVector().equals(Vec2(1.0f, 0.0f)));

    // Size changes reach the layer that shows.
    layout->setContentSize(Size(50.0f, 20.0f));
    EXPECT_TRUE(gradient->getContentSize().equals(Size(50.0f, 20.0f)));

    layout->setBackGroundColorType(ColorType::SOLID);
    // Setting the type already in force must not stack a second layer on the first.
    layout->setBackGroundColorType(ColorType::SOLID);
    EXPECT_EQ(layout->colorLayers().size(), 1u);
    layout->setBackGroundColorType(ColorType::NONE);
    EXPECT_TRUE(layout->colorLayers().empty());
    // Wider than the check before it: no protected child of another kind stays behind either.
    EXPECT_TRUE(layout->protectedChildren().empty());
}

TEST_F(LayoutTest, WidgetChildrenGetTheParameterKindTheTypeReads) {
    Layout* layout = Layout::create();
    ui::Widget* plain = widget("plain");
    layout->addChild(plain);
    // The absolute type reads no parameter, so the child is left without one.
    EXPECT_EQ(plain->getLayoutParameter(), nullptr);

    // A type change also reaches children that were added earlier and gives them the kind the new
    // type reads.
    layout->setLayoutType(Layout::Type::VERTICAL);
    auto* linear = dynamic_cast<ui::LinearLayoutParameter*>(plain->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    // Vertical and horizontal both read a linear parameter, so the same object must survive the
    // change, along with whatever was set on it; hence the pointer comparison below.
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    // Already of the right kind: kept.
    EXPECT_EQ(plain->getLayoutParameter(), linear);

    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(plain->getLayoutParameter()), nullptr);
    // Each addChild form gives a new widget child one; other nodes get none.
    ui::Widget* second = widget("second");
    layout->addChild(second, 3);
    ui::Widget* third = widget("third");
    layout->addChild(third, 4, "named");
    // A plain node is no widget and has nowhere to hold a parameter, yet it counts as a layout
    // child: plain, second, third and this node make the 4 below.
    layout->addChild(Node::create());
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(second->getLayoutParameter()), nullptr);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(third->getLayoutParameter()), nullptr);
    EXPECT_EQ(third->getName(), "named");
    EXPECT_EQ(layout->getLayoutChildren().size(), 4u);
}

TEST_F(LayoutTest, DoLayoutTwicePlacesOnceUntilSomethingChanges) {
    ui::VBox* box = ui::VBox::create(Size(100.0f, 100.0f));
    PlacedWidget* child = PlacedWidget::create("C", Size(10.0f, 10.0f));
    box->addChild(child);
    box->doLayout();
    box->doLayout();
    // The second call finds nothing to do. The count starts at 0 because PlacedWidget::create
    // resets it after its own setup.
    EXPECT_EQ(child->placements, 1);
    // The vertical box fills from the top: height 100 less the child's 10 gives y = 90 for a child
    // anchored at its bottom-left corner.
    EXPECT_TRUE(child->getPosition().equals(Vec2(0.0f, 90.0f)));

    // Every change asks for a pass again: a size, a child, the type.
    struct Change {
        const char* name;
        std::function<void(ui::VBox*)> make;
    };
    // The cases run in turn on the same box. Each begins with the box already laid out, because
    // the case before ended with a pass, so a placement counted later can only come from its own
    // change. Setting the type counts as a change even though a VBox is vertical already, and so
    // does adding a node that is no widget.
    const Change changes[] = {
        {"size", [](ui::VBox* b) { b->setContentSize(Size(100.0f, 50.0f)); }},
        {"a child added", [](ui::VBox* b) { b->addChild(Node::create()); }},
        {"the type set", [](ui::VBox* b) { b->setLayoutType(Layout::Type::VERTICAL); }},
        {"a request", [](ui::VBox* b) { b->requestDoLayout(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make(box);
        // A size change refits the child widgets first; only the passes
        // count here.
        child->placements = 0;
        box->doLayout();
        // The first call answers the change and the second must be idle, so 1 means exactly one
        // pass: 0 would mean the change was missed, 2 that the request was never cleared.
        box->doLayout();
        EXPECT_EQ(child->placements, 1);
    }
    // Drawing places a dirty layout once, then no more.
    scene->addChild(box);
    child->placements = 0;
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(child->placements, 1);
}

TEST_F(LayoutTest, TheBoxesFixTheirTypeAndTakeASize) {
    ui::HBox* hbox = ui::HBox::create();
    ui::VBox* vbox = ui::VBox::create(Size(30.0f, 40.0f));
    ui::RelativeBox* relative = ui::RelativeBox::create(Size(5.0f, 6.0f));
    ASSERT_NE(hbox, nullptr);
    ASSERT_NE(vbox, nullptr);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(hbox->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(vbox->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(relative->getLayoutType(), Layout::Type::RELATIVE);
    EXPECT_TRUE(hbox->getContentSize().equals(Size::ZERO));
    EXPECT_TRUE(vbox->getContentSize().equals(Size(30.0f, 40.0f)));
    EXPECT_TRUE(relative->getContentSize().equals(Size(5.0f, 6.0f)));
    EXPECT_EQ(hbox->getDescription(), "Layout");

    // A box clones as a plain layout of the same type.
    ui::Widget* copy = vbox->clone();
    ASSERT_NE(copy, nullptr);
    // The cast to VBox must fail and the cast to Layout below must succeed; the type alone carries
    // the vertical behaviour into the copy.
    EXPECT_EQ(dynamic_cast<ui::VBox*>(copy), nullptr);
    ASSERT_NE(dynamic_cast<Layout*>(copy), nullptr);
    EXPECT_EQ(static_cast<Layout*>(copy)->getLayoutType(), Layout::Type::VERTICAL);
}

TEST_F(LayoutTest, ACloneCopiesTypesClippingColoursAndFocusFlags) {
    // The types, flags, opacity and vector set here differ from what init gives, for example 77
    // against an opacity of 255, so a property that clone forgets shows up as its default.
    Layout* model = Layout::create();
    model->setContentSize(Size(60.0f, 40.0f));
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    // This solid colour is not on show while the type is GRADIENT, but the clone must carry it as
    // well as the gradient's two ends.
    model->setBackGroundColor(Color3B(9, 8, 7));
    model->setBackGroundColor(Color3B(1, 2, 3), Color3B(4, 5, 6));
    model->setBackGroundColorOpacity(77);
    model->setBackGroundColorVector(Vec2(0.5f, 0.5f));
    model->setBackGroundImageCapInsets(Rect(1.0f, 2.0f, 3.0f, 4.0f));
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    ui::Widget* child = widget("child");
    model->addChild(child);

    auto* clone = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(clone->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(clone->isClippingEnabled());
    EXPECT_EQ(clone->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(clone->getBackGroundColor(), Color3B(9, 8, 7));
    EXPECT_EQ(clone->getBackGroundStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(clone->getBackGroundEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(clone->getBackGroundColorOpacity(), 77);
    EXPECT_TRUE(clone->getBackGroundColorVector().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(clone->getBackGroundImageCapInsets().equals(Rect(1.0f, 2.0f, 3.0f, 4.0f)));
    EXPECT_TRUE(clone->isLoopFocus());
    EXPECT_FALSE(clone->isPassFocusToChild());
    EXPECT_TRUE(clone->getContentSize().equals(Size(60.0f, 40.0f)));
    // Children are cloned too. The size check must stop the test before at(0) reads from an empty
    // list.
    ASSERT_EQ(clone->getChildren().size(), 1u);
    // The model is horizontal, so the cloned child must hold a linear parameter just as its source
    // does.
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(
                  static_cast<ui::Widget*>(clone->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

TEST_F(LayoutTest, TheFactoryCreatesALayoutByNameOnceTheTypesAreRegistered) {
    ui::registerWidgetTypes();
    // Registering a second time must be harmless: the factory still has to make a Layout by name
    // afterwards.
    ui::registerWidgetTypes();
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    ASSERT_NE(made, nullptr);
    // The factory hands back a bare Ref, so the real class is checked by a cast.
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
    // Initialised and autoreleased like any created widget.
    EXPECT_TRUE(layout->getAnchorPoint().equals(Vec2::ZERO));
    // One reference, the one the autorelease pool will give up; a higher count would leak the
    // layout once the pool drains.
    EXPECT_EQ(layout->getReferenceCount(), 1u);
    // The widget base and the boxes register nothing.
    for (const char* name : {"Widget", "HBox", "VBox", "RelativeBox"}) {
        // An unregistered name yields null and not an error. The name is streamed so that a
        // failure tells which of the four was found.
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(name), nullptr) << name;
    }
}

TEST_F(LayoutTest, UnknownTypesAreRefusedWithALogLine) {
    Layout* layout = Layout::create();
    // VERTICAL and enabled clipping are not the defaults, so the checks below can tell a refused
    // call that keeps the state from one that falls back to the defaults.
    layout->setLayoutType(Layout::Type::VERTICAL);
    layout->setClippingEnabled(true);
    test::LogCapture log;
    layout->setLayoutType(static_cast<Layout::Type>(99));
    layout->setClippingType(static_cast<Layout::ClippingType>(5));
    layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(7));
    EXPECT_TRUE(log.contains("Layout::setLayoutType: 99 is not a layout type"));
    EXPECT_TRUE(log.contains("Layout::setClippingType: 5 is not a clipping type"));
    EXPECT_TRUE(log.contains("Layout::setBackGroundColorType: 7 is not a colour type"));
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_TRUE(layout->isClippingEnabled());
    // Still draws and places.
    scene->addChild(layout);
    // Runs a whole frame with clipping on, so a refused value that had slipped into the layout
    // would meet the drawing code here.
    director->mainLoop();
}

// A layout of size 0 under every type, its children sized and placed by
// percent, NaN and negative percents refused by the widgets: every pass
// ends and places every child somewhere finite.
TEST_F(LayoutTest, LayoutsOfSizeZeroWithPercentChildren) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Layout::Type type :
         {Layout::Type::ABSOLUTE, Layout::Type::VERTICAL, Layout::Type::HORIZONTAL, Layout::Type::RELATIVE}) {
        SCOPED_TRACE(static_cast<int>(type));
        Layout* layout = Layout::create();
        layout->setLayoutType(type);
        scene->addChild(layout);
        std::vector<ui::Widget*> children;
        for (int i = 0; i < 3; ++i) {
            ui::Widget* child = widget("c" + std::to_string(i));
            child->ignoreContentAdaptWithSize(false);
            child->setSizeType(ui::Widget::SizeType::PERCENT);
            // Each call pairs one bad component with a good 0.5: first a negative y, then a NaN x.
            child->setSizePercent(Vec2(0.5f, -2.0f));
            child->setSizePercent(Vec2(nan, 0.5f));
            child->setPositionType(ui::Widget::PositionType::PERCENT);
            child->setPositionPercent(Vec2(0.5f, 0.5f));
            layout->addChild(child);
            children.push_back(child);
        }
        // Places at once, without waiting for a frame; the loop after it then takes the layout
        // through drawing as well.
        layout->forceDoLayout();
        director->mainLoop();
        // A negative width is tried next to the zero height, and the pass is forced again before
        // the positions are read.
        layout->setContentSize(Size(-30.0f, 0.0f));
        layout->forceDoLayout();
        for (const ui::Widget* child : children) {
            // isfinite is false for NaN and for both infinities, so a division by the zero size
            // that reached a position would be caught on either axis.
            EXPECT_TRUE(std::isfinite(child->getPositionX()) && std::isfinite(child->getPositionY()));
        }
        // Takes the layout out of the scene so that the next type's frame draws its own layout
        // alone.
        layout->removeFromParent();
    }
}

TEST_F(LayoutTest, NonFiniteCapInsetsAreRefused) {
    Layout* layout = Layout::create();
    // Good insets go in first, so that keeping them can be told from never having had any.
    layout->setBackGroundImageCapInsets(Rect(1.0f, 2.0f, 3.0f, 4.0f));
    test::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only x is bad, yet the whole rectangle must be refused: the old 1, 2, 3, 4 stays, with no
    // mix of old and new parts.
    layout->setBackGroundImageCapInsets(Rect(nan, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(log.contains("Layout::setBackGroundImageCapInsets"));
    EXPECT_TRUE(layout->getBackGroundImageCapInsets().equals(Rect(1.0f, 2.0f, 3.0f, 4.0f)));
}

}  // namespace
}  // namespace lark
