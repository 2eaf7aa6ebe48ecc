// Engine settings and GPU capabilities: the process-wide settings store.
//
// One ValueMap of named settings ("lark.fps", "lark.gl.projection", ...)
// that the engine reads with defaults, scripts read and write, and a
// settings file extends without overwriting. When a GL view is installed,
// gatherGPUInfo records the driver's strings, limits and extension support
// both as typed fields (quick tests for the renderer and the texture code)
// and as "gl.*" settings.
//
// The driver is reached through a GPUInfoSource, so that the query can be
// replaced where there is no GL context (tests, headless tools); the
// renderer installs the one that asks GL. Settings files are read through
// the installed FileLoader, and a loaded file is announced through
// ConfigFileObservers: both are installed from above, as the file utilities
// and the event dispatcher live in higher layers. Main thread only: the
// query needs the current GL context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"

namespace lark {

class EventCustom;

// What the driver reports, as read once per gatherGPUInfo.
struct GPUDriverInfo {
    std::string vendor;
    std::string renderer;
    std::string version;
    // Space-separated extension names.
    std::string extensions;
    int32_t maxTextureSize = 0;
    // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
    int32_t maxTextureUnits = 0;
    // The multisample extension's maximum sample count (0x8D57).
    int32_t maxSamplesAllowed = 0;
};

using GPUInfoSource = std::function<GPUDriverInfo()>;

class Configuration : public Ref {
public:
    // The first call builds the store and runs init().
    static Configuration* getInstance();
    static void destroyInstance();

    // Replaces how gatherGPUInfo reaches the driver, process-wide (it
    // outlives destroyInstance). Null removes it: gatherGPUInfo then logs
    // and records nothing.
    static void setGPUInfoSource(GPUInfoSource source);

    ~Configuration() override;

    // Writes "lark.version", "lark.compiled_with_profiler",
    // "lark.compiled_with_gl_state_cache" and "lark.build_type".
    bool init();

    // Reads the driver through the installed source; called for every new
    // GL view on the thread that owns its context.
    void gatherGPUInfo();

    // False until gatherGPUInfo ran; then whether the extension list holds
    // the name anywhere (a substring test).
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value, or defaultValue when the key is absent (nothing is
    // stored then).
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // Every setting, as the description of a map value.
    std::string getInfo() const;

    // Adds the "data" entries of a property-list settings file whose
    // "metadata" says "format" 1; keys already set are never overwritten.
    // Then takes the 3D limits from the settings (storing the current ones
    // for keys still absent) and hands the "config_file_loaded" event to
    // ConfigFileObservers. False, with nothing changed and nobody told, when
    // no file loader is installed, the file cannot be read, its root is not
    // a dictionary, or its metadata or data are missing or of another format.
    bool loadConfigFile(const std::string& filename);

    int32_t getMaxTextureSize() const { return _maxTextureSize; }
    int32_t getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int32_t getMaxTextureUnits() const { return _maxTextureUnits; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Compressed ETC1 and S3TC textures are never used, whatever the driver
    // offers; "gl.supports_ETC1" and "gl.supports_S3TC" still tell.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }
    int32_t getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int32_t getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int32_t getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }
    int32_t getAnimate3DQuality() const { return _animate3DQuality; }

    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

private:
    Configuration();

    bool recordExtension(const char* extension, const char* key);

    int32_t _maxTextureSize;
    int32_t _maxModelviewStackDepth;
    bool _supportsPVRTC;
    bool _supportsETC1;
    bool _supportsS3TC;
    bool _supportsATITC;
    bool _supportsNPOT;
    bool _supportsBGRA8888;
    bool _supportsDiscardFramebuffer;
    bool _supportsShareableVAO;
    bool _supportsOESMapBuffer;
    bool _supportsOESDepth24;
    bool _supportsOESPackedDepthStencil;
    int32_t _maxSamplesAllowed;
    int32_t _maxTextureUnits;
    // A copy: the driver's own string is only good while its context lives.
    std::string _glExtensions;
    bool _glExtensionsGathered;
    int32_t _maxDirLightInShader;
    int32_t _maxPointLightInShader;
    int32_t _maxSpotLightInShader;
    int32_t _animate3DQuality;
    ValueMap _valueDict;
    EventCustom* _loadedEvent;
};

}  // namespace lark
