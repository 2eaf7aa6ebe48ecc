/*
 * Checks the cache of built-in shader programs: its keys, lazy building, replacement, rebuilding,
 * and the pixels some of the programs draw. The fixture starts from default settings and fetches
 * the cache. loadLightCounts writes a settings file and loads it, which makes the cache rebuild
 * the programs that depend on light counts; programNames takes the GL names before and after, so a
 * changed name means a rebuild. The program objects stay the same across a rebuild, so pointers to
 * them remain valid. The render fixture adds a known GL state and a full-surface quad whose pixels
 * are read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/base/Configuration.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLTest;
using test::isColor;
using test::LogCapture;
using test::packedColor;
using test::readPixel;
using test::sameColor;

// The index is the program type, and tests below pick groups by index: 20 to 24 are the programs
// that depend on light counts, 30 to 33 the separate-alpha ones. A key added in the middle shifts
// those numbers, so the ranges must move with it.
const char* const kExpectedKeys[GLProgramCache::kBuiltInProgramCount] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DPositionBumpedNormalTexture",
    "Shader3DSkinPositionBumpedNormalTexture",
    "Shader3DParticleTexture",
    "Shader3DParticleColor",
    "Shader3DSkybox",
    "Shader3DTerrain",
    "ShaderCameraClear",
    "#ShaderETC1ASPositionTextureColor",
    "#ShaderETC1ASPositionTextureColor_noMVP",
    "#ShaderETC1ASPositionTextureGray",
    "#ShaderETC1ASPositionTextureGray_noMVP",
};

// Gives the settings file's text, with the three counts as integers in the data dictionary and a
// metadata dictionary beside it. A call with 2, 0, 3 writes 2 for directional, 0 for point and 3
// for spot lights.
std::string settingsPlist(int directional, int point, int spot) {
    auto entry = [](const char* key, int value) {
        return std::string("<key>") + key + "</key><integer>" + std::to_string(value) + "</integer>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist "
           "version=\"1.0\"><dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
           "<key>data</key><dict>" +
           entry("lark.3d.max_dir_light_in_shader", directional) +
           entry("lark.3d.max_point_light_in_shader", point) +
           entry("lark.3d.max_spot_light_in_shader", spot) + "</dict></dict></plist>\n";
}

class GLProgramCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // With no GL context there is nothing to build programs in, so the setup stops with cache
        // still null. TearDown tests the same pointer and leaves the dispatcher alone, since its
        // earlier state was never recorded.
        if (context == nullptr) {
            return;
        }
        // Light counts come from the settings store; start from its defaults.
        Configuration::destroyInstance();
        // The director enables its dispatcher with a GL view; these tests
        // have none.
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        // Fetched after the settings store has been reset, since the cache observes that store.
        // The pointer is borrowed: a test that destroys the instance must fetch it again.
        cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }

    void TearDown() override {
        // The cache goes first, while the settings store it observes still exists. The dispatcher
        // belongs to the director, which lives on past the fixture, so its flag is put back for
        // later tests.
        GLProgramCache::destroyInstance();
        Configuration::destroyInstance();
        if (context != nullptr) {
            Director::getInstance()->getEventDispatcher()->setEnabled(dispatcherWasEnabled);
        }
        GLTest::TearDown();
    }

    // The GL program name under every built-in key.
    std::vector<GLuint> programNames() const {
        // Indexed by program type. Asking for a program builds it if that has not happened yet, so
        // a first call builds the whole set. A key holding null gives 0, which keeps the later
        // entries at their index.
        std::vector<GLuint> names;
        for (const char* key : kExpectedKeys) {
            GLProgram* program = cache->getGLProgram(key);
            names.push_back(program != nullptr ? program->getProgram() : 0u);
        }
        return names;
    }

    // Loads a settings file with the three light counts (which dispatches
    // "config_file_loaded").
    bool loadLightCounts(int directional, int point, int spot) {
        const char* base = std::getenv("LARK_TEST_TMP");
        const std::filesystem::path dir = base != nullptr && *base != '\0'
                                              ? std::filesystem::path(base)
                                              : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(dir);
        // The process id keeps test processes that run side by side from writing over each other's
        // file.
        const std::filesystem::path file = dir / ("lights-" + std::to_string(::getpid()) + ".plist");
        {
            // The inner block closes the stream, so the text is written out before loadConfigFile
            // reads it.
            std::ofstream out(file, std::ios::trunc);
            out << settingsPlist(directional, point, spot);
        }
        const bool loaded = Configuration::getInstance()->loadConfigFile(file.string());
        std::filesystem::remove(file);
        return loaded;
    }

    GLProgramCache* cache = nullptr;
    bool dispatcherWasEnabled = false;
};

TEST_F(GLProgramCacheTest, BuiltInKeysAreTheEnginesInLoadOrder) {
    for (int type = 0; type < GLProgramCache::kBuiltInProgramCount; ++type) {
        EXPECT_STREQ(GLProgramCache::getBuiltInKey(type), kExpectedKeys[type]) << "type " << type;
    }
    // The last valid type is 33, so -1 and 34 are the nearest values outside the range and give
    // null.
    EXPECT_EQ(GLProgramCache::getBuiltInKey(-1), nullptr);
    EXPECT_EQ(GLProgramCache::getBuiltInKey(34), nullptr);
}

TEST_F(GLProgramCacheTest, EveryBuiltInProgramCompilesAndLinks) {
    for (const char* key : kExpectedKeys) {
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key << " failed to link: " << program->getProgramLog();
        GLint status = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &status);
        EXPECT_EQ(status, GL_TRUE) << key;
        // Position always sits at its fixed location.
        EXPECT_EQ(program->getAttribLocation("a_position"), 0) << key;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramCacheTest, ProjectionOnlyProgramsUsePAndNotMVP) {
    struct Case {
        const char* key;
        bool usesP;
        bool usesMVP;
    };
    const Case cases[] = {
        {"ShaderPositionTextureColor_noMVP", true, false},
        {"ShaderPositionTextureColorAlphaTest_NoMV", true, false},
        {"ShaderPositionColor_noMVP", true, false},
        {"ShaderUIGrayScale", true, false},
        {"#ShaderETC1ASPositionTextureColor_noMVP", true, false},
        {"#ShaderETC1ASPositionTextureGray_noMVP", true, false},
        {"Shader3DParticleColor", true, false},
        {"ShaderPositionTextureColor", false, true},
        {"ShaderPositionColor", false, true},
        {"#ShaderETC1ASPositionTextureGray", false, true},
        {"ShaderCameraClear", false, false},
    };
    for (const Case& c : cases) {
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr) << c.key;
        const GLint p = program->getUniformLocation("LK_PMatrix");
        const GLint mvp = program->getUniformLocation("LK_MVPMatrix");
        // GL gives -1 for a uniform that the linked program does not use. The recorded flags have
        // to agree with what GL reports in both directions, so a missing matrix and a needless one
        // both fail.
        EXPECT_EQ(p != -1, c.usesP) << c.key;
        EXPECT_EQ(mvp != -1, c.usesMVP) << c.key;
        EXPECT_EQ(program->getUniformFlags().usesP, c.usesP) << c.key;
        EXPECT_EQ(program->getUniformFlags().usesMVP, c.usesMVP) << c.key;
    }
}

TEST_F(GLProgramCacheTest, OwnUniformsOfBuiltInsAreRecorded) {
    struct Case {
        const char* key;
        const char* uniform;
        GLenum type;
    };
    const Case cases[] = {
        {"ShaderPositionTextureColorAlphaTest", "LK_alpha_value", 0},  // built-in prefix: not a user uniform
        {"ShaderPosition_uColor", "u_color", GL_FLOAT_VEC4},
        {"ShaderPosition_uColor", "u_pointSize", GL_FLOAT},
        {"ShaderPositionTexture_uColor", "u_color", GL_FLOAT_VEC4},
        {"ShaderLabelDFNormal", "u_textColor", GL_FLOAT_VEC4},
        {"ShaderLabelDFGlow", "u_effectColor", GL_FLOAT_VEC4},
        {"ShaderLabelOutline", "u_effectType", GL_INT},
        {"Shader3DSkinPositionTexture", "u_matrixPalette", GL_FLOAT_VEC4},
        {"Shader3DSkybox", "u_Env", GL_SAMPLER_CUBE},
        {"Shader3DSkybox", "u_cameraRot", GL_FLOAT_MAT4},
        {"Shader3DTerrain", "u_detailSize", GL_FLOAT},
        {"ShaderCameraClear", "depth", GL_FLOAT},
    };
    for (const Case& c : cases) {
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr) << c.key;
        const Uniform* uniform = program->getUniform(c.uniform);
        // Type 0 marks a uniform with the engine's own LK_ prefix: it is active in GL, so it has a
        // location, but getUniform gives null because it is not recorded as a user uniform.
        if (c.type == 0) {
            EXPECT_EQ(uniform, nullptr) << c.key << " " << c.uniform;
            EXPECT_NE(program->getUniformLocation(c.uniform), -1) << c.key << " " << c.uniform;
            continue;
        }
        ASSERT_NE(uniform, nullptr) << c.key << " " << c.uniform;
        EXPECT_EQ(uniform->type, c.type) << c.key << " " << c.uniform;
    }
    // For an array uniform, size is the number of elements: 180 vec4 values here, 4 floats below.
    // The loop above has asserted that both uniforms exist, so the pointers can be followed
    // without another check.
    EXPECT_EQ(cache->getGLProgram("Shader3DSkinPositionTexture")->getUniform("u_matrixPalette")->size, 180);
    EXPECT_EQ(cache->getGLProgram("Shader3DTerrain")->getUniform("u_detailSize")->size, 4);
}

TEST_F(GLProgramCacheTest, UnknownKeyGivesNull) {
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    EXPECT_EQ(cache->getGLProgram(""), nullptr);
}

TEST_F(GLProgramCacheTest, AddingAProgramReplacesAndReleasesTheOldOne) {
    GLProgram* builtIn = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(builtIn, nullptr);
    // The cache holds one reference and the test adds its own, giving 2. The test's reference
    // keeps the old program alive when the cache drops it, so its count can still be read.
    builtIn->retain();
    ASSERT_EQ(builtIn->getReferenceCount(), 2u);

    GLProgram* replacement = new GLProgram();
    cache->addGLProgram(replacement, "ShaderPositionColor");
    EXPECT_EQ(builtIn->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), replacement);
    // One reference is the test's from new, one the cache's. Each key holds its own, so adding
    // MyProgram later makes 3.
    EXPECT_EQ(replacement->getReferenceCount(), 2u);

    // The same program again changes no count.
    cache->addGLProgram(replacement, "ShaderPositionColor");
    EXPECT_EQ(replacement->getReferenceCount(), 2u);

    // A new key simply joins the table.
    cache->addGLProgram(replacement, "MyProgram");
    EXPECT_EQ(cache->getGLProgram("MyProgram"), replacement);
    EXPECT_EQ(replacement->getReferenceCount(), 3u);

    replacement->release();
    builtIn->release();
}

// Only the sprite program object the cache built has an untinted twin; it
// is built once, rebuilt with the built-ins, and a replaced key no longer
// leads to it.
TEST_F(GLProgramCacheTest, OnlyTheBuiltInSpriteProgramHasAnUntintedTwin) {
    GLProgram* sprite = cache->getGLProgram("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(sprite, nullptr);
    GLProgram* twin = cache->getUntintedTwin(sprite);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin->getProgram(), 0u);
    EXPECT_EQ(cache->getUntintedTwin(sprite), twin);
    // It draws with the projection alone, as the sprite program does.
    EXPECT_NE(twin->getUniformLocationForName("LK_PMatrix"), -1);
    EXPECT_EQ(twin->getAttribLocation("a_color"), -1);

    for (const char* other : {"ShaderPositionTextureColor", "ShaderPositionTexture", "ShaderUIGrayScale",
                              "#ShaderETC1ASPositionTextureColor_noMVP"}) {
        EXPECT_EQ(cache->getUntintedTwin(cache->getGLProgram(other)), nullptr) << other;
    }
    EXPECT_EQ(cache->getUntintedTwin(nullptr), nullptr);

    cache->reloadDefaultGLPrograms();
    // The reload builds a new GL program inside the same object, so a twin pointer kept from
    // before stays good.
    EXPECT_EQ(cache->getUntintedTwin(sprite), twin);
    EXPECT_NE(twin->getProgram(), 0u);

    // Retained because addGLProgram releases the old program; without this, sprite would dangle in
    // the last lookup. That lookup gives null although the object is the one the cache built: the
    // key must still lead to it.
    sprite->retain();
    GLProgram* replacement = new GLProgram();
    cache->addGLProgram(replacement, "ShaderPositionTextureColor_noMVP");
    EXPECT_EQ(cache->getUntintedTwin(replacement), nullptr);
    EXPECT_EQ(cache->getUntintedTwin(sprite), nullptr);
    replacement->release();
    sprite->release();
}

// Built-ins are built when first asked for: once, and with the settings of
// that moment (a settings load before builds nothing and is not lost).
TEST_F(GLProgramCacheTest, BuiltInsAreBuiltWhenFirstAskedFor) {
    GLProgramCache::destroyInstance();
    cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(loadLightCounts(3, 0, 0));
    GLProgram* colour = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(colour, nullptr);
    const GLuint name = colour->getProgram();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), colour);
    EXPECT_EQ(colour->getProgram(), name) << "built once";
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->getUniform("u_DirLightSourceColor"), nullptr);
    // The light array's length is the directional count loaded above, 3, where the defaults would
    // give 1.
    EXPECT_EQ(lit->getUniform("u_DirLightSourceColor")->size, 3);
}

TEST_F(GLProgramCacheTest, SettingsLoadRebuildsOnlyTheLitProgramsInPlace) {
    // Objects and GL names are kept apart: a rebuild must keep the pointer and change the name,
    // while an unlit program keeps both.
    std::vector<GLProgram*> before;
    for (const char* key : kExpectedKeys) {
        before.push_back(cache->getGLProgram(key));
    }
    const std::vector<GLuint> namesBefore = programNames();
    // The settings defaults: one light of each kind.
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormal")->getUniform("u_DirLightSourceColor")->size, 1);

    // Three different counts, so that a mixed-up order shows: the checks below expect 2
    // directional elements, no point light uniform and 3 spot elements.
    ASSERT_TRUE(loadLightCounts(2, 0, 3));

    const std::vector<GLuint> namesAfter = programNames();
    for (int type = 0; type < GLProgramCache::kBuiltInProgramCount; ++type) {
        EXPECT_EQ(cache->getGLProgram(kExpectedKeys[type]), before[type]) << kExpectedKeys[type];
        const bool lit = type >= 20 && type <= 24;
        if (lit) {
            EXPECT_NE(namesAfter[type], namesBefore[type]) << kExpectedKeys[type];
            EXPECT_NE(namesAfter[type], 0u) << kExpectedKeys[type];
        } else {
            EXPECT_EQ(namesAfter[type], namesBefore[type]) << kExpectedKeys[type];
        }
    }

    for (const char* key :
         {"Shader3DPositionNormal", "Shader3DPositionNormalTexture", "Shader3DSkinPositionNormalTexture"}) {
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program->getUniform("u_DirLightSourceColor"), nullptr) << key;
        EXPECT_EQ(program->getUniform("u_DirLightSourceColor")->size, 2) << key;
        EXPECT_EQ(program->getUniformLocation("u_PointLightSourceColor"), -1) << key;
        EXPECT_NE(program->getUniformLocation("u_SpotLightSourceColor"), -1) << key;
        GLint size = 0;
        GLenum type = 0;
        char name[64];
        bool found = false;
        GLint count = 0;
        // Asks GL for the array length instead of the program's own record. GL lists an array
        // uniform under a name ending in [0], so the match is on the start of the name, and found
        // makes the test fail when no uniform matched.
        glGetProgramiv(program->getProgram(), GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            glGetActiveUniform(program->getProgram(), static_cast<GLuint>(i), sizeof(name), nullptr, &size,
                               &type, name);
            if (std::string(name).rfind("u_SpotLightSourceColor", 0) == 0) {
                found = true;
                EXPECT_EQ(size, 3) << key;
            }
        }
        EXPECT_TRUE(found) << key;
    }
    // The bumped programs take their normals from u_normalTex.
    EXPECT_NE(cache->getGLProgram("Shader3DPositionBumpedNormalTexture")->getUniformLocation("u_normalTex"),
              -1);
}

TEST_F(GLProgramCacheTest, ReloadingLeavesTheSeparateAlphaProgramsAlone) {
    const std::vector<GLuint> namesBefore = programNames();
    cache->reloadDefaultGLPrograms();
    const std::vector<GLuint> namesAfter = programNames();
    for (int type = 0; type < GLProgramCache::kBuiltInProgramCount; ++type) {
        EXPECT_NE(namesAfter[type], 0u) << kExpectedKeys[type];
        // Types from 30 on, the separate-alpha programs, are not part of the reload, so they keep
        // their GL names; those below get new ones.
        if (type < 30) {
            EXPECT_NE(namesAfter[type], namesBefore[type]) << kExpectedKeys[type];
        } else {
            EXPECT_EQ(namesAfter[type], namesBefore[type]) << kExpectedKeys[type];
        }
    }
}

TEST_F(GLProgramCacheTest, ReloadSkipsAKeySetToNull) {
    // A null under a built-in key is kept as such: the lookup gives null and does not build the
    // program again.
    cache->addGLProgram(nullptr, "ShaderPositionColor");
    cache->addGLProgram(nullptr, "Shader3DPositionNormalTexture");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), nullptr);

    LogCapture logs;
    const std::vector<GLuint> namesBefore = programNames();
    cache->reloadDefaultGLPrograms();
    EXPECT_TRUE(logs.contains("no program under \"ShaderPositionColor\""))
        << ::testing::PrintToString(logs.lines());
    EXPECT_TRUE(logs.contains("no program under \"Shader3DPositionNormalTexture\""));
    const std::vector<GLuint> namesAfter = programNames();
    // Types 0 and 29 are the first and last that are reloaded, and the null keys are types 4 and
    // 21 between them, so both names changing shows that the reload goes on past a null.
    EXPECT_NE(namesAfter[0], namesBefore[0]);
    EXPECT_NE(namesAfter[29], namesBefore[29]);

    // The settings event takes the same path.
    logs.clear();
    ASSERT_TRUE(loadLightCounts(1, 1, 1));
    EXPECT_TRUE(logs.contains("no program under \"Shader3DPositionNormalTexture\""));
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormalTexture"), nullptr);
}

TEST_F(GLProgramCacheTest, LightDefinesText) {
    // Arguments are directional, point and spot. A preprocessor directive needs a line of its own,
    // so each define is closed in by line breaks.
    EXPECT_EQ(GLProgramCache::lightDefines(1, 0, 0),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n"
              "\n#define MAX_POINT_LIGHT_NUM 0 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 0 \n");
}

TEST_F(GLProgramCacheTest, LitProgramsBuildWithoutAnyLight) {
    // GLSL does not allow an array of length 0, so with no lights the shaders have to leave the
    // light arrays out altogether; a program that failed to link would give name 0 here.
    ASSERT_TRUE(loadLightCounts(0, 0, 0));
    for (int type = 20; type <= 24; ++type) {
        GLProgram* program = cache->getGLProgram(kExpectedKeys[type]);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getProgram(), 0u) << kExpectedKeys[type] << ": " << program->getProgramLog();
        EXPECT_EQ(program->getUniformLocation("u_DirLightSourceColor"), -1) << kExpectedKeys[type];
    }
}

TEST_F(GLProgramCacheTest, LoadingTheDefaultsAgainKeepsTheCachedPrograms) {
    GLProgram* before = cache->getGLProgram("ShaderPositionTextureColor");
    const uint32_t references = before->getReferenceCount();
    // Every freshly built duplicate is released again (the leak checker of
    // the sanitizer build would report it otherwise).
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor"), before);
    EXPECT_EQ(before->getReferenceCount(), references);
}

TEST_F(GLProgramCacheTest, SettingsEventAfterDestructionReachesNoDeadCache) {
    GLProgramCache::destroyInstance();
    cache = nullptr;
    // Under the address sanitizer a listener left behind would be caught
    // calling into the freed cache here.
    ASSERT_TRUE(loadLightCounts(1, 1, 1));

    cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    const GLuint fresh = cache->getGLProgram("Shader3DPositionNormal")->getProgram();
    EXPECT_NE(fresh, 0u);
}

TEST_F(GLProgramCacheTest, ListenersFindTheLitProgramsAlreadyRebuilt) {
    // The cache observes the settings store itself, so every
    // "config_file_loaded" listener, whatever its priority, comes after it.
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (int priority : {-10, 1}) {
        SCOPED_TRACE(priority);
        const GLuint before = lit->getProgram();
        // Starting from the old name, seen stays equal to before if the listener is not called,
        // and the test fails. Both rounds load the same counts, so a load rebuilds the programs
        // even when no count has changed.
        GLuint seen = before;
        auto* listener = EventListenerCustom::create("config_file_loaded",
                                                     [&](EventCustom*) { seen = lit->getProgram(); });
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        ASSERT_TRUE(loadLightCounts(1, 1, 1));
        // The listener captures local variables by reference, so it has to go before they do.
        dispatcher->removeEventListener(listener);
        EXPECT_NE(seen, before);
        EXPECT_EQ(seen, lit->getProgram());
    }
}

TEST_F(GLProgramCacheTest, LitProgramsReloadWithoutTheDirectorsDispatcher) {
    // Nothing goes through the event dispatcher: switched off, it changes
    // nothing for the cache.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(false);
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    const GLuint before = lit->getProgram();
    // The result is checked only after the dispatcher is on again, since a failed assertion leaves
    // the test at once.
    const bool loaded = loadLightCounts(2, 1, 1);
    dispatcher->setEnabled(true);
    ASSERT_TRUE(loaded);
    EXPECT_NE(lit->getProgram(), before);
}

// --- Rendering with built-in programs ---------------------------------------

class GLBuiltInProgramRenderTest : public GLProgramCacheTest {
protected:
    void SetUp() override {
        GLProgramCacheTest::SetUp();
        if (context == nullptr) {
            return;
        }
        // With an identity projection, vertex positions are clip coordinates and -1 to 1 spans the
        // surface. GL_ONE with GL_ZERO writes the shader's output unblended, alpha included, so
        // pixels read back show it directly; the blue clear marks what was not drawn.
        Director::getInstance()->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        for (GLuint texture : textures) {
            // Deleted through the state cache, so that it does not go on believing a deleted name
            // is bound; GL may hand that name out again.
            GLStateCache::deleteTexture(texture);
        }
        GLProgramCacheTest::TearDown();
    }

    GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        textures.push_back(texture);
        const uint8_t pixels[] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
        GLStateCache::bindTexture2D(texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // GL's default minifying filter wants mipmaps, and a texture without them samples as
        // black. The texture is also left bound, so a test with a single texture can draw at once.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    // A quad over the whole surface with white vertex colour.
    void drawQuad(GLProgram* program) {
        static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        static const GLubyte colors[] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // Mask 7 is position, colour and texture coordinates. White vertices, 255 normalised to
        // 1.0, leave the sampled colour as it is, so the pixels show what the program does with
        // the texture.
        GLStateCache::enableVertexAttribs(7);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GLStateCache::enableVertexAttribs(0);
    }

    std::vector<GLuint> textures;
};

TEST_F(GLBuiltInProgramRenderTest, PositionColorDrawsItsVertexColour) {
    GLProgram* program = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    // A red triangle over the lower-left half of the surface.
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1};
    const GLubyte colors[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    GLStateCache::enableVertexAttribs(3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    GLStateCache::enableVertexAttribs(0);

    // The triangle's long edge runs from the lower right to the upper left corner; (8, 8) lies
    // below it and (56, 56) above it, where the blue clear stays.
    EXPECT_TRUE(isColor(8, 8, packedColor(0xFF0000FFu)));
    EXPECT_TRUE(isColor(56, 56, packedColor(0x0000FFFFu)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLBuiltInProgramRenderTest, PositionTextureColorSamplesUnitZero) {
    // No sampler uniform is set here, so green can only appear if the program's sampler already
    // reads the unit where solidTexture left the texture.
    solidTexture(0, 255, 0, 255);
    drawQuad(cache->getGLProgram("ShaderPositionTextureColor"));
    EXPECT_TRUE(isColor(32, 32, packedColor(0x00FF00FFu)));
}

TEST_F(GLBuiltInProgramRenderTest, GrayScaleUsesLuminance) {
    solidTexture(255, 0, 0, 255);
    drawQuad(cache->getGLProgram("ShaderUIGrayScale"));
    // 0.2126 of full red, in every colour channel.
    const Color4B pixel = readPixel(32, 32);
    // 0.2126 * 255 is 54.2, so 54, with 1 allowed for rounding. The channels are then compared
    // with one another exactly, because a gray must not be tinted.
    EXPECT_TRUE(sameColor(pixel, Color4B(54, 54, 54, 255), 1));
    EXPECT_EQ(pixel.g, pixel.r);
    EXPECT_EQ(pixel.b, pixel.r);
}

TEST_F(GLBuiltInProgramRenderTest, SeparateAlphaProgramTakesAlphaFromUnitOne) {
    const GLuint colour = solidTexture(0, 255, 0, 255);
    const GLuint alpha = solidTexture(128, 0, 0, 255);
    GLStateCache::bindTexture2DOnUnit(0, colour);
    GLStateCache::bindTexture2DOnUnit(1, alpha);
    drawQuad(cache->getGLProgram("#ShaderETC1ASPositionTextureColor"));
    const Color4B pixel = readPixel(32, 32);
    // The alpha, 128, comes from the red channel of the second texture, whose own alpha is 255.
    // The colour is scaled by it as well: 255 * 128 / 255 gives green 128.
    EXPECT_TRUE(sameColor(pixel, Color4B(0, 128, 0, 128), 1));
    EXPECT_EQ(pixel.r, 0);
}

TEST_F(GLBuiltInProgramRenderTest, AlphaTestDiscardsAtOrBelowTheThreshold) {
    solidTexture(255, 255, 255, 100);
    GLProgram* program = cache->getGLProgram("ShaderPositionTextureColorAlphaTest");
    const GLint threshold = program->getUniformLocation("LK_alpha_value");
    ASSERT_NE(threshold, -1);
    // GL sets uniforms on the program in use, so use comes before the threshold is set.
    program->use();
    program->setUniformLocationWith1f(threshold, 0.5f);
    drawQuad(program);
    // The texture's alpha is 100 / 255, about 0.39: below 0.5, so the fragments are discarded and
    // the blue stays; above 0.25, so the second quad is drawn.
    EXPECT_TRUE(isColor(32, 32, packedColor(0x0000FFFFu)));

    program->use();
    program->setUniformLocationWith1f(threshold, 0.25f);
    drawQuad(program);
    // Drawn: the texture's white with its own alpha.
    EXPECT_TRUE(isColor(32, 32, Color4B(255, 255, 255, 100)));
}

}  // namespace
}  // namespace lark
