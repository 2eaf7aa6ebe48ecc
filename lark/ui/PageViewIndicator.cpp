// lark::ui::PageViewIndicator: the dots, their row and the highlight.
#include "lark/ui/PageViewIndicator.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFromBase64.h"

namespace lark {
namespace ui {

namespace {

// A 32 x 32 white disc with an anti-aliased edge (grey and alpha PNG).
const char* const kCircleImage =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/"
    "AAAAqUlEQVR42t2VyRHAIAhFU4IlWIqlWIodWJqlWMKP2caYuAU45XPSwTcCCguWhmkYuNNMWjX86kcdAp4KaVePAQoePfnk0QEYRIwU"
    "k1cDYDErWwPMHy8Q+"
    "fJfZe4ANRH7OxcqAzwo8hdAgyp9ABwZ4A5AIAPCBqAHsAdBKWBRTE4G9iz8AsBOIruM7Ick8JTZn4n9nQUaCrulCTRVgbYuMFgERpvAc"
    "P083ld1fe13gU14dgAAAABJRU5ErkJggg==";
const char* const kCircleImageKey = "/__circleImage";
constexpr float kDefaultSpaceBetweenIndexNodes = 23.0f;
// Only the dots are dimmed; the highlight keeps its own opacity and so stands out over them.
constexpr uint8_t kIndexNodeOpacity = 76;  // 0.3 of 255
// Dots are added without a z-order of their own; this one keeps the highlight in front of them,
// however late they are added.
constexpr int32_t kHighlightZOrder = 1;

}  // namespace

PageViewIndicator* PageViewIndicator::create() {
    return createAutoreleased<PageViewIndicator>();
}

PageViewIndicator::PageViewIndicator()
    : _direction(ScrollView::Direction::HORIZONTAL),
      _currentIndexNode(nullptr),
      _spaceBetweenIndexNodes(kDefaultSpaceBetweenIndexNodes),
      _indexNodesScale(1.0f),
      _indexNodesColor(Color3B::WHITE),
      _useDefaultTexture(true),
      _indexNodesTexType(Widget::TextureSource::FILE) {}

PageViewIndicator::~PageViewIndicator() = default;

bool PageViewIndicator::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // Without a highlight init fails. The other methods use the pointer without a test, so they
    // need an init that succeeded, which create() sees to.
    _currentIndexNode = utils::createSpriteFromBase64Cached(kCircleImage, kCircleImageKey);
    if (_currentIndexNode == nullptr) {
        return false;
    }
    // Hidden until reset has made a dot for it to lie on.
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, kHighlightZOrder);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction) {
    _direction = direction;
    layoutIndexNodes();
}

void PageViewIndicator::reset(std::ptrdiff_t numberOfTotalPages) {
    // The sign is tested before the cast: a -1 cast directly would become a huge count.
    const std::size_t wanted = numberOfTotalPages > 0 ? static_cast<std::size_t>(numberOfTotalPages) : 0;
    // A dot that cannot be made ends the filling: the count never grows.
    while (_indexNodes.size() < wanted && addIndexNode()) {
    }
    while (_indexNodes.size() > wanted) {
        removeIndexNode();
    }
    // The row is centred, so one dot more or less moves all the others. The highlight stays where
    // it was until highlightIndex is called.
    layoutIndexNodes();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::highlightIndex(std::ptrdiff_t index) {
    // The negative test comes first, as the cast would turn such an index into a large one. A page
    // view with no current page passes -1 and ends here.
    if (index < 0 || static_cast<std::size_t>(index) >= _indexNodes.size()) {
        return;
    }
    // Copies the dot's position as it is now; after a later layout the highlight must be placed
    // again.
    _currentIndexNode->setPosition(_indexNodes.at(static_cast<std::size_t>(index))->getPosition());
}

Sprite* PageViewIndicator::getIndexNode(std::size_t index) const {
    return index < _indexNodes.size() ? _indexNodes.at(index) : nullptr;
}

void PageViewIndicator::layoutIndexNodes() {
    if (_indexNodes.empty()) {
        return;
    }
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    // The first dot's size stands for the whole row, as all dots share one image.
    const Size& size = _indexNodes.at(0)->getContentSize();
    const float extent = horizontal ? size.width : size.height;
    const float count = static_cast<float>(_indexNodes.size());
    // The centre of the first dot. Three dots of 32 with gaps of 23 take 96 + 46 = 142, so it is
    // 16 - 71 = -55, and steps of 55 put the others at 0 and 55.
    float along = extent / 2.0f - (extent * count + _spaceBetweenIndexNodes * (count - 1.0f)) / 2.0f;
    for (Sprite* node : _indexNodes) {
        // The y axis points up, so a vertical row negates the offset to put the first dot on top:
        // 55, 0, -55 in the same example.
        node->setPosition(horizontal ? Vec2(along, size.height / 2.0f) : Vec2(size.width / 2.0f, -along));
        along += extent + _spaceBetweenIndexNodes;
    }
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space) {
    if (_spaceBetweenIndexNodes == space) {
        return;
    }
    _spaceBetweenIndexNodes = space;
    layoutIndexNodes();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color) {
    _currentIndexNode->setColor(color);
}

const Color3B& PageViewIndicator::getSelectedIndexColor() const {
    return _currentIndexNode->getColor();
}

void PageViewIndicator::setIndexNodesColor(const Color3B& color) {
    // Kept as well as applied, so that dots made later by addIndexNode get the same colour.
    _indexNodesColor = color;
    for (Sprite* node : _indexNodes) {
        node->setColor(color);
    }
}

void PageViewIndicator::setIndexNodesScale(float scale) {
    if (_indexNodesScale == scale) {
        return;
    }
    _indexNodesScale = scale;
    // The highlight is scaled with the dots so that it goes on covering the one beneath it.
    _currentIndexNode->setScale(scale);
    for (Sprite* node : _indexNodes) {
        node->setScale(scale);
    }
    layoutIndexNodes();
}

void PageViewIndicator::setIndexNodesTexture(const std::string& texName, Widget::TextureSource texType) {
    // Nothing sets this back to true: after a custom image, new dots are made from the stored name
    // and source, not from the disc.
    _useDefaultTexture = false;
    _indexNodesTextureFile = texName;
    _indexNodesTexType = texType;
    switch (texType) {
        case Widget::TextureSource::FILE:
            _currentIndexNode->setTexture(texName);
            for (Sprite* node : _indexNodes) {
                node->setTexture(texName);
            }
            break;
        case Widget::TextureSource::SPRITE_FRAME:
            _currentIndexNode->setSpriteFrame(texName);
            for (Sprite* node : _indexNodes) {
                node->setSpriteFrame(texName);
            }
            break;
        // Any other source leaves the present images alone, and addIndexNode can then make no new
        // dot.
        default:
            break;
    }
    // The new image may have another size, and the spacing is worked out from that size.
    layoutIndexNodes();
}

bool PageViewIndicator::addIndexNode() {
    Sprite* node = nullptr;
    if (_useDefaultTexture) {
        node = utils::createSpriteFromBase64(kCircleImage);
    } else if (_indexNodesTexType == Widget::TextureSource::FILE) {
        node = Sprite::create(_indexNodesTextureFile);
    } else if (_indexNodesTexType == Widget::TextureSource::SPRITE_FRAME) {
        node = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    }
    if (node == nullptr) {
        log("PageViewIndicator: no dot can be made of \"%s\"; %zu dots",
            printableName(_indexNodesTextureFile).c_str(), _indexNodes.size());
        return false;
    }
    // A new dot takes the row's present colour and scale, so it matches the dots made before it.
    node->setColor(_indexNodesColor);
    node->setScale(_indexNodesScale);
    node->setOpacity(kIndexNodeOpacity);
    // Each dot is held twice, as a child to be drawn and in _indexNodes for its index;
    // removeIndexNode undoes both.
    addProtectedChild(node);
    _indexNodes.pushBack(node);
    return true;
}

void PageViewIndicator::removeIndexNode() {
    if (_indexNodes.empty()) {
        return;
    }
    // Taking the first dot is as good as the last: they look alike, and reset lays the row out
    // again afterwards. The child goes first, while the list still holds the pointer to it.
    removeProtectedChild(_indexNodes.at(0), true);
    _indexNodes.erase(0);
}

}  // namespace ui
}  // namespace lark
