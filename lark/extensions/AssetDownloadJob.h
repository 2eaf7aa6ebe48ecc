// One file the manifest-driven updater fetches, and a set of them by asset
// key.
#pragma once

#include <string>
#include <unordered_map>

namespace lark {
namespace extension {

struct AssetDownloadJob {
    std::string srcUrl;
    std::string storagePath;
    std::string customId;  // the asset key
};

using DownloadJobs = std::unordered_map<std::string, AssetDownloadJob>;

}  // namespace extension
}  // namespace lark
