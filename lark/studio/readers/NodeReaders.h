// The readers of plain scene-graph nodes, from editor XML through flat
// option tables only (they have no JSON or binary form):
//
//   NodeReader        a plain node; the common node properties every other
//                     node reader delegates to
//   SingleNodeReader  a plain node wrapped in its own table
//   SpriteReader      a sprite with a texture or sprite frame and a blend
//   ParticleReader    a particle system from a particle property list
//   GameMapReader     a tile map from a TMX file, after a check of its tile
//                     ids (a map that fails becomes a node with an error
//                     label, so that the tree keeps its shape)
//
// Each is one process-wide instance registered under its class name. A
// node of another class than the reader expects gets what fits it.
#pragma once

#include <new>
#include <string>

#include "lark/base/Ref.h"
#include "lark/studio/readers/ReaderProtocols.h"

namespace lark {
class TMXMapInfo;
}  // namespace lark

namespace larkstudio {

#define LARK_STUDIO_NODE_READER(Name)                                                          \
    class Name : public lark::Ref, public NodeReaderProtocol {                                 \
    public:                                                                                    \
        static Name* getInstance();                                                            \
        static lark::Ref* createInstance();                                                    \
        uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,                 \
                                          FlatOptionsBuilder* builder) override;               \
        void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) override;   \
        lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;     \
        /* "Normal" and "Default" name a local file (0); any other text a sprite frame (1). */ \
        static int resourceTypeFromText(const char* text);                                     \
    }

LARK_STUDIO_NODE_READER(NodeReader);
LARK_STUDIO_NODE_READER(SingleNodeReader);
LARK_STUDIO_NODE_READER(SpriteReader);
LARK_STUDIO_NODE_READER(ParticleReader);
LARK_STUDIO_NODE_READER(GameMapReader);

#undef LARK_STUDIO_NODE_READER

// The tile-map check: empty when every visible layer holds a tile id that
// belongs to a tileset; else the name of the first layer that fails (a map
// without layers fails with the empty name, reported through `failed`).
bool tileMapLayersMatchTilesets(const lark::TMXMapInfo& map, std::string* failingLayer);

}  // namespace larkstudio
