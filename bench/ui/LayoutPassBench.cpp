// Layout passes over 1,000 child widgets, measured in the same iterations:
//  - VBox::forceDoLayout beside a plain loop that walks 1,000 nodes down
//    from the top the same way and sets the same positions;
//  - a relative layout of 1,000 widgets chained by name (the first at the
//    top left, each one below the one before), its children in chain order
//    and in reverse chain order, beside the vertical pass.
// Before each timed pass every child goes back to (0, 0) (not timed), so
// that each pass really moves every node; each kind of pass runs in blocks
// of ten. The first iteration checks that the plain loop and both relative
// passes put every node where the vertical one does. Counters: microseconds
// per pass and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Node.h"
#include "lark/ui/BoxLayouts.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/Widget.h"

namespace {

using lark::Node;
using lark::Size;
using lark::Vec2;
using lark::ui::RelativeBox;
using lark::ui::RelativeLayoutParameter;
using lark::ui::VBox;
using lark::ui::Widget;

constexpr int kCount = 1000;
constexpr float kSide = 10.0f;
constexpr float kHeight = kCount * kSide;
// Passes of one kind in a row.
constexpr int kBlock = 10;

Widget* newChild() {
    Widget* child = Widget::create();
    child->setContentSize(Size(kSide, kSide));
    return child;
}

// A retained VBox of kCount widgets.
VBox* buildColumn() {
    VBox* box = VBox::create(Size(100.0f, kHeight));
    for (int i = 0; i < kCount; ++i) {
        box->addChild(newChild());
    }
    box->retain();
    return box;
}

// kCount retained nodes of the widgets' size and anchor.
std::vector<Node*> buildNodes() {
    std::vector<Node*> nodes;
    for (int i = 0; i < kCount; ++i) {
        Node* node = Node::create();
        node->setContentSize(Size(kSide, kSide));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->retain();
        nodes.push_back(node);
    }
    return nodes;
}

// A retained relative box whose widgets are chained by name, each below the
// one before; `chain` receives them in chain order.
RelativeBox* buildChain(bool reverse, std::vector<Widget*>* chain) {
    RelativeBox* box = RelativeBox::create(Size(100.0f, kHeight));
    for (int i = 0; i < kCount; ++i) {
        chain->push_back(newChild());
    }
    for (int i = 0; i < kCount; ++i) {
        box->addChild((*chain)[static_cast<size_t>(reverse ? kCount - 1 - i : i)]);
    }
    for (int i = 0; i < kCount; ++i) {
        auto* parameter =
            static_cast<RelativeLayoutParameter*>((*chain)[static_cast<size_t>(i)]->getLayoutParameter());
        parameter->setRelativeName("w" + std::to_string(i));
        if (i == 0) {
            parameter->setAlign(RelativeLayoutParameter::RelativeAlign::IN_PARENT_TOP_LEFT);
        } else {
            parameter->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_LEFT);
            parameter->setRelativeToWidgetName("w" + std::to_string(i - 1));
        }
    }
    box->retain();
    return box;
}

// The plain loop: down from the top, each node below the one before.
void placeDown(const std::vector<Node*>& nodes) {
    float top = kHeight;
    for (Node* node : nodes) {
        const Vec2& anchor = node->getAnchorPoint();
        const Size& size = node->getContentSize();
        node->setPosition(anchor.x * size.width, top - (1.0f - anchor.y) * size.height);
        top = node->getPositionY() - anchor.y * size.height;
    }
}

template <typename Nodes>
void resetPositions(const Nodes& nodes) {
    for (Node* node : nodes) {
        node->setPosition(0.0f, 0.0f);
    }
}

// Microseconds per pass of `passes` passes, each after the nodes went back
// to (0, 0) (not timed).
template <typename Nodes, typename Pass>
double blockMicroseconds(int passes, const Nodes& nodes, Pass pass) {
    double total = 0.0;
    for (int i = 0; i < passes; ++i) {
        resetPositions(nodes);
        const auto start = std::chrono::steady_clock::now();
        pass();
        const auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::micro>(end - start).count();
    }
    return total / passes;
}

template <typename Nodes>
bool samePositions(const lark::Vector<Node*>& expected, const Nodes& actual) {
    size_t i = 0;
    for (Node* node : actual) {
        if (i >= expected.size() || !node->getPosition().equals(expected.at(i)->getPosition())) {
            return false;
        }
        ++i;
    }
    return i == expected.size();
}

void BM_LayoutPasses(benchmark::State& state) {
    VBox* column = buildColumn();
    const std::vector<Node*> nodes = buildNodes();
    std::vector<Widget*> inOrder;
    std::vector<Widget*> reversed;
    RelativeBox* chainInOrder = buildChain(false, &inOrder);
    RelativeBox* chainReversed = buildChain(true, &reversed);

    double columnTotal = 0.0;
    double plainTotal = 0.0;
    double inOrderTotal = 0.0;
    double reversedTotal = 0.0;
    bool checked = false;
    for (auto _ : state) {
        // Each kind of pass in a block of its own: every kind runs with the
        // caches it leaves itself, none after another kind's traffic.
        const double columnTime =
            blockMicroseconds(kBlock, column->getChildren(), [column] { column->forceDoLayout(); });
        plainTotal += blockMicroseconds(kBlock, nodes, [&nodes] { placeDown(nodes); });
        inOrderTotal += blockMicroseconds(kBlock, inOrder, [chainInOrder] { chainInOrder->forceDoLayout(); });
        reversedTotal +=
            blockMicroseconds(kBlock, reversed, [chainReversed] { chainReversed->forceDoLayout(); });
        columnTotal += columnTime;
        state.SetIterationTime(columnTime / 1e6);
        // Each pass makes an autoreleased manager: drained as a frame would.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        if (!checked) {
            checked = true;
            if (!samePositions(column->getChildren(), nodes) ||
                !samePositions(column->getChildren(), inOrder) ||
                !samePositions(column->getChildren(), reversed)) {
                state.SkipWithError("the passes did not place the nodes alike");
                break;
            }
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["vbox_us"] = columnTotal / iterations;
    state.counters["plain_us"] = plainTotal / iterations;
    state.counters["relative_us"] = inOrderTotal / iterations;
    state.counters["relative_reverse_us"] = reversedTotal / iterations;
    state.counters["vbox_over_plain"] = plainTotal > 0.0 ? columnTotal / plainTotal : 0.0;
    state.counters["relative_over_vbox"] = columnTotal > 0.0 ? inOrderTotal / columnTotal : 0.0;
    state.counters["reverse_over_vbox"] = columnTotal > 0.0 ? reversedTotal / columnTotal : 0.0;

    column->release();
    chainInOrder->release();
    chainReversed->release();
    for (Node* node : nodes) {
        node->release();
    }
}

BENCHMARK(BM_LayoutPasses)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
