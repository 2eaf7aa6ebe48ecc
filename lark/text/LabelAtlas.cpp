/*
 * Builds and recolours the quads of a label whose characters are equal cells of one image. The
 * property-list initialiser works out an image path and cell size and hands them to the image-file
 * initialiser, which loads a texture and hands on to the texture initialiser, so a successful
 * start ends there. That one sizes the atlas, stores the first character and calls setString,
 * which keeps the text, the quads and the content size in step. Later changes of text go through
 * setString again, while a colour change rewrites only the quad corners. The atlas must exist
 * before a text can show, since updateAtlasValues and updateColor return early without one.
 */
#include "lark/text/LabelAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Value.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// A cell size read from a property list, in points: false for anything
// that is not a whole number of at least one point within int32_t.
bool cellSizeInPoints(const Value& pixels, float scaleFactor, int32_t* points) {
    // Rounds down, so a 33-pixel cell at a scale of 2 becomes 16 points, while a 1-pixel cell
    // becomes 0 and is refused below.
    const double value = std::floor(pixels.asDouble() / static_cast<double>(scaleFactor));
    // The test is negated so that NaN, which fails both comparisons, is refused too. It has to
    // come before the cast, because converting a double outside the range of int32_t is undefined.
    if (!(value >= 1.0 && value <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
        return false;
    }
    *points = static_cast<int32_t>(value);
    return true;
}

// The reference points into the map or at the shared empty value, so it must not outlive the map
// passed in.
const Value& valueAt(const ValueMap& map, const char* key) {
    static const Value kNone;
    const auto found = map.find(key);
    return found != map.end() ? found->second : kNone;
}

}  // namespace

LabelAtlas* LabelAtlas::create() {
    return createAutoreleased<LabelAtlas>();
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                               int32_t itemHeight, int32_t startCharMap) {
    // initWithString has three overloads, so the cast names the one meant; a bare member pointer
    // would be ambiguous to the template.
    return createAutoreleased<LabelAtlas>(
        static_cast<bool (LabelAtlas::*)(const std::string&, const std::string&, int32_t, int32_t, int32_t)>(
            &LabelAtlas::initWithString),
        text, charMapFile, itemWidth, itemHeight, startCharMap);
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapPlistFile) {
    return createAutoreleased<LabelAtlas>(
        static_cast<bool (LabelAtlas::*)(const std::string&, const std::string&)>(
            &LabelAtlas::initWithString),
        text, charMapPlistFile);
}

LabelAtlas::LabelAtlas() : _mapStartChar(0) {}

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                                int32_t itemHeight, int32_t startCharMap) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(charMapFile) : nullptr;
    if (texture == nullptr) {
        log("LabelAtlas::initWithString: no texture from '%s'", printableName(charMapFile).c_str());
        return false;
    }
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int32_t itemWidth,
                                int32_t itemHeight, int32_t startCharMap) {
    const auto capacity = static_cast<int64_t>(text.size());
    // Checked on the 64-bit length, before the narrowing to int32_t in the call below.
    if (capacity > TextureAtlas::kMaxCapacity) {
        log("LabelAtlas::initWithString: a text of %zu bytes is more than one atlas can draw", text.size());
        return false;
    }
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int32_t>(capacity))) {
        return false;
    }
    // Set before setString, because updateAtlasValues subtracts it from each byte to find the
    // cell.
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapPlistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return false;
    }
    const std::string path = files->fullPathForFilename(charMapPlistFile);
    // An empty path gives an empty map without touching the disk, so the two failures can be told
    // apart and reported separately below.
    const ValueMap dict = path.empty() ? ValueMap() : files->getValueMapFromFile(path);
    if (path.empty()) {
        UnloadableFiles::notFound("LabelAtlas", charMapPlistFile);
        return false;
    }
    if (dict.empty()) {
        UnloadableFiles::unreadable("LabelAtlas", charMapPlistFile);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? path : path.substr(0, slash + 1);
    // The directory keeps its trailing slash: "ui/digits.plist" naming "digits.png" gives
    // "ui/digits.png".
    const std::string image = directory + valueAt(dict, "textureFilename").asString();

    const float scale = Director::getInstance()->getContentScaleFactor();
    int32_t itemWidth = 0;
    int32_t itemHeight = 0;
    if (!cellSizeInPoints(valueAt(dict, "itemWidth"), scale, &itemWidth) ||
        !cellSizeInPoints(valueAt(dict, "itemHeight"), scale, &itemHeight)) {
        log("LabelAtlas::initWithString: '%s' gives cells of %s x %s pixels, less than a point or too large",
            printableName(charMapPlistFile).c_str(), valueAt(dict, "itemWidth").asString().c_str(),
            valueAt(dict, "itemHeight").asString().c_str());
        return false;
    }
    const int32_t firstChar = valueAt(dict, "firstChar").asInt();
    return initWithString(text, image, itemWidth, itemHeight, firstChar);
}

std::string LabelAtlas::getDescription() const {
    return "<LabelAtlas | Tag = " + std::to_string(_tag) + ", Label = '" + _string + "'>";
}

void LabelAtlas::setString(const std::string& label) {
    const auto length = static_cast<int64_t>(label.size());
    // The atlas is asked to grow before anything is stored, so a refusal leaves the text, quads
    // and content size agreeing with each other.
    if (_textureAtlas != nullptr && length > _textureAtlas->getTotalQuads() && !setAtlasCapacity(length)) {
        log("LabelAtlas::setString: a text of %lld bytes does not fit; the label keeps its text",
            static_cast<long long>(length));
        return;
    }
    _string = label;
    // Reads _string, so the new text must already be in place.
    updateAtlasValues();
    setContentSize(
        Size(static_cast<float>(length) * static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)));
    // The atlas's total of quads only grows in updateAtlasValues; after a shorter text this count
    // is what follows the new length.
    _quadsToDraw = length;
}

Color4B LabelAtlas::quadColor() const {
    const Color3B& colour = getDisplayedColor();
    return Color4B(colour.r, colour.g, colour.b, getDisplayedOpacity());
}

void LabelAtlas::updateAtlasValues() {
    // Zero items per row would divide by zero in the column and row sums below.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    if (texture == nullptr) {
        return;
    }
    // setString keeps the text within the capacity; this guards the quads
    // against any other caller.
    const int64_t count =
        std::min<int64_t>(static_cast<int64_t>(_string.size()), _textureAtlas->getCapacity());
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Cell sizes are held in points, but texture coordinates need pixels, so the scale turns them
    // back unless the label ignores it.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemPixelsWide = static_cast<float>(_itemWidth) * scale;
    const float itemPixelsHigh = static_cast<float>(_itemHeight) * scale;
    const auto itemWide = static_cast<float>(_itemWidth);
    const auto itemHigh = static_cast<float>(_itemHeight);
    const Color4B colour = quadColor();

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < count; ++i) {
        // The cast to eight bits makes the subtraction wrap. With a first character of 48, byte 53
        // gives cell 5, and byte 32 gives -16, which becomes 240.
        const auto cell =
            static_cast<uint8_t>(static_cast<unsigned char>(_string[static_cast<std::size_t>(i)]) -
                                 static_cast<unsigned>(_mapStartChar));
        // Cells are numbered along each row first: with 4 items per row, cell 5 is column 1 of row
        // 1.
        const int32_t column = cell % _itemsPerRow;
        const int32_t row = cell / _itemsPerRow;
        // Coordinates are fractions of the texture: column 1 of 16-pixel cells in a 64-pixel
        // texture runs from 0.25 to 0.5.
        const float left = static_cast<float>(column) * itemPixelsWide / textureWide;
        const float right = left + itemPixelsWide / textureWide;
        const float top = static_cast<float>(row) * itemPixelsHigh / textureHigh;
        const float bottom = top + itemPixelsHigh / textureHigh;
        const float x = static_cast<float>(i) * itemWide;

        V3F_C4B_T2F_Quad& quad = quads[i];
        // The top corners take the smaller vertical coordinate, since rows are counted down from
        // the image's first row, while the vertices below have y growing upwards.
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + itemWide, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, itemHigh, 0.0f);
        quad.tr.vertices = Vec3(x + itemWide, itemHigh, 0.0f);
        quad.tl.colors = colour;
        quad.tr.colors = colour;
        quad.bl.colors = colour;
        quad.br.colors = colour;
    }
    // Raises the total when the text is longer than before and never lowers it, so quads of an
    // earlier, longer text stay counted in the atlas.
    if (count > 0 && count > _textureAtlas->getTotalQuads()) {
        _textureAtlas->increaseTotalQuadsWith(count - _textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    // The atlas node has already premultiplied the colour it applies when
    // opacity modifies RGB, so the displayed colour is taken as it is.
    const Color4B colour = quadColor();
    // The same limit as in updateAtlasValues, so the loop stays inside the quad array.
    const int64_t count =
        std::min<int64_t>(static_cast<int64_t>(_string.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < count; ++i) {
        quads[i].tl.colors = colour;
        quads[i].tr.colors = colour;
        quads[i].bl.colors = colour;
        quads[i].br.colors = colour;
    }
}

}  // namespace lark
