// GLProgramCache: the process-wide table of shader programs by key.
//
// Created on first use with the 34 built-in programs ("ShaderPositionColor",
// "ShaderPositionTextureColor_noMVP", the lit 3D programs, ...); other code
// adds its own programs under new keys. Every built-in program object is in
// the table from the start, but each is compiled and linked when it is
// first asked for: a game draws with a few of them, and linking all 34 cost
// a software driver some 30 MB and its share of the start-up. Loading a settings file rebuilds the
// five lit 3D programs with the light counts the settings give, in the same
// program objects (the cache observes ConfigFileObservers, and so runs
// before any "config_file_loaded" listener). Main thread only, with the GL
// context current.
#pragma once

#include <string>
#include <unordered_map>

#include "lark/base/Ref.h"

namespace lark {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // Built-in programs are numbered 0 to 33 in load order.
    static constexpr int kBuiltInProgramCount = 34;

    static GLProgramCache* getInstance();
    static void destroyInstance();

    ~GLProgramCache() override;

    bool init();

    // Makes the built-ins' program objects and inserts those whose key is
    // not taken yet; each is built on its first getGLProgram.
    void loadDefaultGLPrograms();
    // Builds built-in `type` into an empty program object; a type outside
    // 0-33 does nothing.
    void loadDefaultGLProgram(GLProgram* program, int type);
    // Rebuilds types 0-29 in their existing objects (the separate-alpha
    // programs keep theirs); a key holding no program is skipped, and so is
    // a program not built yet (it is built as things then stand).
    void reloadDefaultGLPrograms();
    // Rebuilds the five lit 3D programs (types 20-24), as above.
    void reloadDefaultGLProgramsRelativeToLights();

    // Null for a key that is not in the table. A built-in program is built
    // here the first time (the GL context must be current, as for every
    // call of this cache).
    GLProgram* getGLProgram(const std::string& key) const;
    // Retains the program under the key, releasing what was there; a null
    // program leaves a null entry.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The program that draws what the built-in sprite program object
    // ("ShaderPositionTextureColor_noMVP", as this cache built it) draws,
    // for vertices whose colour is all white: without the vertex colour,
    // which multiplies every texel by exactly one there. A varying less
    // costs a software rasteriser per vertex and per fragment. Built on
    // first use; null for any other program, or when it cannot be built.
    GLProgram* getUntintedTwin(const GLProgram* program);

    // The key of a built-in type; null outside 0-33.
    static const char* getBuiltInKey(int type);
    // The "#define MAX_..._LIGHT_NUM" lines for the given counts.
    static std::string lightDefines(int directional, int point, int spot);

    GLProgramCache(const GLProgramCache&) = delete;
    GLProgramCache& operator=(const GLProgramCache&) = delete;

private:
    GLProgramCache() = default;

    void reloadTypes(int first, int last, const char* operation);

    void buildUntintedTwin(GLProgram* program);
    // Builds the program when it is a built-in not built yet.
    void buildIfUnbuilt(GLProgram* program) const;

    std::unordered_map<std::string, GLProgram*> _programs;
    // Built-in program objects of the table not built yet, with their
    // types; building one is no change a caller of the const lookup sees.
    mutable std::unordered_map<const GLProgram*, int> _unbuiltTypes;
    // The built-in sprite program this cache built, while its key holds it
    // (the table keeps it alive), and its untinted twin.
    GLProgram* _spriteProgram = nullptr;
    GLProgram* _untintedTwin = nullptr;
    bool _untintedTwinFailed = false;
    // The settings-file observer's id, removed again on destruction.
    int _configObserver = 0;
};

}  // namespace lark
