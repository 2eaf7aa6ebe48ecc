// The pages of a TMX layer: one atlas per kPageQuads cell order values,
// made when their first quad comes and grown as quads are inserted, never
// beyond what one atlas can hold (a page covers no more cells than that).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TMXLayer.h"

namespace lark {

// Page 0 is the batch's own atlas; later pages come from _pages and stay null until
// pageWithRoomFor() makes them. So null means either an index out of range or a page without quads
// yet.
TextureAtlas* TMXLayer::getPage(int64_t page) const {
    if (page < 0 || page >= getPageCount()) {
        return nullptr;
    }
    return page == 0 ? getTextureAtlas() : _pages[static_cast<std::size_t>(page)];
}

int64_t TMXLayer::getTileQuadCount() const {
    int64_t total = 0;
    for (int64_t k = 0; k < getPageCount(); ++k) {
        const TextureAtlas* page = getPage(k);
        total += page != nullptr ? page->getTotalQuads() : 0;
    }
    return total;
}

// The first quad whose order value belongs to this page, which is also the number of quads in the
// pages before it. The search needs _atlasIndexArray in ascending order. If a page held 4 order
// values and the array were {1, 3, 6}, page 1 would start at value 4 and the result would be 2.
int64_t TMXLayer::firstIndexOfPage(int64_t page) const {
    const auto first =
        static_cast<int32_t>(std::min<int64_t>(page * kPageQuads, std::numeric_limits<int32_t>::max()));
    return std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), first) -
           _atlasIndexArray.begin();
}

TextureAtlas* TMXLayer::pageWithRoomFor(int64_t page, int64_t quads) {
    if (page < 0 || page >= getPageCount()) {
        return nullptr;
    }
    TextureAtlas* atlas = getPage(page);
    if (atlas == nullptr) {
        auto* made = new TextureAtlas();
        // If more quads are asked for than a page may hold, the capacity stops at kPageQuads and
        // the check near the end gives null.
        const int64_t capacity = std::min(std::max(quads, SpriteBatchNode::kDefaultCapacity), kPageQuads);
        if (made->initWithTexture(getTexture(), capacity)) {
            _pages[static_cast<std::size_t>(page)] = made;
            atlas = made;
        } else {
            made->release();
        }
    } else if (atlas->getTotalQuads() + quads > atlas->getCapacity()) {
        // One quad more grows by the batch's rule; room for many at once
        // is made exactly.
        const int64_t needed = atlas->getTotalQuads() + quads;
        const int64_t grown = std::max(needed, grownCapacity(atlas->getCapacity()));
        // When even a full page is too small, capacity comes out below needed, and the atlas is
        // left at its old size.
        const int64_t capacity = std::min(quads > 1 ? needed : grown, kPageQuads);
        if (capacity < needed || !atlas->resizeCapacity(capacity)) {
            atlas = nullptr;
        }
    }
    if (atlas != nullptr && atlas->getTotalQuads() + quads <= atlas->getCapacity()) {
        return atlas;
    }
    // One flag serves the whole layer, so only its first failure is logged, whichever page it is
    // on.
    if (!_warnedNoRoom) {
        log("TMXLayer \"%s\": no room for the quads of page %lld (cells %lld to %lld); its tiles that do "
            "not fit are not drawn",
            printableName(_layerName).c_str(), static_cast<long long>(page),
            static_cast<long long>(page * kPageQuads), static_cast<long long>((page + 1) * kPageQuads - 1));
        _warnedNoRoom = true;
    }
    return nullptr;
}

// Here index counts within the page. A refused insert shows only as an unchanged quad count; the
// sprite is then left as it was, so it never points at a quad it does not own.
bool TMXLayer::insertTileQuad(Sprite* tile, TextureAtlas* page, int64_t index) {
    const int64_t before = page->getTotalQuads();
    page->insertQuad(&tile->getQuad(), index);
    if (page->getTotalQuads() == before) {
        return false;
    }
    tile->setTextureAtlas(page);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    return true;
}

// atlasIndex counts over the whole layer, while the sprite needs its place in one page. With 2
// quads in earlier pages, index 5 becomes 3.
void TMXLayer::bindTileToQuad(Sprite* tile, int32_t z, int64_t atlasIndex) const {
    const int64_t page = pageOfOrder(z);
    tile->setTextureAtlas(getPage(page));
    tile->setAtlasIndex(atlasIndex - firstIndexOfPage(page));
}

// Keeps sprites on their own quads after quads of the page moved by the given number of places.
// The quads themselves are not touched, and sprites of other pages keep their index.
void TMXLayer::shiftTileSprites(const TextureAtlas* page, int64_t from, int64_t by) {
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getTextureAtlas() == page && sprite->getAtlasIndex() >= from) {
            sprite->setAtlasIndex(sprite->getAtlasIndex() + by);
        }
    }
}

int64_t TMXLayer::pageOfTileSprite(const Sprite* sprite) const {
    const TextureAtlas* atlas = sprite->getTextureAtlas();
    if (atlas == nullptr || sprite->getBatchNode() != this) {
        return -1;
    }
    // Its cell names its page, unless its tag was changed since.
    Vec2 cell;
    if (cellOfTileSprite(sprite, &cell)) {
        const int64_t page = pageOfOrder(cellOrder(cell));
        if (getPage(page) == atlas) {
            return page;
        }
    }
    // The tag led nowhere or to a page with another atlas, so the atlas pointer decides.
    for (int64_t k = 0; k < getPageCount(); ++k) {
        if (getPage(k) == atlas) {
            return k;
        }
    }
    return -1;
}

// Each pointer is cleared after its release, so a second call releases nothing twice.
void TMXLayer::releasePages() {
    for (TextureAtlas*& page : _pages) {
        if (page != nullptr) {
            page->release();
            page = nullptr;
        }
    }
}

}  // namespace lark
