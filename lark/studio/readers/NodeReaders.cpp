/*
 * Turns editor XML into flat option tables for plain nodes, sprites, particle systems and tile
 * maps, and builds or fills nodes from those tables. Encoding nests: each specialised table holds
 * a node table made by NodeReader, plus a file reference where the type needs one. Applying
 * mirrors this, with NodeReader setting the common properties and the specialised reader adding
 * its own. The order of the two differs by type, because later calls override earlier ones.
 * Particle and map creation fall back to a plain node when no usable file is named, so the options
 * still land somewhere.
 */
#include "lark/studio/readers/NodeReaders.h"

#include <tinyxml2.h>

#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"
#include "lark/scene/TMXTiledMap.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetReader.h"
#include "lark/text/Label.h"

namespace larkstudio {

using namespace reader_text;

namespace {

// This pair, the usual blend for premultiplied alpha, is stored when an element has no BlendFunc
// child.
constexpr uint32_t kDefaultBlendSource = 1;         // GL_ONE
constexpr uint32_t kDefaultBlendDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA

// The text must not be null, as strcmp reads it; the public resourceTypeFromText turns null into
// an empty text first, which gives 1.
int typeFromText(const char* text) {
    return std::strcmp(text, "Normal") == 0 || std::strcmp(text, "Default") == 0 ? 0 : 1;
}

// A "FileData" child and a "BlendFunc" one, as the sprite, particle and map
// elements hold them.
struct NodeFileXml {
    std::string path;
    std::string plist;
    // Stays 0, a local file, when the caller does not ask for the type, as for particles and maps.
    int resourceType = 0;
    flat::BlendRecord blend{int32_t(kDefaultBlendSource), int32_t(kDefaultBlendDestination)};
};

// Looks at direct children only. If FileData or BlendFunc occurs more than once, later values
// overwrite earlier ones. With readType false the Type attribute is ignored, so no sprite sheet is
// noted either.
NodeFileXml readNodeFileXml(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder, bool readType) {
    NodeFileXml file;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") == 0) {
            for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
                if (std::strcmp(a->Name(), "Path") == 0)
                    file.path = a->Value();
                else if (std::strcmp(a->Name(), "Plist") == 0)
                    file.plist = a->Value();
                else if (readType && std::strcmp(a->Name(), "Type") == 0)
                    file.resourceType = typeFromText(a->Value());
            }
            // Tested after the attribute loop because Type and Plist may come in either order;
            // inside it the plist could still be empty.
            if (file.resourceType == 1) {
                NodeReaderRegistry::noteSpriteSheet(builder, file.plist);
            }
        } else if (std::strcmp(child->Name(), "BlendFunc") == 0) {
            file.blend = flat::BlendRecord(toInt(child->Attribute("Src")), toInt(child->Attribute("Dst")));
        }
    }
    return file;
}

flatbuffers::Offset<flat::ResourceRef> buildResource(FlatOptionsBuilder* builder, const NodeFileXml& file) {
    // Both strings have to be written before the table that refers to them is started, a
    // FlatBuffers rule. An empty path is stored as an empty string, not left out.
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    return flat::CreateResourceRef(*builder, path, plist, file.resourceType);
}

const flatbuffers::Table* asTable(const void* table) {
    // Generated tables derive privately from flatbuffers::Table, so there is no implicit
    // conversion; the void pointer parameter accepts them all. Null stays null, and NodeReader
    // ignores it.
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

// The call is virtual, so the passed reader decides how its own table is unpacked. Options must be
// of that reader's table type or null; with null the bare node comes back.
lark::Node* plainNodeWith(NodeReaderProtocol* reader, const flatbuffers::Table* options) {
    lark::Node* node = lark::Node::create();
    if (node != nullptr) {
        reader->applyFlatOptions(node, options);
    }
    return node;
}

// A missing reference and a missing path both become the empty string, so callers need only one
// test for emptiness.
std::string resourcePath(const flat::ResourceRef* file) {
    return file != nullptr && file->path() != nullptr ? file->path()->str() : std::string();
}

}  // namespace

#define LARK_STUDIO_NODE_READER_INSTANCE(Name)            \
    LARK_STUDIO_READER_INSTANCE(Name)                     \
    int Name::resourceTypeFromText(const char* text) {    \
        return typeFromText(text != nullptr ? text : ""); \
    }

LARK_STUDIO_NODE_READER_INSTANCE(NodeReader)
LARK_STUDIO_NODE_READER_INSTANCE(SingleNodeReader)
LARK_STUDIO_NODE_READER_INSTANCE(SpriteReader)
LARK_STUDIO_NODE_READER_INSTANCE(ParticleReader)
LARK_STUDIO_NODE_READER_INSTANCE(GameMapReader)

#undef LARK_STUDIO_NODE_READER_INSTANCE

// --- the plain node

namespace {

// The widget reader builds the node's table without the callback texts.
class NodeOptionsBuilderAccess : public WidgetReader {
public:
    // Static, so no object of this class is needed; the class exists only to give the node reader
    // a way to the inherited builder.
    static uint32_t build(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder) {
        return buildWidgetOptions(element, builder, false);
    }
};

}  // namespace

uint32_t NodeReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                              FlatOptionsBuilder* builder) {
    return NodeOptionsBuilderAccess::build(element, builder);
}

// Meant for a freshly created node: many values equal to the usual default are skipped instead of
// written. A node already scaled by 2 keeps that scale when the table says 1, and a hidden node is
// not shown again. Name and tag are written each time, and a missing name clears the old one.
void NodeReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::WidgetOptionTable*>(table);
    node->setName(options->name() != nullptr ? options->name()->str() : "");
    // Struct fields read as null when the table lacks them, and the node then keeps what it has.
    if (const flat::VectorRecord* position = options->position()) {
        node->setPosition(lark::Vec2(position->x(), position->y()));
    }
    if (const flat::VectorRecord* scale = options->scale()) {
        if (scale->x() != 1.0f) node->setScaleX(scale->x());
        if (scale->y() != 1.0f) node->setScaleY(scale->y());
    }
    if (const flat::VectorRecord* skew = options->rotationSkew()) {
        if (skew->x() != 0.0f) node->setRotationSkewX(skew->x());
        if (skew->y() != 0.0f) node->setRotationSkewY(skew->y());
    }
    if (const flat::VectorRecord* anchor = options->anchorPoint()) {
        // One differing component is enough to write both: (0.5, 1) is set, while (0.5, 0.5)
        // leaves whatever anchor the node's class starts with.
        if (anchor->x() != 0.5f || anchor->y() != 0.5f)
            node->setAnchorPoint(lark::Vec2(anchor->x(), anchor->y()));
    }
    if (options->zOrder() != 0) node->setLocalZOrder(options->zOrder());
    if (!options->visible()) node->setVisible(false);
    if (const flat::SizeRecord* size = options->size()) {
        node->setContentSize(lark::Size(size->width(), size->height()));
    }
    if (options->alpha() != 255) node->setOpacity(options->alpha());
    if (const flat::ColorRecord* color = options->color()) {
        // The record's alpha is not used here; opacity comes from the separate alpha field, and
        // the sprite reader looks at the colour's alpha afterwards.
        node->setColor(lark::Color3B(color->r(), color->g(), color->b()));
    }
    node->setTag(options->tag());
    WidgetReader::replaceExtensionData(node, options);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    WidgetReader::applyLayoutComponentOptions(node, options->layoutComponent());
}

lark::Node* NodeReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    return plainNodeWith(this, options);
}

// --- the single node

uint32_t SingleNodeReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                    FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) return 0;
    const uint32_t nodeOptions = NodeReader::getInstance()->createFlatOptionsFromXml(element, builder);
    return flat::CreateSingleNodeOptionTable(*builder, nodeOptions).o;
}

void SingleNodeReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (table == nullptr) return;
    const auto* options = reinterpret_cast<const flat::SingleNodeOptionTable*>(table);
    // Null nodes and a missing inner table are both caught by the node reader, so only the outer
    // table is tested here.
    NodeReader::getInstance()->applyFlatOptions(node, asTable(options->nodeOptions()));
}

lark::Node* SingleNodeReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    return plainNodeWith(this, options);
}

// --- the sprite

uint32_t SpriteReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) return 0;
    // The node table and the file reference are finished first, and only then is the sprite table
    // begun, because FlatBuffers tables cannot be nested while under construction.
    const uint32_t nodeOptions = NodeReader::getInstance()->createFlatOptionsFromXml(element, builder);
    const NodeFileXml file = readNodeFileXml(element, builder, true);
    const auto resource = buildResource(builder, file);
    // The blend record is a struct and is copied into the table, so the address of a local is
    // enough.
    return flat::CreateSpriteOptionTable(*builder, nodeOptions, resource, &file.blend).o;
}

void SpriteReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) return;
    const auto* options = reinterpret_cast<const flat::SpriteOptionTable*>(table);
    // Runs before the cast, so a node of another class still gets the common options, and before
    // the sprite's own opacity, which has to win.
    NodeReader::getInstance()->applyFlatOptions(node, asTable(options->nodeOptions()));
    auto* sprite = dynamic_cast<lark::Sprite*>(node);
    if (sprite == nullptr) {
        lark::log(
            "SpriteReader::applyFlatOptions: node \"%s\" is no Sprite; only its node options are applied",
            lark::printableName(node->getName()).c_str());
        return;
    }
    const flat::ResourceRef* file = options->fileData();
    const std::string path = resourcePath(file);
    // For type 0 the path is a file to load; for type 1 it is a frame name. The plist is not
    // loaded here, so the sheet must already be in the frame cache. A missing file or frame leaves
    // the sprite's image unchanged, without a log line.
    if (file != nullptr && file->resourceType() == 0) {
        if (!path.empty() && lark::FileUtils::getInstance()->isFileExist(path)) {
            sprite->setTexture(path);
        }
    } else if (file != nullptr && file->resourceType() == 1) {
        if (lark::SpriteFrame* frame = lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(path)) {
            sprite->setSpriteFrame(frame);
        }
    }
    if (const flat::BlendRecord* blend = options->blendFunc()) {
        sprite->setBlendFunc(lark::BlendFunc{uint32_t(blend->src()), uint32_t(blend->dst())});
    }
    if (const flat::WidgetOptionTable* nodeOptions = options->nodeOptions()) {
        if (const flat::ColorRecord* color = nodeOptions->color()) {
            // Overrides the opacity the node reader has just set. With alpha 200 and colour alpha
            // 128 the sprite ends at 128; with colour alpha 255 it stays at 200.
            if (color->a() != 255) sprite->setOpacity(color->a());
            if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
                sprite->setColor(lark::Color3B(color->r(), color->g(), color->b()));
            }
        }
        // Flips are only switched on, so a sprite that is already flipped stays so when the flag
        // is false.
        if (nodeOptions->flippedX()) sprite->setFlippedX(true);
        if (nodeOptions->flippedY()) sprite->setFlippedY(true);
    }
}

lark::Node* SpriteReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    lark::Sprite* sprite = lark::Sprite::create();
    if (sprite != nullptr) {
        applyFlatOptions(sprite, options);
    }
    return sprite;
}

// --- the particle system

uint32_t ParticleReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                  FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) return 0;
    const uint32_t nodeOptions = NodeReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // False keeps the resource type at 0, the only type for which createNodeFromFlatOptions loads
    // a particle file.
    const NodeFileXml file = readNodeFileXml(element, builder, false);
    const auto resource = buildResource(builder, file);
    return flat::CreateParticleOptionTable(*builder, nodeOptions, resource, &file.blend).o;
}

void ParticleReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) return;
    const auto* options = reinterpret_cast<const flat::ParticleOptionTable*>(table);
    auto* particles = dynamic_cast<lark::ParticleSystemQuad*>(node);
    // The cast fails without a log line, since the plain node used when there is no particle file
    // also passes through here and needs only the node options.
    if (particles != nullptr && options->blendFunc() != nullptr) {
        particles->setBlendFunc(
            lark::BlendFunc{uint32_t(options->blendFunc()->src()), uint32_t(options->blendFunc()->dst())});
    }
    NodeReader::getInstance()->applyFlatOptions(node, asTable(options->nodeOptions()));
}

// Three outcomes: a particle system when the file loads, null when it exists but does not load,
// and a plain node with the same options when no local file is named or found. A null table gives
// null.
lark::Node* ParticleReader::createNodeFromFlatOptions(const flatbuffers::Table* table) {
    if (table == nullptr) return nullptr;
    const auto* options = reinterpret_cast<const flat::ParticleOptionTable*>(table);
    const flat::ResourceRef* file = options->fileData();
    const std::string path = resourcePath(file);
    if (file != nullptr && file->resourceType() == 0 && !path.empty() &&
        lark::FileUtils::getInstance()->isFileExist(path)) {
        lark::ParticleSystemQuad* particles = lark::ParticleSystemQuad::create(path);
        if (particles == nullptr) {
            lark::log("ParticleReader: the particle file %s does not load",
                      lark::printableName(path).c_str());
            return nullptr;
        }
        applyFlatOptions(particles, table);
        // Set after loading and applying, so it replaces whatever position type the particle
        // system had until then.
        particles->setPositionType(lark::ParticleSystem::PositionType::GROUPED);
        return particles;
    }
    return plainNodeWith(this, table);
}

// --- the tile map

bool tileMapLayersMatchTilesets(const lark::TMXMapInfo& map, std::string* failingLayer) {
    // Answers true when each visible layer has at least one cell whose id reaches the first id of
    // some tileset. The failingLayer pointer must not be null; on success the string is left
    // untouched.
    const auto& layers = map.getLayers();
    if (layers.empty()) {
        failingLayer->clear();
        return false;
    }
    const auto& tilesets = map.getTilesets();
    for (const lark::TMXLayerInfo* layer : layers) {
        // Hidden layers are not checked, so a map with only hidden layers passes.
        if (layer == nullptr || !layer->_visible) {
            continue;
        }
        bool matched = false;
        // Only the ids the layer holds: a layer without data holds none.
        const std::size_t cells = layer->_tiles != nullptr ? layer->cellCount() : 0;
        // One matching cell settles the layer. Without tilesets, or with only empty cells, nothing
        // matches and the layer fails.
        for (auto tileset = tilesets.rbegin(); tileset != tilesets.rend() && !matched; ++tileset) {
            if (*tileset == nullptr) continue;
            const uint32_t firstGid = (*tileset)->_firstGid;
            for (std::size_t i = 0; i < cells; ++i) {
                const uint32_t gid = layer->_tiles[i];
                // Zero marks an empty cell. The mask removes the top three bits, which TMX uses as
                // flip flags: 0x80000005 becomes 5, which matches a tileset starting at 1 but not
                // one starting at 10. Unmasked, a flipped tile would match almost any tileset.
                if (gid != 0 && (gid & 0x1FFFFFFFu) >= firstGid) {
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            *failingLayer = layer->_name;
            return false;
        }
    }
    return true;
}

uint32_t GameMapReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                 FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) return 0;
    const uint32_t nodeOptions = NodeReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // The blend this also reads is dropped, as the map table has no field for it.
    const NodeFileXml file = readNodeFileXml(element, builder, false);
    const auto resource = buildResource(builder, file);
    return flat::CreateGameMapOptionTable(*builder, nodeOptions, resource).o;
}

void GameMapReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (table == nullptr) return;
    const auto* options = reinterpret_cast<const flat::GameMapOptionTable*>(table);
    // Serves both the real tile map and the plain substitute node, so it makes no cast to a map
    // type.
    NodeReader::getInstance()->applyFlatOptions(node, asTable(options->nodeOptions()));
}

lark::Node* GameMapReader::createNodeFromFlatOptions(const flatbuffers::Table* table) {
    if (table == nullptr) return nullptr;
    const auto* options = reinterpret_cast<const flat::GameMapOptionTable*>(table);
    const flat::ResourceRef* file = options->fileData();
    const std::string path = resourcePath(file);
    // Without a local file that exists there is nothing to check, and the result is a plain node
    // with no error label.
    if (file == nullptr || file->resourceType() != 0 || path.empty() ||
        !lark::FileUtils::getInstance()->isFileExist(path)) {
        return plainNodeWith(this, table);
    }
    std::string failingLayer;
    lark::TMXMapInfo* info = lark::TMXMapInfo::create(path);
    // The map information is parsed and checked on its own first; only a map that passes is built,
    // from the same path. If parsing gives null, the layer name stays empty and the label shows
    // empty quotes.
    if (info != nullptr && tileMapLayersMatchTilesets(*info, &failingLayer)) {
        lark::TMXTiledMap* map = lark::TMXTiledMap::create(path);
        if (map != nullptr) {
            // The node options may carry a saved content size that would replace the map's own, so
            // the size is kept across the call and put back.
            const lark::Size size = map->getContentSize();
            applyFlatOptions(map, table);
            map->setContentSize(size);
        }
        return map;
    }
    lark::Node* node = plainNodeWith(this, table);
    if (node == nullptr) return nullptr;
    // Undoes any scale the options have just set, so the error text is not shrunk or stretched by
    // it; it therefore has to follow plainNodeWith.
    node->setScale(1.0f);
    lark::Label* label = lark::Label::create();
    if (label != nullptr) {
        char text[512];
        // A very long layer name is cut to fit, as snprintf stops at the buffer's size and still
        // ends the text with a null.
        std::snprintf(text, sizeof(text), "Some error of gid are in TMX Layer '%s'", failingLayer.c_str());
        label->setString(text);
        node->addChild(label);
    }
    return node;
}

}  // namespace larkstudio
