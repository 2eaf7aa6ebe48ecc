// The row of dots a page view shows: one dim dot per page and a highlight
// drawn over the dot of the current page.
//
// The row is centred on the indicator's origin, left to right when
// horizontal, top to bottom when vertical. Dots use a built-in white disc
// until a custom image (a file or a sprite frame) is set. A dot image that
// cannot be made stops the dots where they are, with a log line. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/base/Vector.h"
#include "lark/base/math/Color.h"
#include "lark/scene/ProtectedNode.h"
#include "lark/scene/Sprite.h"
#include "lark/ui/ScrollView.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class PageViewIndicator : public ProtectedNode {
public:
    // Autoreleased; null when init fails.
    static PageViewIndicator* create();

    PageViewIndicator();
    ~PageViewIndicator() override;
    bool init() override;

    void setDirection(ScrollView::Direction direction);
    ScrollView::Direction getDirection() const { return _direction; }
    // As many dots as pages (a negative count is 0); the highlight shows
    // while there is a dot.
    void reset(std::ptrdiff_t numberOfTotalPages);
    // Outside the dots: nothing.
    void highlightIndex(std::ptrdiff_t index);

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return _indexNodesColor; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return _indexNodesScale; }
    // Replaces the built-in disc for the highlight and every dot.
    void setIndexNodesTexture(const std::string& texName, Widget::TextureSource texType);

    std::size_t getIndexNodesCount() const { return _indexNodes.size(); }
    // The dot at the index, or null.
    Sprite* getIndexNode(std::size_t index) const;
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }

private:
    void layoutIndexNodes();
    // False (with a log line) when no dot could be made.
    bool addIndexNode();
    void removeIndexNode();

    ScrollView::Direction _direction;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode;
    float _spaceBetweenIndexNodes;
    float _indexNodesScale;
    Color3B _indexNodesColor;
    bool _useDefaultTexture;
    std::string _indexNodesTextureFile;
    Widget::TextureSource _indexNodesTexType;
};

}  // namespace ui
}  // namespace lark
