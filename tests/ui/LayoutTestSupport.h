// What the layout tests share: a layout that opens its protected parts to
// the tests, a widget that counts its placements, widgets of a size at a
// place, and a GL fixture that draws layouts on the 64 x 64 surface (it has
// the stencil bits) in points that are pixels, through the headless
// director's view for the scissor box.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/support/FakeFrameDriver.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/ui/Scale9TestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

namespace lark {
namespace test {

// A layout whose protected parts and focus operations the tests reach.
class OpenLayout : public ui::Layout {
public:
    static OpenLayout* create(const std::string& name = "") {
        OpenLayout* layout = createAutoreleased<OpenLayout>();
        if (layout != nullptr) {
            layout->setName(name);
        }
        return layout;
    }

    const Vector<Node*>& protectedChildren() const { return _protectedChildren; }
    // The protected colour layers (solid or gradient).
    std::vector<LayerColor*> colorLayers() const {
        std::vector<LayerColor*> layers;
        for (Node* child : _protectedChildren) {
            if (auto* layer = dynamic_cast<LayerColor*>(child)) {
                layers.push_back(layer);
            }
        }
        return layers;
    }
    ui::Scale9Sprite* backGroundImage() const {
        for (Node* child : _protectedChildren) {
            if (auto* image = dynamic_cast<ui::Scale9Sprite*>(child)) {
                return image;
            }
        }
        return nullptr;
    }

    using Layout::findFarthestChildIndex;
    using Layout::findNearestChildIndex;
    using Layout::getAccumulatedLayoutSize;
    using Layout::getFocusCenter;
};

// A widget that counts how often something places it.
class PlacedWidget : public NotingWidget {
public:
    static PlacedWidget* create(const std::string& name, const Size& size, const Vec2& anchor = Vec2::ZERO) {
        auto* widget = new PlacedWidget();
        widget->setName(name);
        if (!widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(size);
        widget->setAnchorPoint(anchor);
        widget->placements = 0;
        return widget;
    }

    // Every position setter of the node ends here.
    void setPosition(float x, float y) override {
        ++placements;
        NotingWidget::setPosition(x, y);
    }
    using NotingWidget::setPosition;

    int placements = 0;
};

// The widget's current parameter of kind P (linear or relative), given a
// new one when it has none of that kind.
template <typename P>
P* parameterOf(ui::Widget* widget) {
    auto* parameter = dynamic_cast<P*>(widget->getLayoutParameter());
    if (parameter == nullptr) {
        parameter = P::create();
        widget->setLayoutParameter(parameter);
    }
    return parameter;
}

inline ui::LinearLayoutParameter* linearParameterOf(ui::Widget* widget) {
    return parameterOf<ui::LinearLayoutParameter>(widget);
}

inline ui::RelativeLayoutParameter* relativeParameterOf(ui::Widget* widget) {
    return parameterOf<ui::RelativeLayoutParameter>(widget);
}

// Draws layouts on the shared surface: points are its pixels, the
// renderer is the frame driver's (group commands take their queues from
// it) and the director's headless view notes the scissor boxes set.
class LayoutGLTest : public Scale9GLTest {
protected:
    void SetUp() override {
        Scale9GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        startSurface();
    }

    void TearDown() override {
        // Layouts hand their group queues back to the driver's renderer.
        PoolManager::getInstance()->getCurrentPool()->clear();
        driver.reset();
        Scale9GLTest::TearDown();
    }

    void startSurface() {
        driver.reset();
        startRenderer(surfaceProjection(), Color4F(kBackdrop));
        driver = std::make_unique<FakeFrameDriver>(renderer.get());
        // Programs that draw by themselves (the stencil) read the driver's
        // renderer's projection.
        renderer->getMatrixStacks().projection(0)->load(surfaceProjection());
    }

    HeadlessGLView* view() const {
        return static_cast<HeadlessGLView*>(Director::getInstance()->getOpenGLView());
    }

    // A node drawn fresh on the cleared surface, read back whole.
    PixelRect drawOnSurface(Node* node) {
        renderer->clear();
        render(node);
        return PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    }

    std::unique_ptr<FakeFrameDriver> driver;
};

// An opaque layer of the colour, size and bottom-left corner.
inline LayerColor* colourLayer(const Color4B& colour, float x, float y, float width, float height) {
    LayerColor* layer = LayerColor::create(colour, width, height);
    layer->setPosition(Vec2(x, y));
    return layer;
}

}  // namespace test
}  // namespace lark
