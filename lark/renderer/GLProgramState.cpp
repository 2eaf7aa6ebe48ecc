/*
 * Holds the attribute and uniform values that go with one GLProgram and sends them to GL when a
 * draw applies them. The factory functions find or build the program, and init makes one value
 * slot for each attribute and user uniform. Setters then only store into those slots, while apply
 * makes the program current and uploads what is stored. updateUniformsAndAttributes runs ahead of
 * lookups and uploads to point the slots at the program's present attributes and uniforms.
 * Samplers are given texture units by name, and auto bindings let registered resolvers fill
 * uniforms once a node is bound.
 */
#include "lark/renderer/GLProgramState.h"

#include <algorithm>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramStateCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

// A function-local static is constructed on first call, so a resolver registered during static
// initialisation of another source file finds the list ready. The list does not own its resolvers.
std::vector<GLProgramState::AutoBindingResolver*>& GLProgramState::resolvers() {
    static std::vector<AutoBindingResolver*> list;
    return list;
}

// Null and repeated resolvers are ignored. The order of registration matters, because
// applyAutoBinding stops at the first one that succeeds.
void GLProgramState::addAutoBindingResolver(AutoBindingResolver* resolver) {
    std::vector<AutoBindingResolver*>& list = resolvers();
    if (resolver != nullptr && std::find(list.begin(), list.end(), resolver) == list.end()) {
        list.push_back(resolver);
    }
}

// To be called before a resolver is destroyed, since the list keeps a bare pointer that
// applyAutoBinding would still call. Removing one that is not registered does nothing.
void GLProgramState::removeAutoBindingResolver(AutoBindingResolver* resolver) {
    std::vector<AutoBindingResolver*>& list = resolvers();
    list.erase(std::remove(list.begin(), list.end(), resolver), list.end());
}

// Makes a new state on each call, unlike getOrCreateWithGLProgram, which asks the state cache.
GLProgramState* GLProgramState::create(GLProgram* program) {
    return createAutoreleased<GLProgramState>(&GLProgramState::init, program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    return cache != nullptr ? cache->getGLProgramState(program) : nullptr;
}

// The lookup compiles a built-in program if this is the first request for it, so the GL context
// must be current.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    if (program == nullptr) {
        log("GLProgramState::getOrCreateWithGLProgramName: no program under '%s'",
            printableName(key).c_str());
        return nullptr;
    }
    return getOrCreateWithGLProgram(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key, Texture2D* texture) {
    if (texture == nullptr || texture->getAlphaTextureName() == 0) {
        return getOrCreateWithGLProgramName(key);
    }
    // The alpha of such textures lives in a second texture: only programs
    // that sample both draw them right.
    std::string alphaKey = key;
    // A key without a counterpart here is used unchanged. The grey-scale key maps to the no-MVP
    // variant because both programs use the same vertex source.
    if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) {
        alphaKey = GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    } else if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) {
        alphaKey = GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    } else if (key == GLProgram::SHADER_UI_GRAY_SCALE) {
        alphaKey = GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;
    }
    return getOrCreateWithGLProgramName(alphaKey);
}

// The key joins the three parts, so "a.vert", "b.frag" and "X" give "a.vert+b.frag+X", and
// different defines give separate programs. The program is shared through the cache, but each call
// returns a state of its own, so values set on one do not show up in another.
GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexFile,
                                                       const std::string& fragmentFile,
                                                       const std::string& compileTimeDefines) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    const std::string key = vertexFile + "+" + fragmentFile + "+" + compileTimeDefines;
    GLProgram* program = cache->getGLProgram(key);
    if (program == nullptr) {
        program = GLProgram::createWithFilenames(vertexFile, fragmentFile, compileTimeDefines);
        if (program == nullptr) {
            log("GLProgramState::getOrCreateWithShaders: cannot build '%s'", printableName(key).c_str());
            return nullptr;
        }
        cache->addGLProgram(program, key);
    }
    return create(program);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    if (_glprogram != nullptr) {
        _glprogram->release();
    }
}

// Makes a slot for each attribute and user uniform of the program, which must already be linked
// for these to be known. Fails on null without touching the state.
bool GLProgramState::init(GLProgram* program) {
    if (program == nullptr) {
        log("GLProgramState::init: program is nullptr");
        return false;
    }
    _glprogram = program;
    _glprogram->retain();

    for (const auto& entry : _glprogram->getVertexAttribs()) {
        VertexAttrib* attrib = _glprogram->getVertexAttrib(entry.first);
        _attributes[entry.first] = VertexAttribValue(attrib);
    }
    for (const auto& entry : _glprogram->getUserUniforms()) {
        Uniform* uniform = _glprogram->getUniform(entry.first);
        // Values are stored by location, and the name map leads to that location. A uniform "u_x"
        // at location 3 is held in _uniforms[3], with _uniformsByName["u_x"] equal to 3, so both
        // kinds of setter reach the same slot.
        _uniforms[uniform->location] = UniformValue(uniform, _glprogram);
        _uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

// Lets go of the program and drops the values set for it. The auto bindings are kept, so the next
// setNodeBinding resolves them against whatever program is set by then.
void GLProgramState::resetGLProgram() {
    if (_glprogram != nullptr) {
        _glprogram->release();
    }
    _glprogram = nullptr;
    _uniforms.clear();
    _attributes.clear();
    _vertexAttribsFlags = 0;
    _textureUnitIndex = 1;
    _nodeBinding = nullptr;
}

// Setting the current program again keeps the stored values, and null is refused with the old
// program left in place. A real change discards the values and the node binding.
void GLProgramState::setGLProgram(GLProgram* program) {
    if (program == _glprogram) {
        return;
    }
    if (program == nullptr) {
        log("GLProgramState::setGLProgram: program is nullptr");
        return;
    }
    // Keep the new program alive even if only the old state held it.
    program->retain();
    resetGLProgram();
    init(program);
    // Undoes the temporary retain above; the reference taken by init remains.
    program->release();
}

// The copy is autoreleased, so a caller that wants to keep it must retain it.
GLProgramState* GLProgramState::clone() const {
    GLProgramState* copy = new (std::nothrow) GLProgramState();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->_glprogram = _glprogram;
    if (copy->_glprogram != nullptr) {
        // Each state releases its program in the destructor, so the copy needs its own reference.
        copy->_glprogram->retain();
    }
    copy->_uniformsByName = _uniformsByName;
    copy->_uniforms = _uniforms;
    copy->_attributes = _attributes;
    copy->_vertexAttribsFlags = _vertexAttribsFlags;
    copy->_uniformAttributeValueDirty = _uniformAttributeValueDirty;
    copy->_textureUnitIndex = _textureUnitIndex;
    copy->_boundTextureUnits = _boundTextureUnits;
    copy->_autoBindings = _autoBindings;
    // The copy is not tied to the node of the original. Its auto bindings are carried over but
    // wait for its own setNodeBinding.
    copy->_nodeBinding = nullptr;
    copy->autorelease();
    return copy;
}

// Refreshes the pointers held by the value slots, not the values themselves. The lookup goes by
// name because a relinked program may describe its uniforms anew; the stored location serves here
// just as the key of the slot.
void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty || _glprogram == nullptr) {
        return;
    }
    for (const auto& entry : _uniformsByName) {
        auto value = _uniforms.find(entry.second);
        Uniform* uniform = _glprogram->getUniform(entry.first);
        // Names kept from an earlier program may be missing from this one.
        if (value != _uniforms.end() && uniform != nullptr) {
            value->second.setUniform(uniform);
        }
    }
    // Rebuilt from zero so that bits of attributes no longer present disappear. Enabled attributes
    // at indexes 0 and 3, for example, give 1 | 8 = 9.
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        VertexAttrib* attrib = _glprogram->getVertexAttrib(entry.first);
        entry.second.setVertexAttrib(attrib);
        // The mask has 32 bits, and shifting a 32-bit value by 32 or more is undefined. An
        // attribute missing from the program has had its slot set to null above and gets no bit.
        if (attrib != nullptr && entry.second.isEnabled() && attrib->index < 32) {
            _vertexAttribsFlags |= 1u << attrib->index;
        }
    }
    // Later calls return at once until the flag is raised again, which makes it cheap to call this
    // from each getter and apply step.
    _uniformAttributeValueDirty = false;
}

// The program has to be made current first, because glUniform calls act on the program in use.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    if (_glprogram == nullptr) {
        return;
    }
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With applyAttribFlags false the enabled arrays are left as they are, and the caller must have
// enabled the right ones. When no attribute is flagged, nothing is sent and the enabled arrays are
// not changed either.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

// Expects applyGLProgram to have run for this state, otherwise the values would go to another
// program.
void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    for (auto& entry : _uniforms) {
        entry.second.apply();
    }
}

// Returns a pointer into the map, or null for an unknown name. It must not be kept across
// resetGLProgram or setGLProgram, which empty the map.
VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName) {
    updateUniformsAndAttributes();
    auto found = _attributes.find(attributeName);
    return found != _attributes.end() ? &found->second : nullptr;
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const VertexAttribValue::Callback& callback) {
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr || value->getVertexAttrib() == nullptr) {
        return;
    }
    value->setCallback(callback);
    // The lookup above has already refreshed the mask, so the new bit is added directly and the
    // next applyAttributes sees it without another rebuild.
    _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

// Works like setVertexAttribCallback: a name the program does not have is ignored, and a known one
// is flagged so that its array gets enabled.
void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr || value->getVertexAttrib() == nullptr) {
        return;
    }
    value->setPointer(size, type, normalized, stride, pointer);
    _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

UniformValue* GLProgramState::getUniformValue(GLint location) {
    updateUniformsAndAttributes();
    auto found = _uniforms.find(location);
    return found != _uniforms.end() ? &found->second : nullptr;
}

// Goes from name to location and then to the slot. Null means that the program has no such user
// uniform.
UniformValue* GLProgramState::getUniformValue(const std::string& uniformName) {
    updateUniformsAndAttributes();
    auto location = _uniformsByName.find(uniformName);
    if (location == _uniformsByName.end()) {
        return nullptr;
    }
    return getUniformValue(location->second);
}

// Stores the value for the next applyUniforms. An unknown name is skipped silently, here and in
// the other setters by name, so a state can be given values that its shader does not use.
void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setFloatv(size, pointer);
    }
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec2(value);
    }
}

void GLProgramState::setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec2v(size, pointer);
    }
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec3v(size, pointer);
    }
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& uniformName,
                                        const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setCallback(callback);
    }
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    // A null texture leaves the earlier value of the sampler in place.
    if (texture == nullptr) {
        log("GLProgramState::setUniformTexture: texture is nullptr");
        return;
    }
    setUniformTexture(uniformName, texture->getName());
}

// Gives a sampler the same unit each time it is asked for, so replacing its texture uses up no
// further unit. Returns -1 when the units have run out.
GLint GLProgramState::textureUnitFor(const std::string& uniformName) {
    auto bound = _boundTextureUnits.find(uniformName);
    if (bound != _boundTextureUnits.end()) {
        return bound->second;
    }
    // The GL state cache knows units 0 to 15 only; a sampler past them would
    // silently share unit 0's texture.
    if (_textureUnitIndex > kMaxTextureUnit) {
        log("GLProgramState::setUniformTexture: no texture unit left for sampler '%s' (units end at %d)",
            printableName(uniformName).c_str(), kMaxTextureUnit);
        return -1;
    }
    // The counter moves on after the value is taken: at 3, this sampler gets unit 3 and the next
    // new one gets 4.
    GLint unit = _textureUnitIndex++;
    _boundTextureUnits[uniformName] = unit;
    return unit;
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureName) {
    UniformValue* v = getUniformValue(uniformName);
    if (v == nullptr) {
        return;
    }
    GLint unit = textureUnitFor(uniformName);
    // Without a unit the slot keeps what it had. The failure has been logged by textureUnitFor.
    if (unit >= 0) {
        v->setTexture(textureName, unit);
    }
}

// The setters by location save the name lookup. The location must be the one the uniform had when
// init ran, as that is the key of the slot; an unknown one is ignored.
void GLProgramState::setUniformInt(GLint location, int value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(GLint location, float value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformFloatv(GLint location, ssize_t size, const float* pointer) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setFloatv(size, pointer);
    }
}

void GLProgramState::setUniformVec2(GLint location, const Vec2& value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setVec2(value);
    }
}

void GLProgramState::setUniformVec2v(GLint location, ssize_t size, const Vec2* pointer) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setVec2v(size, pointer);
    }
}

void GLProgramState::setUniformVec3(GLint location, const Vec3& value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec3v(GLint location, ssize_t size, const Vec3* pointer) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setVec3v(size, pointer);
    }
}

void GLProgramState::setUniformVec4(GLint location, const Vec4& value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(GLint location, const Mat4& value) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(GLint location, const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(location)) {
        v->setCallback(callback);
    }
}

void GLProgramState::setUniformTexture(GLint location, Texture2D* texture) {
    if (texture == nullptr) {
        log("GLProgramState::setUniformTexture: texture is nullptr");
        return;
    }
    setUniformTexture(location, texture->getName());
}

void GLProgramState::setUniformTexture(GLint location, GLuint textureName) {
    UniformValue* v = getUniformValue(location);
    if (v == nullptr || v->getUniform() == nullptr) {
        return;
    }
    // Units are recorded by name, so setting a sampler by location and setting it by name lead to
    // the same unit.
    GLint unit = textureUnitFor(v->getUniform()->name);
    if (unit >= 0) {
        v->setTexture(textureName, unit);
    }
}

// Reports without assigning: -1 means that no texture has been given a unit under this name yet.
GLint GLProgramState::getBoundTextureUnit(const std::string& uniformName) const {
    auto found = _boundTextureUnits.find(uniformName);
    return found != _boundTextureUnits.end() ? found->second : -1;
}

// With no node bound, the pair is just recorded and waits for setNodeBinding. A second call for
// the same uniform replaces its earlier binding.
void GLProgramState::setParameterAutoBinding(const std::string& uniformName,
                                             const std::string& autoBindingName) {
    _autoBindings[uniformName] = autoBindingName;
    if (_nodeBinding != nullptr) {
        applyAutoBinding(uniformName, autoBindingName);
    }
}

// Asks the resolvers in the order they were added and stops at the first that accepts. If none
// does, the uniform keeps its value and nothing is reported.
void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBindingName) {
    for (AutoBindingResolver* resolver : resolvers()) {
        if (resolver->tryResolve(this, _nodeBinding, uniformName, autoBindingName)) {
            break;
        }
    }
}

void GLProgramState::setNodeBinding(Node* node) {
    // Set before the loop because applyAutoBinding passes _nodeBinding to the resolvers. No
    // reference to the node is taken here.
    _nodeBinding = node;
    for (const auto& entry : _autoBindings) {
        applyAutoBinding(entry.first, entry.second);
    }
}

}  // namespace lark
