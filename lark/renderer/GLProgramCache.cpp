/*
 * Keeps one reference to a GLProgram under each string key and puts off the GL work for built-ins.
 * loadDefaultGLPrograms fills the table with empty program objects and notes their type numbers in
 * _unbuiltTypes; getGLProgram looks a key up and, through buildIfUnbuilt, compiles the object if
 * its note is still there. The reload methods rebuild in place, so pointers held elsewhere stay
 * good. The twin of the sprite program lives outside the table and has its own reference.
 * _unbuiltTypes and _spriteProgram refer to objects by address, so both must be updated before the
 * table lets such an object go.
 */
#include "lark/renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/renderer/BuiltInShaders.h"
#include "lark/renderer/GLProgram.h"

namespace lark {

namespace {

GLProgramCache* s_sharedGLProgramCache = nullptr;

// These numbers are row indexes into kBuiltInPrograms, so inserting or moving a row there means
// changing them too.
constexpr int kSpriteType = 1;
constexpr int kPositionUColorType = 10;
constexpr int kFirstLitType = 20;
constexpr int kLastLitType = 24;
// Lies inside the lit range: types 23 and 24 get the light counts and the normal-mapping define,
// types 20 to 22 the light counts alone.
constexpr int kFirstBumpedType = 23;
// The separate-alpha programs (30-33) follow the last reloadable type.
constexpr int kLastReloadableType = 29;

// One row of the table. The extra level of pointer defers reading the source text until
// loadDefaultGLProgram dereferences it.
struct BuiltInProgram {
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
};

namespace src = builtin_shaders;

// Indexed by program type. The sources are referenced through their
// variables because those are initialised in another file.
const BuiltInProgram kBuiltInPrograms[GLProgramCache::kBuiltInProgramCount] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &src::positionTextureColorVert,
     &src::positionTextureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &src::positionTextureColorNoMVPVert,
     &src::positionTextureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &src::positionTextureColorVert,
     &src::positionTextureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &src::positionTextureColorNoMVPVert,
     &src::positionTextureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, &src::positionColorVert, &src::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, &src::positionColorTexAsPointsizeVert,
     &src::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &src::positionTextureColorNoMVPVert,
     &src::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, &src::positionTextureVert, &src::positionTextureFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &src::positionTextureVert,
     &src::positionTextureUColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &src::positionTextureColorVert,
     &src::positionTextureA8ColorFrag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, &src::positionUColorVert, &src::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &src::positionColorLengthTextureVert,
     &src::positionColorLengthTextureFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &src::positionTextureColorVert,
     &src::labelDistanceFieldNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &src::positionTextureColorVert,
     &src::labelDistanceFieldGlowFrag},
    {GLProgram::SHADER_UI_GRAY_SCALE, &src::positionTextureColorNoMVPVert,
     &src::positionTextureGrayScaleFrag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, &src::positionTextureColorVert, &src::labelNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, &src::positionTextureColorVert, &src::labelOutlineFrag},
    {GLProgram::SHADER_3D_POSITION, &src::positionTexture3DVert, &src::color3DFrag},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, &src::positionTexture3DVert, &src::colorTexture3DFrag},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &src::skinPositionTexture3DVert, &src::colorTexture3DFrag},
    {GLProgram::SHADER_3D_POSITION_NORMAL, &src::positionNormalTexture3DVert, &src::colorNormal3DFrag},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &src::positionNormalTexture3DVert,
     &src::colorNormalTexture3DFrag},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &src::skinPositionNormalTexture3DVert,
     &src::colorNormalTexture3DFrag},
    {GLProgram::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, &src::positionNormalTexture3DVert,
     &src::colorNormalTexture3DFrag},
    {GLProgram::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE, &src::skinPositionNormalTexture3DVert,
     &src::colorNormalTexture3DFrag},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, &src::particle3DVert, &src::particleTexture3DFrag},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, &src::particle3DVert, &src::particleColor3DFrag},
    {GLProgram::SHADER_3D_SKYBOX, &src::skyboxVert, &src::skyboxFrag},
    {GLProgram::SHADER_3D_TERRAIN, &src::terrainVert, &src::terrainFrag},
    {GLProgram::SHADER_CAMERA_CLEAR, &src::cameraClearVert, &src::cameraClearFrag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, &src::positionTextureColorVert,
     &src::etc1PositionTextureColorFrag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, &src::positionTextureColorNoMVPVert,
     &src::etc1PositionTextureColorFrag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY, &src::positionTextureColorVert,
     &src::etc1PositionTextureGrayFrag},
    {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, &src::positionTextureColorNoMVPVert,
     &src::etc1PositionTextureGrayFrag},
};

}  // namespace

// If the allocation fails, the static pointer stays null and the next call tries again. The caller
// gets no reference of its own.
GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedGLProgramCache == nullptr) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache != nullptr && !s_sharedGLProgramCache->init()) {
            delete s_sharedGLProgramCache;
            s_sharedGLProgramCache = nullptr;
        }
    }
    return s_sharedGLProgramCache;
}

// Drops the reference that came from new; a holder that retained the cache keeps it alive. The
// static pointer is cleared first so that it does not refer to a cache being destroyed, and a
// later getInstance makes a fresh one.
void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache != nullptr) {
        GLProgramCache* cache = s_sharedGLProgramCache;
        s_sharedGLProgramCache = nullptr;
        cache->release();
    }
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        // addGLProgram can leave a null entry under a key.
        if (entry.second != nullptr) {
            entry.second->release();
        }
    }
    _programs.clear();
    // The twin is not in _programs, so the loop above has not released it.
    if (_untintedTwin != nullptr) {
        _untintedTwin->release();
    }
    // The observer calls back into this cache: it must not outlive it.
    ConfigFileObservers::removeObserver(_configObserver);
}

bool GLProgramCache::init() {
    loadDefaultGLPrograms();
    // Before "config_file_loaded" reaches any listener, so that listeners
    // already find the lit programs rebuilt.
    _configObserver = ConfigFileObservers::addObserver([this] { reloadDefaultGLProgramsRelativeToLights(); });
    return true;
}

const char* GLProgramCache::getBuiltInKey(int type) {
    return type >= 0 && type < kBuiltInProgramCount ? kBuiltInPrograms[type].key : nullptr;
}

// The fixed text is 98 characters and three 32-bit ints add at most 33, so 131 characters plus the
// terminator fit the buffer. Each define starts and ends with a newline, which lets the result be
// joined to other source text without running into it.
std::string GLProgramCache::lightDefines(int directional, int point, int spot) {
    char text[255];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  directional, point, spot);
    return text;
}

// The reference from new passes to the table, so there is no retain here as there is in
// addGLProgram. No shader is compiled in this loop.
void GLProgramCache::loadDefaultGLPrograms() {
    for (int type = 0; type < kBuiltInProgramCount; ++type) {
        GLProgram* program = new (std::nothrow) GLProgram();
        if (program == nullptr) {
            log("GLProgramCache::loadDefaultGLPrograms: cannot allocate program \"%s\"",
                kBuiltInPrograms[type].key);
            // The key stays absent: getGLProgram returns null for it and reloadTypes logs it and
            // moves on.
            continue;
        }
        if (!_programs.emplace(kBuiltInPrograms[type].key, program).second) {
            // The key already holds a program, which stays; nothing else
            // owns this one.
            program->release();
            continue;
        }
        // Keyed by the object and not by the string, because buildIfUnbuilt and reloadTypes check
        // the program they found.
        _unbuiltTypes.emplace(program, type);
        if (type == kSpriteType) {
            _spriteProgram = program;
        }
    }
}

// The program must be fresh or just reset. Type 21 and type 23 use the same two sources, for
// example, and differ by the normal-mapping define alone; type 25 is past the lit range and gets
// its sources unchanged.
void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    if (program == nullptr || type < 0 || type >= kBuiltInProgramCount) {
        return;
    }
    const BuiltInProgram& builtIn = kBuiltInPrograms[type];

    if (type >= kFirstLitType && type <= kLastLitType) {
        const Configuration* configuration = Configuration::getInstance();
        // The counts are read at build time, so a lit program first requested after a settings
        // change needs no reload.
        std::string defines = lightDefines(configuration->getMaxSupportDirLightInShader(),
                                           configuration->getMaxSupportPointLightInShader(),
                                           configuration->getMaxSupportSpotLightInShader());
        if (type >= kFirstBumpedType) {
            defines += "\n#define USE_NORMAL_MAPPING 1 \n";
        }
        // The defines go in front of the source because the preprocessor must see them before the
        // code that uses them. The named strings keep the c_str pointers valid during the call.
        const std::string vertex = defines + *builtIn.vertex;
        const std::string fragment = defines + *builtIn.fragment;
        program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    } else {
        program->initWithByteArrays(*builtIn.vertex, *builtIn.fragment);
        if (type == kPositionUColorType) {
            // In OpenGL an attribute binding takes effect at the next link, so this has to come
            // before link().
            program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
        }
    }
    // Uniform locations exist only once a program is linked, hence this order.
    program->link();
    program->updateUniforms();
}

void GLProgramCache::reloadDefaultGLPrograms() {
    reloadTypes(0, kLastReloadableType, "reloadDefaultGLPrograms");
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights() {
    reloadTypes(kFirstLitType, kLastLitType, "reloadDefaultGLProgramsRelativeToLights");
}

// Both ends of the range are included, and it must stay within the built-in table, which is
// indexed without a check. Resetting and refilling the same object spares its holders from
// fetching a new pointer.
void GLProgramCache::reloadTypes(int first, int last, const char* operation) {
    for (int type = first; type <= last; ++type) {
        const char* key = kBuiltInPrograms[type].key;
        const auto found = _programs.find(key);
        GLProgram* program = found != _programs.end() ? found->second : nullptr;
        if (program == nullptr) {
            // A key replaced by a null entry has nothing to rebuild in.
            log("GLProgramCache::%s: no program under \"%s\"; not reloaded", operation, key);
            continue;
        }
        if (_unbuiltTypes.count(program) != 0) {
            // Built on first use, from the settings as they are then.
            continue;
        }
        program->reset();
        loadDefaultGLProgram(program, type);
    }
    // The twin follows type 1: a reload of 0 to 29 rebuilds it, a reload of 20 to 24 leaves it
    // alone.
    if (_untintedTwin != nullptr && first <= kSpriteType && kSpriteType <= last) {
        // Rebuilt with its program, in its object too.
        _untintedTwin->reset();
        buildUntintedTwin(_untintedTwin);
    }
}

// The result belongs to the cache and is not retained for the caller. One failure sets
// _untintedTwinFailed, which turns later calls away at once instead of compiling and logging
// again.
GLProgram* GLProgramCache::getUntintedTwin(const GLProgram* program) {
    if (program == nullptr || program != _spriteProgram || _untintedTwinFailed) {
        return nullptr;
    }
    if (_untintedTwin == nullptr) {
        auto* twin = new (std::nothrow) GLProgram();
        if (twin == nullptr) {
            _untintedTwinFailed = true;
            return nullptr;
        }
        buildUntintedTwin(twin);
        // OpenGL does not use 0 as the name of a program, so 0 here means that the build produced
        // none.
        if (twin->getProgram() == 0) {
            log("GLProgramCache: the untinted sprite program cannot be built; white sprites draw with their "
                "colour");
            twin->release();
            _untintedTwinFailed = true;
            return nullptr;
        }
        _untintedTwin = twin;
    }
    return _untintedTwin;
}

// Shared by the first build and by reloadTypes, which resets the object beforehand. This pair of
// sources has no row in the built-in table, so the twin cannot be fetched by key.
void GLProgramCache::buildUntintedTwin(GLProgram* program) {
    program->initWithByteArrays(builtin_shaders::positionTextureNoMVPVert,
                                builtin_shaders::positionTextureFrag);
    program->link();
    program->updateUniforms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    const auto found = _programs.find(key);
    if (found == _programs.end()) {
        return nullptr;
    }
    // A null entry passes through harmlessly: null is not in _unbuiltTypes, so nothing is built
    // and null is returned.
    buildIfUnbuilt(found->second);
    return found->second;
}

void GLProgramCache::buildIfUnbuilt(GLProgram* program) const {
    const auto unbuilt = _unbuiltTypes.find(program);
    if (unbuilt == _unbuiltTypes.end()) {
        return;
    }
    // Copied out first, because the erase below invalidates the iterator. With the note gone
    // before the build, a program whose build fails is not tried again on the next lookup.
    const int type = unbuilt->second;
    _unbuiltTypes.erase(unbuilt);
    // Building touches the program and the GL context, not the table.
    const_cast<GLProgramCache*>(this)->loadDefaultGLProgram(program, type);
}

// The table takes its own reference, and the caller keeps the one it had. Adding the same program
// under the same key again returns early, so the count does not grow.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    const auto found = _programs.find(key);
    if (found != _programs.end()) {
        if (found->second == program) {
            return;
        }
        if (found->second == _spriteProgram) {
            // Program states may keep it alive, but the cache no longer
            // does: once freed, its address could be another program's.
            _spriteProgram = nullptr;
        }
        if (found->second != nullptr) {
            // Must happen before the release: a stale note under a freed address could make a
            // later program at that address be built as this type.
            _unbuiltTypes.erase(found->second);
            found->second->release();
        }
        // emplace does not overwrite an existing key, so the old entry has to go first.
        _programs.erase(found);
    }
    if (program != nullptr) {
        program->retain();
    }
    _programs.emplace(key, program);
}

}  // namespace lark
