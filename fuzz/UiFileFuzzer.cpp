// Editor UI files (larkstudio::GUIReader): a byte whose bit 0 chooses binary
// studio data over JSON, then the file. Whatever the bytes, the load ends
// with a widget tree or null, the tree is no deeper than the readers allow
// nor, from binary data, larger than the file's record count, it holds no
// more widgets than the file holds records a widget can be built from
// (however the file shares or pads its records), and its widgets read back
// finite sizes and positions. A load that gives a tree spent no more text,
// kept no more of its actions and built no more widgets (each by the heap
// its class keeps, with what it draws) than the bytes of the file the load
// reads allow (UiReadBudget.h: a binary file's header and stored body, a
// JSON text up to its first NUL), and what it holds agrees: its widgets
// (each charged, by its class's weight), what their labels draw (system-
// font textures, quads), their names, and its action objects, nodes,
// keyframes and tween parameters counted again. Every widget class the
// editor writes has its reader on this path (panels, views and the leaf
// widgets). Missing images are skipped by the widgets, so the load runs
// headless.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/EditorActionCost.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/WidgetHeapWeight.h"
#include "lark/studio/readers/WidgetPropertiesReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace fuzz {
namespace {

// The depth of the widget tree below `node`; stops counting past the limit.
int uiTreeDepth(Node* node, int depth) {
    fuzzCheck(depth <= larkstudio::kMaxWidgetTreeDepth + 2, "UiFile", "the tree is within the depth limit");
    const Vec2& position = node->getPosition();
    const Size& size = node->getContentSize();
    fuzzCheck(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(size.width) &&
                  std::isfinite(size.height),
              "UiFile", "positions and sizes are finite");
    int deepest = depth;
    for (Node* child : node->getChildren()) {
        const int below = uiTreeDepth(child, depth + 1);
        deepest = below > deepest ? below : deepest;
    }
    return deepest;
}

size_t uiTreeSize(const Node* node) {
    size_t count = 1;
    for (const Node* child : node->getChildren()) {
        count += uiTreeSize(child);
    }
    return count;
}

size_t widgetCount(const Node* node) {
    size_t count = dynamic_cast<const ui::Widget*>(node) != nullptr ? 1 : 0;
    for (const Node* child : node->getChildren()) {
        count += widgetCount(child);
    }
    return count;
}

// What the tree's widgets weigh, each by its class (WidgetHeapWeight.h).
int64_t treeHeapBytes(const Node* node) {
    int64_t bytes = larkstudio::WidgetHeapWeight::classWeight(dynamic_cast<const ui::Widget*>(node)).bytes;
    for (const Node* child : node->getChildren()) {
        bytes += treeHeapBytes(child);
    }
    return bytes;
}

// What the labels of the tree keep of what they draw, counted again: the
// texture a system-font text is shown by (its bitmap, freed once the
// texture is uploaded, is not kept), drawn here as its first visit lays it
// out and draws it, and the quads of each page batch. The read was charged
// for both, and more.
int64_t drawnBytes(Node* node) {
    int64_t bytes = 0;
    if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
        if (auto* label = dynamic_cast<Label*>(widget->getVirtualRenderer())) {
            label->getContentSize();
            if (Sprite* sprite = label->getTextSprite()) {
                const Texture2D* texture = sprite->getTexture();
                bytes +=
                    texture != nullptr ? int64_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4 : 0;
            }
            for (SpriteBatchNode* batch : label->getBatchNodes()) {
                const TextureAtlas* atlas = batch->getTextureAtlas();
                bytes += atlas != nullptr ? atlas->getCapacity() * TextureAtlas::bytesPerQuad() : 0;
            }
        }
    }
    for (Node* child : node->getChildren()) {
        bytes += drawnBytes(child);
    }
    return bytes;
}

// The records a widget can be built from: object records, wherever they
// lie, since a list of children may start at any byte of the node table.
size_t objectRecords(const larkstudio::BinaryDataDocument& document) {
    const auto* table = reinterpret_cast<const unsigned char*>(document.getRootNode());
    const size_t end = document.getNodeCount() * larkstudio::BinaryDataNode::kSize;
    size_t count = 0;
    for (size_t at = 0; at < end; ++at) {
        const auto* node = reinterpret_cast<const larkstudio::BinaryDataNode*>(table + at);
        if (document.holds(node) && node->getType(&document) == larkstudio::kBinaryDataObject) {
            ++count;
        }
    }
    return count;
}

// The bytes of every widget's name; widgets without one are named
// "default" by the readers, which the file did not pay for.
int64_t nameBytes(const Node* node) {
    int64_t bytes = 0;
    if (dynamic_cast<const ui::Widget*>(node) != nullptr && node->getName() != "default") {
        bytes += static_cast<int64_t>(node->getName().size());
    }
    for (const Node* child : node->getChildren()) {
        bytes += nameBytes(child);
    }
    return bytes;
}

// A tree came back: what the load spent and what it holds stay within what
// the bytes the load read allow.
void checkReadCost(Node* root, const std::string& file, size_t readBytes) {
    const larkstudio::UiReadBudget budget(static_cast<int64_t>(readBytes));
    const larkstudio::UiReadBudget::Cost& cost = larkstudio::GUIReader::getInstance()->getReadCost();
    fuzzCheck(cost.textBytes <= budget.textAllowed(), "UiFile", "the text handed out stays within the bound");
    fuzzCheck(cost.actionBytes <= budget.actionAllowed(), "UiFile", "the actions kept stay within the bound");
    fuzzCheck(cost.builtBytes <= budget.builtAllowed(), "UiFile", "the widgets built stay within the bound");
    fuzzCheck(cost.builtBytes >= cost.widgets * larkstudio::WidgetHeapWeight::kLightestBytes, "UiFile",
              "each widget built was charged at least the lightest weight");
    fuzzCheck(treeHeapBytes(root) + drawnBytes(root) <= cost.builtBytes, "UiFile",
              "the widgets of the tree weigh and draw no more than the read was charged");
    fuzzCheck(static_cast<int64_t>(widgetCount(root)) <= cost.widgets, "UiFile",
              "every widget of the tree was charged to the read");
    fuzzCheck(nameBytes(root) <= budget.textAllowed(), "UiFile",
              "the widgets' names stay within the text bound");
    fuzzCheck(keptActionBytes(larkstudio::ActionManagerEx::getInstance()->getActionsOfFile(file)) <=
                  budget.actionAllowed(),
              "UiFile", "the actions' nodes and keyframes stay within the bound");
}

}  // namespace

void fuzzUiFile(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool binary = input.flag();
    const Bytes file = input.rest();
    larkstudio::GUIReader* reader = larkstudio::GUIReader::getInstance();
    ui::Widget* root = binary ? reader->loadBinaryUiData(file.data(), file.size(), "fuzz/screen.lsb")
                              : reader->loadJsonUiText(reinterpret_cast<const char*>(file.data()),
                                                       file.size(), "fuzz/screen.json");
    if (root != nullptr) {
        uiTreeDepth(root, 0);
        larkstudio::BinaryDataDocument document;
        if (binary) {
            fuzzCheck(document.load(file.data(), file.size()), "UiFile",
                      "a tree came from a readable document");
        }
        // Only what the load read buys: a binary file's header and stored
        // body, a JSON text up to its first NUL.
        const size_t readBytes = binary ? document.getReadSize()
                                        : strnlen(reinterpret_cast<const char*>(file.data()), file.size());
        checkReadCost(root, binary ? "screen.lsb" : "screen.json", readBytes);
        if (binary) {
            // Each widget takes at least one record of the file, however the
            // records share their children.
            fuzzCheck(uiTreeSize(root) <= document.getNodeCount(), "UiFile",
                      "no more widgets than the file has records");
            // Each widget record builds one widget, however many lists name it.
            fuzzCheck(widgetCount(root) <= objectRecords(document), "UiFile",
                      "no more widgets than the file has widget records");
        }
    }
    // The next input starts from an empty action store.
    larkstudio::ActionManagerEx::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace fuzz
}  // namespace lark
