/*
 * Checks the engine's settings store: its built-in keys, the settings files merged into it and the
 * facts read from the GPU driver. The fixture destroys and rebuilds the single instance around
 * each test, installs a real file loader and listens on the director's dispatcher for the loaded
 * event. Files only add keys that are absent, while setValue and a GPU query overwrite. A refused
 * file must leave the store as it was and tell nobody, which tests check by comparing the full
 * listing before and after. GPU facts come from a replaceable source function, so no graphics
 * context is needed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/Configuration.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/platform/FileUtilsLoader.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedFileLoader.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
using test::ScopedFileLoader;
using test::TempDir;

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Builds a file of the accepted shape: a metadata dictionary with the format and a data dictionary
// with the entries. Both arguments are raw plist XML, so a test can pass another format such as 2
// to have the file refused.
std::string settingsFile(const std::string& dataEntries, const std::string& format = "<integer>1</integer>") {
    return plist("<dict><key>metadata</key><dict><key>format</key>" + format +
                 "</dict><key>data</key><dict>" + dataEntries + "</dict></dict>");
}

// Configuration, its GPU source and the director outlive a single test, so SetUp starts from a new
// instance without a source and TearDown undoes each change to them.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_dir.path().empty());
        Configuration::destroyInstance();
        Configuration::setGPUInfoSource(nullptr);
        _config = Configuration::getInstance();
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        // The director enables its dispatcher once a GL view is installed;
        // there is none here.
        _dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        // The listener captures this and the dispatcher belongs to the director, so it has to be
        // removed in TearDown before the fixture is destroyed.
        _listener = dispatcher->addCustomEventListener("config_file_loaded", [this](EventCustom* event) {
            loadedEvents.push_back(event->getEventName());
        });
    }

    void TearDown() override {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->removeEventListener(_listener);
        dispatcher->setEnabled(_dispatcherWasEnabled);
        Configuration::setGPUInfoSource(nullptr);
        Configuration::destroyInstance();
    }

    // Gives each text its own file name, config0.plist, config1.plist and so on, so a second load
    // in one test never reads the first file again.
    bool load(const std::string& text) {
        return _config->loadConfigFile(_dir.write("config" + std::to_string(_files++) + ".plist", text));
    }

    TempDir _dir;
    int _files = 0;
    // Settings files are read as the running engine reads them: through the
    // file utilities.
    FileUtilsLoader _fileLoader;
    // Must stay below _fileLoader: it holds that loader's address, and members are destroyed in
    // reverse order, so the loader outlives its installation.
    ScopedFileLoader _installedLoader{&_fileLoader};
    Configuration* _config = nullptr;
    EventListenerCustom* _listener = nullptr;
    bool _dispatcherWasEnabled = false;
    std::vector<std::string> loadedEvents;
};

// A made-up driver whose fields all differ, so a value stored under the wrong key shows. Only the
// extension list varies between tests.
GPUDriverInfo fakeDriver(const std::string& extensions) {
    GPUDriverInfo info;
    info.vendor = "Fake Vendor";
    info.renderer = "fakepipe";
    info.version = "OpenGL ES 3.2 Fake";
    info.extensions = extensions;
    info.maxTextureSize = 16384;
    info.maxTextureUnits = 32;
    info.maxSamplesAllowed = 4;
    return info;
}

// ---------------------------------------------------------------------------
// The store

TEST_F(ConfigurationTest, InitWritesTheFourBuildKeys) {
    EXPECT_EQ(_config->getValue("lark.version").asString(), "lark-1.0.0");
    EXPECT_EQ(_config->getValue("lark.version").getType(), Value::Type::STRING);
    EXPECT_EQ(_config->getValue("lark.compiled_with_profiler").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(_config->getValue("lark.compiled_with_profiler").asBool());
    EXPECT_TRUE(_config->getValue("lark.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(_config->getValue("lark.build_type").asString(), "RELEASE");

    // Listed before any GL view exists, and nothing else is.
    const std::string info = _config->getInfo();
    for (const char* key :
         {"lark.version", "lark.compiled_with_profiler", "lark.compiled_with_gl_state_cache",
          "lark.build_type", "lark-1.0.0", "RELEASE"}) {
        EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    // The key lark.compiled_with_gl_state_cache contains "gl_" but not "gl.", so this finds driver
    // keys only.
    EXPECT_EQ(info.find("gl."), std::string::npos);
    // Comparing with the description of a map of exactly these four entries also catches a surplus
    // key, which the searches above would miss.
    EXPECT_EQ(info, Value(ValueMap{{"lark.version", Value("lark-1.0.0")},
                                   {"lark.compiled_with_profiler", Value(false)},
                                   {"lark.compiled_with_gl_state_cache", Value(true)},
                                   {"lark.build_type", Value("RELEASE")}})
                        .getDescription());
}

TEST_F(ConfigurationTest, SingletonIsBuiltOnceAndRebuiltAfterDestroy) {
    EXPECT_EQ(Configuration::getInstance(), _config);
    // Serves as a marker: a rebuilt instance could land at the same address, so only the loss of
    // this value proves that it is new.
    _config->setValue("lark.fps", Value(30));
    Configuration::destroyInstance();
    // Destroying the instance leaves the old pointer dangling, so the member must be fetched again
    // before anything uses it.
    _config = Configuration::getInstance();
    EXPECT_TRUE(_config->getValue("lark.fps").isNull());
    EXPECT_EQ(_config->getValue("lark.version").asString(), "lark-1.0.0");
}

// A default is only handed back, never stored: after asking with 60 the same key still reads as
// null and the listing is unchanged. Once a value is set the default no longer matters, and a
// second setValue replaces the first, giving 45.
TEST_F(ConfigurationTest, AbsentKeysGiveTheDefaultAndStoreNothing) {
    const std::string before = _config->getInfo();
    EXPECT_EQ(_config->getValue("lark.fps", Value(60)).asInt(), 60);
    EXPECT_EQ(_config->getValue("lark.gl.projection", Value("3d")).asString(), "3d");
    EXPECT_TRUE(_config->getValue("lark.fps").isNull());
    EXPECT_EQ(_config->getInfo(), before);

    _config->setValue("lark.fps", Value(30));
    _config->setValue("lark.fps", Value(45));
    EXPECT_EQ(_config->getValue("lark.fps", Value(60)).asInt(), 45);
}

// ---------------------------------------------------------------------------
// Settings files

TEST_F(ConfigurationTest, SettingsFileAddsKeysButNeverOverwritesThem) {
    // Set before the load, so the file's 30 meets an existing key and 50 stays. The built-in
    // version is protected by the same rule, while the two keys that were absent are taken from
    // the file.
    _config->setValue("lark.fps", Value(50));
    ASSERT_TRUE(
        load(settingsFile("<key>lark.fps</key><integer>30</integer>"
                          "<key>lark.version</key><string>forged</string>"
                          "<key>lark.gl.projection</key><string>2d</string>"
                          "<key>lark.display_fps</key><true/>")));
    EXPECT_EQ(_config->getValue("lark.fps").asInt(), 50);
    EXPECT_EQ(_config->getValue("lark.version").asString(), "lark-1.0.0");
    EXPECT_EQ(_config->getValue("lark.gl.projection").asString(), "2d");
    EXPECT_TRUE(_config->getValue("lark.display_fps").asBool());

    // A later file neither overwrites what an earlier one set.
    ASSERT_TRUE(load(settingsFile("<key>lark.gl.projection</key><string>custom</string>")));
    EXPECT_EQ(_config->getValue("lark.gl.projection").asString(), "2d");
}

TEST_F(ConfigurationTest, SettingsFileSetsKeysThatWereAbsent) {
    ASSERT_TRUE(load(settingsFile("<key>lark.fps</key><integer>30</integer>")));
    EXPECT_EQ(_config->getValue("lark.fps", Value(60)).asInt(), 30);
}

// The getters answer from fields that a load brings in line with the store. Keys from the file set
// them, even a string: "2" becomes quality 2. For limits the file leaves out, the load writes the
// field's value, here 1, into the store as an integer.
TEST_F(ConfigurationTest, LightAndQualityLimitsComeFromTheSettings) {
    EXPECT_EQ(_config->getMaxSupportPointLightInShader(), 1);
    ASSERT_TRUE(
        load(settingsFile("<key>lark.3d.max_dir_light_in_shader</key><integer>4</integer>"
                          "<key>lark.3d.animate_quality</key><string>2</string>")));
    EXPECT_EQ(_config->getMaxSupportDirLightInShader(), 4);
    EXPECT_EQ(_config->getAnimate3DQuality(), 2);
    // Absent keys appear with the current field value.
    EXPECT_EQ(_config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(_config->getMaxSupportSpotLightInShader(), 1);
    EXPECT_EQ(_config->getValue("lark.3d.max_point_light_in_shader").getType(), Value::Type::INTEGER);
    EXPECT_EQ(_config->getValue("lark.3d.max_point_light_in_shader").asInt(), 1);
    EXPECT_EQ(_config->getValue("lark.3d.max_spot_light_in_shader").asInt(), 1);

    // A value set directly wins over the file and reaches the field.
    Configuration::destroyInstance();
    _config = Configuration::getInstance();
    _config->setValue("lark.3d.max_spot_light_in_shader", Value(7));
    ASSERT_TRUE(load(settingsFile("<key>lark.3d.max_spot_light_in_shader</key><integer>3</integer>")));
    // The file's 3 loses to the stored 7, and the load then carries that 7 into the field.
    EXPECT_EQ(_config->getMaxSupportSpotLightInShader(), 7);
}

TEST_F(ConfigurationTest, LoadedEventIsDispatchedThroughTheDirectorsDispatcher) {
    // An empty data dictionary is still a valid file, so it counts as loaded and raises the event.
    ASSERT_TRUE(load(settingsFile("")));
    EXPECT_EQ(loadedEvents, std::vector<std::string>{"config_file_loaded"});
    ASSERT_TRUE(load(settingsFile("<key>k</key><string>v</string>")));
    EXPECT_EQ(loadedEvents.size(), 2u);
}

// Hands out one dictionary for every name and records the names asked for.
class DictionaryLoader : public FileLoader {
public:
    explicit DictionaryLoader(ValueMap dictionary) : _dictionary(std::move(dictionary)) {}

    // Gives back no bytes, so the test can pass only if the settings are asked for as a
    // dictionary.
    Data getDataFromFile(const std::string&) override { return Data(); }
    ValueMap getValueMapFromFile(const std::string& filename) override {
        requested.push_back(filename);
        return _dictionary;
    }

    std::vector<std::string> requested;

private:
    ValueMap _dictionary;
};

TEST_F(ConfigurationTest, SettingsFilesAreReadThroughTheInstalledLoader) {
    DictionaryLoader loader(ValueMap{
        {"metadata", Value(ValueMap{{"format", Value(1)}})},
        {"data", Value(ValueMap{{"lark.fps", Value(24)}})},
    });
    // Takes the place of the fixture's loader for this test. The path below is created nowhere, so
    // the 24 can come only from the dictionary.
    ScopedFileLoader installed(&loader);
    ASSERT_TRUE(_config->loadConfigFile("settings/virtual.plist"));
    EXPECT_EQ(loader.requested, std::vector<std::string>{"settings/virtual.plist"});
    EXPECT_EQ(_config->getValue("lark.fps").asInt(), 24);
    EXPECT_EQ(loadedEvents, std::vector<std::string>{"config_file_loaded"});
}

// The file is really there and valid, so the refusal can only come from the missing loader. It
// must leave the store alone and reach neither the observers nor the director's listeners.
TEST_F(ConfigurationTest, WithoutALoaderSettingsFilesFailAsMissingOnes) {
    const std::string file =
        _dir.write("present.plist", settingsFile("<key>lark.fps</key><integer>30</integer>"));
    int observed = 0;
    const int observer = ConfigFileObservers::addObserver([&observed] { ++observed; });
    const std::string before = _config->getInfo();
    {
        // The inner scope limits the missing loader to this one call.
        ScopedFileLoader none(nullptr);
        LogCapture logs;
        EXPECT_FALSE(_config->loadConfigFile(file));
        EXPECT_TRUE(logs.contains("no file loader is installed"));
    }
    ConfigFileObservers::removeObserver(observer);
    EXPECT_EQ(_config->getInfo(), before);
    EXPECT_EQ(observed, 0);
    EXPECT_TRUE(loadedEvents.empty());
}

TEST_F(ConfigurationTest, LoadedFileIsToldToObserversBeforeTheAnnouncer) {
    // The announcer is shared by the whole program, so the director's is kept here and put back by
    // hand, since the fixture does not do it.
    const ConfigFileObservers::Announcer directorsAnnouncer = ConfigFileObservers::getAnnouncer();
    std::vector<std::string> heard;
    const int observer = ConfigFileObservers::addObserver([&heard] { heard.push_back("observer"); });
    ConfigFileObservers::setAnnouncer(
        [&heard](EventCustom* event) { heard.push_back(event->getEventName()); });
    // Both results are stored and checked only after the announcer and observer are taken back. A
    // fatal check in between would leave the test early with lambdas registered that refer to its
    // local vector.
    const bool loaded = load(settingsFile(""));
    // Format 2 is refused, so this load adds nothing to heard, which holds only the two entries of
    // the first.
    const bool refused = load(settingsFile("", "<integer>2</integer>"));
    ConfigFileObservers::setAnnouncer(directorsAnnouncer);
    ConfigFileObservers::removeObserver(observer);

    EXPECT_TRUE(loaded);
    EXPECT_FALSE(refused);
    EXPECT_EQ(heard, (std::vector<std::string>{"observer", "config_file_loaded"}));
    // The announcer replaced the director's, whose listeners heard nothing.
    EXPECT_TRUE(loadedEvents.empty());
}

// Two kinds of failure: text that is no plist or has another root is also logged, while a proper
// dictionary with wrong contents is just refused. The truncated text ends after 120 characters,
// inside the DOCTYPE, before any element begins.
TEST_F(ConfigurationTest, UnusableSettingsFilesChangeNothing) {
    const struct {
        const char* name;
        std::string text;
        bool logged;
    } cases[] = {
        {"array root", plist("<array><string>lark.fps</string></array>"), true},
        {"string root", plist("<string>x</string>"), true},
        {"not a plist", "format = 1\n", true},
        {"truncated", settingsFile("<key>lark.fps</key><integer>30</integer>").substr(0, 120), true},
        {"no metadata",
         plist("<dict><key>data</key><dict><key>lark.fps</key><integer>30</integer></dict></dict>"), false},
        {"metadata not a map",
         plist("<dict><key>metadata</key><integer>1</integer><key>data</key><dict><key>lark.fps</key>"
               "<integer>30</integer></dict></dict>"),
         false},
        {"format 2", settingsFile("<key>lark.fps</key><integer>30</integer>", "<integer>2</integer>"), false},
        {"format missing",
         plist("<dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict><key>data</key>"
               "<dict><key>lark.fps</key><integer>30</integer></dict></dict>"),
         false},
        {"no data",
         plist("<dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict></dict>"), false},
        {"data not a map",
         plist("<dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict><key>data</key>"
               "<array><string>lark.fps</string></array></dict>"),
         false},
    };
    // One snapshot serves every case, because no refused file may change anything; a key slipped
    // in by one would fail all the later comparisons too.
    const std::string before = _config->getInfo();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LogCapture logs;
        EXPECT_FALSE(load(testCase.text));
        EXPECT_EQ(_config->getInfo(), before);
        if (testCase.logged) {
            EXPECT_TRUE(logs.contains("cannot be read or is not a dictionary"));
        }
    }
    LogCapture logs;
    // A file that does not exist is reported with the same message as one that cannot be parsed.
    EXPECT_FALSE(_config->loadConfigFile(_dir.path() + "/missing.plist"));
    EXPECT_TRUE(logs.contains("cannot be read or is not a dictionary"));
    EXPECT_EQ(_config->getInfo(), before);
    EXPECT_TRUE(loadedEvents.empty());
}

// ---------------------------------------------------------------------------
// GPU information

TEST_F(ConfigurationTest, ExtensionChecksAreFalseBeforeTheGpuIsQueried) {
    // The empty name is the telling one: a plain substring search finds it in any text, even an
    // empty one, yet the answer must be false.
    for (const char* name : {"GL_OES_mapbuffer", "vertex_array_object", "GL", ""}) {
        EXPECT_FALSE(_config->checkForGLExtension(name)) << name;
    }
    EXPECT_EQ(_config->getMaxTextureSize(), 0);
    EXPECT_FALSE(_config->supportsNPOT());
    EXPECT_FALSE(_config->supportsShareableVAO());
}

// With no source set, the query logs a line and returns without writing even empty gl. keys, so
// the listing stays the same.
TEST_F(ConfigurationTest, GpuQueryWithoutASourceRecordsNothing) {
    LogCapture logs;
    const std::string before = _config->getInfo();
    _config->gatherGPUInfo();
    EXPECT_TRUE(logs.contains("no GPU information source is installed"));
    EXPECT_EQ(_config->getInfo(), before);
    EXPECT_FALSE(_config->checkForGLExtension("GL"));
}

TEST_F(ConfigurationTest, GpuQueryRecordsFieldsAndSettings) {
    Configuration::setGPUInfoSource([] {
        return fakeDriver(
            "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_s3tc GL_OES_vertex_array_object "
            "GL_OES_mapbuffer GL_EXT_discard_framebuffer GL_OES_packed_depth_stencil GL_OES_depth24 "
            "GL_EXT_texture_format_BGRA8888");
    });
    _config->gatherGPUInfo();

    EXPECT_EQ(_config->getValue("gl.vendor").asString(), "Fake Vendor");
    EXPECT_EQ(_config->getValue("gl.renderer").asString(), "fakepipe");
    EXPECT_EQ(_config->getValue("gl.version").asString(), "OpenGL ES 3.2 Fake");
    EXPECT_EQ(_config->getMaxTextureSize(), 16384);
    EXPECT_EQ(_config->getValue("gl.max_texture_size").getType(), Value::Type::INTEGER);
    EXPECT_EQ(_config->getValue("gl.max_texture_size").asInt(), 16384);
    EXPECT_EQ(_config->getMaxTextureUnits(), 32);
    EXPECT_EQ(_config->getValue("gl.max_texture_units").asInt(), 32);
    EXPECT_EQ(_config->getValue("gl.max_samples_allowed").asInt(), 4);

    // The list above names no extension for NPOT, yet its flag is expected to be true. The other
    // true flags each have a matching extension in the list.
    const struct {
        const char* key;
        bool value;
    } flags[] = {
        {"gl.supports_ETC1", true},
        {"gl.supports_S3TC", true},
        {"gl.supports_ATITC", false},
        {"gl.supports_PVRTC", false},
        {"gl.supports_NPOT", true},
        // The EXT spelling does not count.
        {"gl.supports_BGRA8888", false},
        {"gl.supports_discard_framebuffer", true},
        {"gl.supports_vertex_array_object", true},
        {"gl.supports_OES_map_buffer", true},
        {"gl.supports_OES_depth24", true},
        {"gl.supports_OES_packed_depth_stencil", true},
    };
    for (const auto& flag : flags) {
        // Checking the type tells a stored false from a key that was never written, which would
        // read as null.
        EXPECT_EQ(_config->getValue(flag.key).getType(), Value::Type::BOOLEAN) << flag.key;
        EXPECT_EQ(_config->getValue(flag.key).asBool(), flag.value) << flag.key;
    }

    // ETC1 and S3TC are never used, whatever the driver offers.
    EXPECT_FALSE(_config->supportsETC());
    // The gl.supports_S3TC key above holds true for the same driver: the store records what the
    // driver offers, the method whether the engine uses it.
    EXPECT_FALSE(_config->supportsS3TC());
    EXPECT_TRUE(_config->supportsMapBuffer());
    EXPECT_TRUE(_config->supportsNPOT());
    EXPECT_FALSE(_config->supportsPVRTC());
    EXPECT_FALSE(_config->supportsATITC());
    EXPECT_FALSE(_config->supportsBGRA8888());
    EXPECT_TRUE(_config->supportsDiscardFramebuffer());
    EXPECT_TRUE(_config->supportsShareableVAO());
    EXPECT_TRUE(_config->supportsOESDepth24());
    EXPECT_TRUE(_config->supportsOESPackedDepthStencil());
    EXPECT_EQ(_config->getMaxModelviewStackDepth(), 0);

    EXPECT_TRUE(_config->checkForGLExtension("GL_OES_mapbuffer"));
    // Names are matched as substrings, so this is found in the middle of
    // GL_OES_compressed_ETC1_RGB8_texture.
    EXPECT_TRUE(_config->checkForGLExtension("compressed_ETC1"));
    EXPECT_FALSE(_config->checkForGLExtension("GL_QCOM"));
}

TEST_F(ConfigurationTest, GpuValuesOverrideSettingsFileValuesButFilesDoNotOverrideThem) {
    Configuration::setGPUInfoSource([] { return fakeDriver("GL_OES_mapbuffer"); });
    // The query comes first, so gl.vendor already exists when the file is read and falls under the
    // rule that files never overwrite.
    _config->gatherGPUInfo();
    ASSERT_TRUE(load(settingsFile("<key>gl.vendor</key><string>forged</string>")));
    EXPECT_EQ(_config->getValue("gl.vendor").asString(), "Fake Vendor");
}

TEST_F(ConfigurationTest, ExtensionListIsKeptAfterTheDriversStringIsGone) {
    // The driver's string is only good while its context lives; the store
    // must hold its own copy.
    std::vector<char> driverString(64, '\0');
    std::strcpy(driverString.data(), "GL_OES_vertex_array_object GL_OES_mapbuffer");
    Configuration::setGPUInfoSource([&driverString] {
        GPUDriverInfo info;
        info.extensions = driverString.data();
        return info;
    });
    _config->gatherGPUInfo();
    // Overwriting the text before letting the memory go makes a kept pointer visible: it would
    // read X characters and not the old names, which might otherwise linger in freed memory.
    std::fill(driverString.begin(), driverString.end(), 'X');
    driverString.clear();
    driverString.shrink_to_fit();
    EXPECT_TRUE(_config->checkForGLExtension("GL_OES_mapbuffer"));
    // True only if the check were reading the overwritten buffer.
    EXPECT_FALSE(_config->checkForGLExtension("XX"));
}

TEST_F(ConfigurationTest, EveryNewViewQueriesTheDriverAgain) {
    int queries = 0;
    Configuration::setGPUInfoSource([&queries] {
        ++queries;
        // The two answers share no extension, so the second query has to take the depth24 support
        // back as well as add something new.
        return fakeDriver(queries == 1 ? "GL_OES_depth24" : "GL_OES_mapbuffer");
    });
    _config->gatherGPUInfo();
    EXPECT_TRUE(_config->supportsOESDepth24());
    _config->gatherGPUInfo();
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(_config->supportsOESDepth24());
    // The stored key must turn false along with the field: a query overwrites its keys, unlike a
    // settings file, which would have left the old true.
    EXPECT_FALSE(_config->getValue("gl.supports_OES_depth24").asBool());
}

}  // namespace
}  // namespace lark
