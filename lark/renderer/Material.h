// How to draw something: alternative techniques, one of them current, each
// made of passes drawn in order.
//
// Materials come from material files (a property file; MaterialFile.h
// gives the layout and how faults in it are handled), from a property
// namespace, or from a single program state. The first technique read
// becomes the current one. A material's state block is shared by its
// techniques' "renderState" blocks; its name is separate from the
// render-state name. The target is the node that draws with the material
// (not retained); passes without a program use the target's. Main thread
// only, with the GL context current while programs and textures are made.
#pragma once

#include <cstddef>
#include <string>

#include "lark/base/Vector.h"
#include "lark/renderer/RenderState.h"
#include "lark/renderer/Technique.h"

namespace lark {

class GLProgramState;
class Node;
class Properties;

namespace materialFile {
struct MaterialSpec;
}

class Material : public RenderState {
public:
    // Null (with a log line) for a name that resolves to nothing, a file
    // that cannot be read or holds no material, or one over the limits.
    static Material* createWithFilename(const std::string& path);
    // The namespace is read as the material namespace.
    static Material* createWithProperties(Properties* materialProperties);
    // One technique with one pass holding the program state; null for a
    // null state.
    static Material* createWithGLStateProgram(GLProgramState* programState);

    Material() = default;
    ~Material() override;

    const std::string& getName() const { return _materialName; }
    void setName(const std::string& name) { _materialName = name; }

    Technique* getTechnique() const { return _currentTechnique; }
    const Vector<Technique*>& getTechniques() const { return _techniques; }
    size_t getTechniqueCount() const { return _techniques.size(); }
    // Null for an index outside the list.
    Technique* getTechniqueByIndex(size_t index) const;
    // The first technique with that name, or null.
    Technique* getTechniqueByName(const std::string& name) const;
    // Makes the named technique current; an unknown name changes nothing.
    void setTechnique(const std::string& techniqueName);
    // Retained; neither its parent nor the current technique changes.
    void addTechnique(Technique* technique);

    Node* getTarget() const { return _target; }

    // Autoreleased; no name, no target, the current technique the clone of
    // the source's current one.
    virtual Material* clone() const;

private:
    bool initWithProperties(Properties* materialProperties, const std::string& source);
    bool initWithSpec(const materialFile::MaterialSpec& spec, const std::string& source);

    std::string _materialName;
    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

}  // namespace lark
