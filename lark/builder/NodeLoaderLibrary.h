// Class names of builder documents to the loaders that make their nodes.
// The process-wide library knows the engine's classes; a class name keeps
// the first loader registered under it.
#pragma once

#include <map>
#include <string>

#include "lark/base/Ref.h"

namespace larkbuilder {

class NodeLoader;

class NodeLoaderLibrary : public lark::Ref {
public:
    // An empty library, autoreleased.
    static NodeLoaderLibrary* create();
    // The process-wide library with the default loaders; made on first use.
    static NodeLoaderLibrary* getInstance();
    static void destroyInstance();

    ~NodeLoaderLibrary() override;

    void registerDefaultLoaders();
    // Retains the loader; a name already present keeps its first loader.
    void registerLoader(const std::string& className, NodeLoader* loader);
    // Null when the name was never registered.
    NodeLoader* findLoader(const std::string& className) const;
    // Releases every loader when asked, then forgets them all.
    void removeAllLoaders(bool release);

private:
    std::map<std::string, NodeLoader*> _loaders;
};

}  // namespace larkbuilder
