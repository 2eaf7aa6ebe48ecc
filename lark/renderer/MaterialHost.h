// What materials need of the layers above the renderer: textures through
// the engine's texture cache (sampler paths), and the program state of the
// node a material draws for (passes without a program of their own).
//
// The renderer layer owns this interface so that it never reaches up to
// the texture cache or the scene graph; the director installs its
// implementation when it starts and removes it when it goes. With nothing
// installed no sampler texture can be loaded and no node program state is
// found. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace lark {

class GLProgramState;
class Node;
class Texture2D;

class MaterialHost {
public:
    virtual ~MaterialHost() = default;

    // The cached texture of an image file; null when it cannot be loaded.
    virtual Texture2D* addImage(const std::string& path) = 0;
    // The program state the node draws with; null when it has none.
    virtual GLProgramState* getGLProgramState(Node* node) = 0;

    // Replaces the installed host (null: none).
    static void install(std::unique_ptr<MaterialHost> host);
    static MaterialHost* getInstalled();
};

}  // namespace lark
