// TMX maps: the document through TMXMapInfo::createWithXML (external
// tilesets are looked up in a directory that does not exist, so only the
// input is read), or the tile-data decoders alone. Input: a mode byte (bit
// 0: the decoders alone; bit 1: content scale 2 instead of 1). For the
// document, the rest is its text. For the decoders: a cell count (16 bits,
// up to 4096), a byte choosing CSV, Base64, Base64+gzip or Base64+zlib,
// then the data text.
// A read map promises: tile arrays of exactly their layer's cells within
// the cap, objects that are value maps, tile properties that are maps and
// tileset rectangles that never divide by zero. A decoder's result holds
// exactly the cells asked for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXTileData.h"

namespace lark {
namespace fuzz {
namespace {

constexpr const char* kTarget = "TmxMap";
constexpr const char* kNowhere = "/nonexistent-lark-tmx-fuzz";

void checkMap(TMXMapInfo* info) {
    for (TMXLayerInfo* layer : info->getLayers()) {
        const std::size_t cells = layer->cellCount();
        fuzzCheck(cells <= kTMXMaxLayerCells, kTarget, "a layer stays within the cell cap");
        if (layer->_tiles != nullptr) {
            touch(layer->_tiles, cells * sizeof(uint32_t));
        }
    }
    for (TMXTilesetInfo* tileset : info->getTilesets()) {
        tileset->_imageSize = Size(64, 64);
        for (uint32_t gid : {0u, 1u, tileset->_firstGid, tileset->_firstGid + 7u, 0xE0000003u}) {
            const Rect rect = tileset->getRectForGID(gid);
            touch(&rect, sizeof rect);
        }
    }
    for (TMXObjectGroup* group : info->getObjectGroups()) {
        for (const Value& object : group->getObjects()) {
            fuzzCheck(object.getType() == Value::Type::MAP, kTarget, "an object is a value map");
        }
    }
    for (const auto& entry : info->getTileProperties()) {
        fuzzCheck(entry.second.getType() == Value::Type::MAP, kTarget, "tile properties are a value map");
    }
}

void decodeAlone(FuzzInput& input) {
    const std::size_t cells = input.u16() % 4097;
    const uint8_t kind = input.byte() % 4;
    const Bytes bytes = input.rest();
    const std::string text(bytes.begin(), bytes.end());
    uint32_t* words = nullptr;
    if (kind == 0) {
        words = tmx_data::decodeCsv(text, cells, "fuzz");
    } else {
        const tmx_data::Compression compression = kind == 1   ? tmx_data::Compression::None
                                                  : kind == 2 ? tmx_data::Compression::Gzip
                                                              : tmx_data::Compression::Zlib;
        words = tmx_data::decodeBase64(text, compression, cells, "fuzz");
    }
    if (words != nullptr) {
        touch(words, cells * sizeof(uint32_t));
        std::free(words);
    }
}

}  // namespace

void fuzzTmxMap(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    if ((mode & 1) != 0) {
        decodeAlone(input);
        return;
    }
    Director* director = Director::getInstance();
    const float previousScale = director->getContentScaleFactor();
    director->setContentScaleFactor((mode & 2) != 0 ? 2.0f : 1.0f);
    const Bytes bytes = input.rest();
    const std::string text(bytes.begin(), bytes.end());
    if (TMXMapInfo* info = TMXMapInfo::createWithXML(text, kNowhere)) {
        checkMap(info);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    director->setContentScaleFactor(previousScale);
}

}  // namespace fuzz
}  // namespace lark
