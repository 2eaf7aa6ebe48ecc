/*
 * Keeps one shared map of named settings next to typed fields that mirror some of them. The map
 * starts with the build facts from init, gains the driver's answers in gatherGPUInfo and is filled
 * up by loadConfigFile, which then brings the light and quality fields in line with it and tells
 * the observers. The GPU source lives outside the instance, so it can be installed before the
 * store exists and survives its destruction.
 */
#include "lark/base/Configuration.h"

#include <utility>

#include "lark/base/ConfigFileObservers.h"
#include "lark/base/EngineVersion.h"
#include "lark/base/EventCustom.h"
#include "lark/base/FileLoader.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {

namespace {

// Null until the first getInstance and again after destroyInstance.
Configuration* s_sharedConfiguration = nullptr;

// Outlives the store on purpose: the renderer installs it once, while the
// director may tear the store down and build it again.
GPUInfoSource& gpuInfoSource() {
    // Built on first use, so installing a source does not depend on the order in which static
    // objects are initialized.
    static GPUInfoSource source;
    return source;
}

// Same order as the fields array in loadConfigFile, which pairs the two by index; a key added or
// moved here needs the same change there.
const char* const kLightAndQualityKeys[] = {
    "lark.3d.max_dir_light_in_shader",
    "lark.3d.max_point_light_in_shader",
    "lark.3d.max_spot_light_in_shader",
    "lark.3d.animate_quality",
};

}  // namespace

Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

// Forgets the pointer as well as releasing the store, so the next getInstance builds a fresh one
// with default settings and no GPU information until gatherGPUInfo runs again.
void Configuration::destroyInstance() {
    if (s_sharedConfiguration != nullptr) {
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

void Configuration::setGPUInfoSource(GPUInfoSource source) {
    gpuInfoSource() = std::move(source);
}

// The GPU limits and support flags stay at zero and false until gatherGPUInfo. The light counts
// and the animation quality start at 1 and hold until a settings file is loaded. The event is
// created once here, handed out again for each loaded file and deleted by the destructor.
Configuration::Configuration()
    : _maxTextureSize(0),
      _maxModelviewStackDepth(0),
      _supportsPVRTC(false),
      _supportsETC1(false),
      _supportsS3TC(false),
      _supportsATITC(false),
      _supportsNPOT(false),
      _supportsBGRA8888(false),
      _supportsDiscardFramebuffer(false),
      _supportsShareableVAO(false),
      _supportsOESMapBuffer(false),
      _supportsOESDepth24(false),
      _supportsOESPackedDepthStencil(false),
      _maxSamplesAllowed(0),
      _maxTextureUnits(0),
      _glExtensionsGathered(false),
      _maxDirLightInShader(1),
      _maxPointLightInShader(1),
      _maxSpotLightInShader(1),
      _animate3DQuality(1),
      _loadedEvent(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    delete _loadedEvent;
}

bool Configuration::init() {
    _valueDict["lark.version"] = Value(engineVersion());
    _valueDict["lark.compiled_with_profiler"] = Value(false);
    _valueDict["lark.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["lark.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    const GPUInfoSource& source = gpuInfoSource();
    if (!source) {
        log("Configuration::gatherGPUInfo: no GPU information source is installed; nothing recorded");
        return;
    }
    GPUDriverInfo info = source();

    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);

    // The list and its flag have to be set before the recordExtension calls below, because
    // checkForGLExtension answers false while the flag is unset.
    _glExtensions = std::move(info.extensions);
    _glExtensionsGathered = true;

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = info.maxSamplesAllowed;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    _supportsETC1 = recordExtension("GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1");
    _supportsS3TC = recordExtension("GL_EXT_texture_compression_s3tc", "gl.supports_S3TC");
    _supportsATITC = recordExtension("GL_AMD_compressed_ATC_texture", "gl.supports_ATITC");
    _supportsPVRTC = recordExtension("GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC");
    // Recorded as supported without asking the extension list.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(true);
    _supportsBGRA8888 = recordExtension("GL_IMG_texture_format_BGRA8888", "gl.supports_BGRA8888");
    _supportsDiscardFramebuffer =
        recordExtension("GL_EXT_discard_framebuffer", "gl.supports_discard_framebuffer");
    // Searched without a vendor prefix, so GL_OES_vertex_array_object and
    // GL_ARB_vertex_array_object both match.
    _supportsShareableVAO = recordExtension("vertex_array_object", "gl.supports_vertex_array_object");
    _supportsOESMapBuffer = recordExtension("GL_OES_mapbuffer", "gl.supports_OES_map_buffer");
    _supportsOESDepth24 = recordExtension("GL_OES_depth24", "gl.supports_OES_depth24");
    _supportsOESPackedDepthStencil =
        recordExtension("GL_OES_packed_depth_stencil", "gl.supports_OES_packed_depth_stencil");
}

// Stores the answer under the key and also returns it, so the typed field and the setting come
// from a single test.
bool Configuration::recordExtension(const char* extension, const char* key) {
    const bool supported = checkForGLExtension(extension);
    _valueDict[key] = Value(supported);
    return supported;
}

// A longer name that contains the searched one counts as a match: "GL_OES_depth" is found in
// "GL_OES_depth24".
bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return _glExtensionsGathered && _glExtensions.find(searchName) != std::string::npos;
}

// Uses find because operator[] would insert the missing key, after which loadConfigFile would
// treat it as already set.
Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    const auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

// Changes only the map. The typed light and quality fields take up a new value at the next
// successful loadConfigFile.
void Configuration::setValue(const std::string& key, const Value& value) {
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

// Every check that can fail comes before the first write to the map, so a refused file leaves the
// settings as they were.
bool Configuration::loadConfigFile(const std::string& filename) {
    FileLoader* loader = FileLoader::getInstalled();
    if (loader == nullptr) {
        log("Configuration::loadConfigFile: no file loader is installed to read '%s'",
            printableName(filename).c_str());
        return false;
    }
    const ValueMap dict = loader->getValueMapFromFile(filename);
    // An empty map stands for every kind of read failure, so a file holding an empty dictionary is
    // refused in the same way.
    if (dict.empty()) {
        log("Configuration::loadConfigFile: '%s' cannot be read or is not a dictionary",
            printableName(filename).c_str());
        return false;
    }

    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        return false;
    }
    const ValueMap& metadataMap = metadata->second.asValueMap();
    const auto format = metadataMap.find("format");
    if (format == metadataMap.end() || format->second.asInt() != 1) {
        return false;
    }

    const auto data = dict.find("data");
    if (data == dict.end() || data->second.getType() != Value::Type::MAP) {
        return false;
    }
    // emplace keeps a value that is already there.
    for (const auto& entry : data->second.asValueMap()) {
        _valueDict.emplace(entry.first, entry.second);
    }

    int32_t* const fields[] = {&_maxDirLightInShader, &_maxPointLightInShader, &_maxSpotLightInShader,
                               &_animate3DQuality};
    // A key in the map sets its field; an absent key receives the field's current value. If the
    // first file gives only "lark.3d.max_dir_light_in_shader" as 2, that field becomes 2 and the
    // other three keys are stored as 1. From then on all four keys exist, so a later file cannot
    // change them.
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        const auto found = _valueDict.find(kLightAndQualityKeys[i]);
        if (found != _valueDict.end()) {
            *fields[i] = found->second.asInt();
        } else {
            _valueDict[kLightAndQualityKeys[i]] = Value(*fields[i]);
        }
    }

    // Comes last so that observers already read the merged settings and the updated fields.
    ConfigFileObservers::notifyLoaded(_loadedEvent);
    return true;
}

}  // namespace lark
