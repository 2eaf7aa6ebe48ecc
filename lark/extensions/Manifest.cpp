/*
 * Turns a JSON update manifest into plain fields, then answers version, diff, download and search
 * path questions from those fields. A read first drops the old state and parses the text; a full
 * manifest is also screened for staging folder names before its keys are copied out. The parsed
 * document stays beside the fields because saving writes the document, not the fields. A state
 * change therefore has to reach both.
 */
#include "lark/extensions/Manifest.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/extensions/ManifestDocument.h"
#include "lark/platform/ConfinedPath.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnpackStagingName.h"

namespace lark {
namespace extension {

namespace {

// The caller makes sure that `object` is a JSON object, which FindMember requires. With duplicate
// names the first member is returned. The pointer leads into the document and is good only until
// that is cleared or parsed again.
const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* name) {
    auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

std::string textOf(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

// Copies a text member; a missing member or one of another type keeps out.
void readText(const rapidjson::Value& object, const char* name, std::string* out) {
    const rapidjson::Value* value = memberOf(object, name);
    if (value != nullptr && value->IsString()) *out = textOf(*value);
}

// An empty path stays empty: turning it into "/" would make a relative path joined to it absolute.
// "res" becomes "res/", and "res/" is unchanged.
std::string withSlash(const std::string& path) {
    return path.empty() || path.back() == '/' ? path : path + "/";
}

// What of the document names an unpack staging folder (an asset's path, or
// its key when it has none, or a search path), or "" when nothing does.
// The unpacker keeps its journals there: a name reaching one could plant a
// journal that a later recovery acts on.
std::string stagingNameIn(const rapidjson::Value& document) {
    const rapidjson::Value* assets = memberOf(document, "assets");
    if (assets != nullptr && assets->IsObject()) {
        for (const auto& asset : assets->GetObject()) {
            std::string path = textOf(asset.name);
            // `path` starts as the key and is replaced only by a text "path" member, the same rule
            // readAssetEntry() follows, so the name tested is the one that would be used.
            if (asset.value.IsObject()) readText(asset.value, "path", &path);
            if (pathNamesZipStagingFolder(path)) return "the asset path \"" + printableName(path) + "\"";
        }
    }
    const rapidjson::Value* searchPaths = memberOf(document, "searchPaths");
    if (searchPaths != nullptr && searchPaths->IsArray()) {
        for (const auto& entry : searchPaths->GetArray()) {
            if (entry.IsString() && pathNamesZipStagingFolder(textOf(entry))) {
                return "the search path \"" + printableName(textOf(entry)) + "\"";
            }
        }
    }
    return "";
}

}  // namespace

Manifest::Manifest(const std::string& manifestUrl)
    : _fileUtils(FileUtils::getInstance()), _document(std::make_unique<ManifestDocument>()) {
    if (!manifestUrl.empty()) readManifestFile(manifestUrl);
}

// Defined here, where ManifestDocument is a complete type, as the unique_ptr needs to delete it.
Manifest::~Manifest() = default;

// The group list and the version map are emptied together: sameVersionAs() looks up each listed
// name with at(), which throws for a name the map lacks.
void Manifest::clearVersionKeys() {
    _groups.clear();
    _groupVersions.clear();
    _remoteManifestUrl.clear();
    _remoteVersionUrl.clear();
    _version.clear();
    _engineVersion.clear();
    _versionLoaded = false;
}

// Leaves the outcome in the document: callers go on only if it is an object. A missing file gives
// an empty document and no failure text, while an unusable one also sets _readFailure.
void Manifest::readJsonDocument(const std::string& path) {
    if (_versionLoaded || _loaded) clearVersionKeys();
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
    _document->clear();
    _readFailure.clear();
    if (!_fileUtils->isFileExist(path)) return;
    std::string text = _fileUtils->getStringFromFile(path);
    std::string problem = text.empty() ? "it holds no text" : _document->parse(std::move(text));
    // Valid JSON may still be an array or a scalar, such as [1], which has no members to look up.
    if (problem.empty() && !_document->isObject()) problem = "it is no JSON object";
    if (problem.empty()) return;
    // A file that is there but is no manifest: told apart from a missing one,
    // which its reader reports.
    _readFailure = "\"" + printableName(path) + "\" does not parse as a manifest: " + problem;
    log("Manifest: %s", _readFailure.c_str());
}

void Manifest::readManifestFile(const std::string& path) {
    readJsonDocument(path);
    if (!_document->isObject()) return;
    const std::string staging =
        stagingNameIn(*static_cast<const rapidjson::Document*>(_document->document()));
    if (!staging.empty()) {
        // Nothing of it is acted on: not loaded, as a file that does not parse.
        _document->clear();
        _readFailure = "\"" + printableName(path) + "\" is refused as a manifest: " + staging +
                       " names an unpack staging folder";
        log("Manifest: %s", _readFailure.c_str());
        return;
    }
    // The separator is kept because the root is joined to asset paths by plain concatenation:
    // "data/project.manifest" gives "data/".
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) _manifestRoot = path.substr(0, slash + 1);
    applyManifestKeys();
}

// On a manifest that was loaded, this drops the assets and search paths, and isLoaded() is false
// afterwards.
void Manifest::readVersionFile(const std::string& path) {
    readJsonDocument(path);
    if (_document->isObject()) applyVersionKeys();
}

void Manifest::applyVersionKeys() {
    const auto& document = *static_cast<const rapidjson::Document*>(_document->document());
    readText(document, "remoteManifestUrl", &_remoteManifestUrl);
    readText(document, "remoteVersionUrl", &_remoteVersionUrl);
    readText(document, "version", &_version);
    const rapidjson::Value* groups = memberOf(document, "groupVersions");
    if (groups != nullptr && groups->IsObject()) {
        for (const auto& group : groups->GetObject()) {
            const std::string name = textOf(group.name);
            // The first of several groups with the same name wins, which keeps the list free of
            // repeats and in step with the map. {"a":"1","a":"2"} gives one group "a" at "1". A
            // version that is not text, such as the number 3, counts as "0".
            if (_groupVersions.count(name) > 0) continue;
            _groups.push_back(name);
            _groupVersions[name] = group.value.IsString() ? textOf(group.value) : "0";
        }
    }
    readText(document, "engineVersion", &_engineVersion);
    _versionLoaded = true;
}

void Manifest::applyManifestKeys() {
    applyVersionKeys();
    const auto& document = *static_cast<const rapidjson::Document*>(_document->document());
    std::string packageUrl;
    readText(document, "packageUrl", &packageUrl);
    // Tells an empty text from an absent or wrongly typed member: the former sets the package URL
    // to empty, the latter leaves it alone.
    if (memberOf(document, "packageUrl") != nullptr && memberOf(document, "packageUrl")->IsString()) {
        _packageUrl = withSlash(packageUrl);
    }
    const rapidjson::Value* assets = memberOf(document, "assets");
    if (assets != nullptr && assets->IsObject()) {
        // Room for every asset at once: growing step by step would hold the
        // old and the new bucket arrays together, again and again.
        _assets.reserve(assets->MemberCount());
        for (const auto& asset : assets->GetObject()) {
            std::string key = textOf(asset.name);
            if (_assets.count(key) != 0) continue;
            // The entry is built before the key is moved into the map, since it takes the key as
            // its default path.
            AssetEntry entry = readAssetEntry(key, &asset.value);
            _assets.emplace(std::move(key), std::move(entry));
        }
    }
    const rapidjson::Value* searchPaths = memberOf(document, "searchPaths");
    if (searchPaths != nullptr && searchPaths->IsArray()) {
        for (const auto& entry : searchPaths->GetArray()) {
            if (!entry.IsString()) continue;
            const std::string path = textOf(entry);
            std::string why;
            if (!confinedpath::split(path, nullptr, &why)) {
                log("Manifest: search path \"%s\" dropped: %s", printableName(path).c_str(), why.c_str());
                continue;
            }
            _searchPaths.push_back(path);
        }
    }
    _loaded = true;
}

// `value` is a rapidjson::Value, passed untyped to keep RapidJSON out of the header. An asset that
// is no object gets the defaults: its key as path, no md5, NOT_STARTED.
Manifest::AssetEntry Manifest::readAssetEntry(const std::string& key, const void* value) const {
    const auto& object = *static_cast<const rapidjson::Value*>(value);
    AssetEntry entry;
    entry.path = key;
    if (!object.IsObject()) return entry;
    readText(object, "md5", &entry.md5);
    readText(object, "path", &entry.path);
    const rapidjson::Value* compressed = memberOf(object, "compressed");
    if (compressed != nullptr && compressed->IsBool()) entry.compressed = compressed->GetBool();
    const rapidjson::Value* state = memberOf(object, "downloadState");
    // Any int is taken as it stands; collectUnfinishedAssets() treats every value but FINISHED (2)
    // as still to fetch.
    if (state != nullptr && state->IsInt()) entry.downloadState = state->GetInt();
    return entry;
}

std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> paths = {_manifestRoot};
    // With root "r/" and search paths [a, b] the result is [r/, r/b/, r/a/].
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        paths.push_back(_manifestRoot + withSlash(*it));
    }
    return paths;
}

bool Manifest::sameVersionAs(const Manifest* other) const {
    // Comparing the sizes first keeps the index below within both lists.
    if (other == nullptr || _version != other->_version || _groups.size() != other->_groups.size())
        return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& group = _groups[i];
        if (group != other->_groups[i]) return false;
        if (_groupVersions.at(group) != other->_groupVersions.at(group)) return false;
    }
    return true;
}

// Only md5 texts are compared, so an asset whose path alone changed is not reported. Ours {a:1,
// b:1} against {a:2, c:1} gives a CHANGED, b REMOVED and c NEW. A null other gives an empty diff,
// just as equal assets do.
Manifest::AssetDiff Manifest::diffAgainst(const Manifest* other) const {
    AssetDiff diff;
    if (other == nullptr) return diff;
    for (const auto& [key, asset] : _assets) {
        auto found = other->_assets.find(key);
        if (found == other->_assets.end()) {
            diff.emplace(key, AssetChange{asset, REMOVED});
        } else if (found->second.md5 != asset.md5) {
            diff.emplace(key, AssetChange{found->second, CHANGED});
        }
    }
    for (const auto& [key, asset] : other->_assets) {
        if (_assets.count(key) == 0) diff.emplace(key, AssetChange{asset, NEW});
    }
    return diff;
}

// IN_PROGRESS assets are included, so a download that was cut short is queued again. Jobs already
// in the map under other keys stay. With package URL "pkg/" and root "r/", path "a.png" is fetched
// from "pkg/a.png" into "r/a.png".
void Manifest::collectUnfinishedAssets(DownloadJobs* jobs) const {
    for (const auto& [key, asset] : _assets) {
        if (asset.downloadState == FINISHED) continue;
        (*jobs)[key] = AssetDownloadJob{_packageUrl + asset.path, _manifestRoot + asset.path, key};
    }
}

void Manifest::installSearchPaths() {
    std::vector<std::string> paths = _fileUtils->getSearchPaths();
    bool inserted = false;
    if (std::find(paths.begin(), paths.end(), _manifestRoot) == paths.end()) {
        paths.insert(paths.begin(), _manifestRoot);
        inserted = true;
    }
    // Walking backwards while inserting at the front keeps the manifest's order: root "r/", search
    // paths [a, b] and engine paths [x] end as [r/a/, r/b/, r/, x].
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        paths.insert(paths.begin(), _manifestRoot + withSlash(*it));
        inserted = true;
    }
    if (inserted) _fileUtils->setSearchPaths(paths);
}

// The map feeds collectUnfinishedAssets() and the document feeds storeAsJson(), so both get the
// state. An unknown key changes neither.
void Manifest::markAssetState(const std::string& key, AssetState state) {
    auto found = _assets.find(key);
    if (found == _assets.end()) return;
    found->second.downloadState = state;
    _document->setDownloadState(key, state);
}

// Because the document is written, search paths dropped while reading are still in the saved file.
// After a failed parse the document is empty and the text written is "null".
bool Manifest::storeAsJson(const std::string& path) const {
    if (_fileUtils->writeStringToFile(_document->toIndentedJson(), path)) return true;
    log("Manifest: %s cannot be written", printableName(path).c_str());
    return false;
}

}  // namespace extension
}  // namespace lark
