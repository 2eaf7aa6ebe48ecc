// Sprite sheets: property-list bytes read by the file utilities, every frame
// entry read against a texture size from the input
// (spriteSheet::readMetadata, spriteSheet::readFrame), then the same bytes
// through SpriteFrameCache::addSpriteFramesWithFileContent on a texture
// without pixels, looked up by name and removed again.
// Input: texture width and height (16 bits each, up to 4096 pixels), a
// content scale byte (1 to 4), then the property list (XML or binary).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/SpriteSheetReader.h"

namespace lark {
namespace fuzz {
namespace {

// Runs one property list through two routes under a content scale set for the run. The first reads
// each frame entry directly, at two levels of detail, and checks accepted frames against a texture
// size taken from the input. The second hands the same text to the shared frame cache, compares
// the texture of each frame it finds with the one supplied, then removes the sheet. Both routes
// take their entry names from the one parsed map, and a refused sheet or entry is not an error.
constexpr const char* kTarget = "SpriteSheet";

bool finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

// What an accepted entry promises: finite values, sizes that are not
// negative, a region inside the texture and a mesh whose indices reach only
// its vertices.
void checkFrame(const spriteSheet::Frame& frame, const Size& textureSize) {
    const Rect& r = frame.rect;
    fuzzCheck(finite(r.origin.x, r.origin.y) && finite(r.size.width, r.size.height) &&
                  finite(frame.offset.x, frame.offset.y) &&
                  finite(frame.originalSize.width, frame.originalSize.height),
              kTarget, "an accepted frame is finite");
    fuzzCheck(r.size.width >= 0 && r.size.height >= 0 && frame.originalSize.width >= 0 &&
                  frame.originalSize.height >= 0,
              kTarget, "an accepted frame has no negative size");
    // A rotated frame lies on its side in the texture, so its width runs downwards: a rotated 30
    // by 10 frame covers 10 across and 30 down.
    const float across = frame.rotated ? r.size.height : r.size.width;
    const float down = frame.rotated ? r.size.width : r.size.height;
    fuzzCheck(r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + across <= textureSize.width &&
                  r.origin.y + down <= textureSize.height,
              kTarget, "an accepted frame lies inside the texture");
    if (!frame.hasPolygon) return;

    const TrianglesCommand::Triangles& mesh = frame.polygon.triangles;
    fuzzCheck(mesh.vertCount > 0 && mesh.indexCount > 0 && mesh.indexCount % 3 == 0, kTarget,
              "a polygon has vertices and whole triangles");
    // Indices count from zero, so with 4 vertices the highest one allowed is 3.
    for (int32_t i = 0; i < mesh.indexCount; ++i) {
        fuzzCheck(mesh.indices[i] < mesh.vertCount, kTarget, "a polygon index reaches a vertex");
    }
    for (int32_t k = 0; k < mesh.vertCount; ++k) {
        const V3F_C4B_T2F& vertex = mesh.verts[k];
        fuzzCheck(
            finite(vertex.vertices.x, vertex.vertices.y) && finite(vertex.texCoords.u, vertex.texCoords.v),
            kTarget, "polygon vertices are finite");
    }
}

void readEveryEntry(const ValueMap& sheet, const Size& textureSize) {
    spriteSheet::Metadata metadata;
    if (!spriteSheet::readMetadata(sheet, kTarget, &metadata)) return;
    // The sheet is arbitrary input, so the entry's type is tested before it is read as a map.
    auto frames = sheet.find("frames");
    if (frames == sheet.end() || frames->second.getType() != Value::Type::MAP) return;
    for (const auto& entry : frames->second.asValueMap()) {
        for (spriteSheet::Detail detail : {spriteSheet::Detail::Full, spriteSheet::Detail::GeometryOnly}) {
            // A new record for each read keeps one detail level's result, such as a polygon, out
            // of the next.
            spriteSheet::Frame frame;
            if (spriteSheet::readFrame(kTarget, entry.first, entry.second, metadata, textureSize, detail,
                                       &frame)) {
                checkFrame(frame, textureSize);
            }
        }
    }
}

void addLookUpAndRemove(const std::string& text, const ValueMap& sheet) {
    // The reference from new belongs to this function and is released last, so the pointer
    // compared below stays valid through the lookups and the removal.
    auto* texture = new Texture2D();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFileContent(text, texture);
    auto frames = sheet.find("frames");
    const bool hasFrames = frames != sheet.end() && frames->second.getType() == Value::Type::MAP;
    if (hasFrames) {
        for (const auto& entry : frames->second.asValueMap()) {
            // The cache may not hold every entry, so a name that finds nothing passes here.
            if (SpriteFrame* frame = cache->getSpriteFrameByName(entry.first)) {
                fuzzCheck(frame->getTexture() == texture, kTarget, "a frame is on the sheet's texture");
            }
        }
    }
    cache->removeSpriteFramesFromFileContent(text);
    if (hasFrames) {
        for (const auto& entry : frames->second.asValueMap()) {
            fuzzCheck(cache->getSpriteFrameByName(entry.first) == nullptr, kTarget,
                      "removing the sheet removes its frames");
        }
    }
    // The cache is shared between runs, so dropping it keeps this input's frames out of the next
    // one.
    SpriteFrameCache::destroyInstance();
    texture->release();
}

}  // namespace

void fuzzSpriteSheet(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The remainder keeps sizes within 0 to 4096: 4096 stays, 4097 becomes 0 and 5000 becomes 903.
    const float width = float(input.u16() % 4097);
    const float height = float(input.u16() % 4097);
    const float scale = 1.0f + float(input.byte() % 4);
    const Bytes bytes = input.rest();
    const std::string text(bytes.begin(), bytes.end());

    Director* director = Director::getInstance();
    // The director is shared between runs, so its scale is saved here and put back at the end,
    // after the parse and both routes have run under the new one.
    const float previousScale = director->getContentScaleFactor();
    director->setContentScaleFactor(scale);
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromData(text.data(), int(text.size()));
    readEveryEntry(sheet, Size(width, height));
    addLookUpAndRemove(text, sheet);
    director->setContentScaleFactor(previousScale);
}

}  // namespace fuzz
}  // namespace lark
