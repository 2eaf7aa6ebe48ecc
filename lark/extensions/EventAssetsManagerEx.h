// The custom event through which the manifest-driven updater reports each
// step: its code (the numbers are the contract with scripts), the updater,
// the asset and message concerned, the downloader's error codes and the
// percentages at that moment. Built on the updater's stack and dispatched
// synchronously: a listener must not keep it.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/EventCustom.h"

namespace lark {
namespace extension {

class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom {
public:
    enum Code : int32_t {
        LOCAL_MANIFEST_MISSING = 0,
        MANIFEST_DOWNLOAD_FAILED = 1,
        MANIFEST_PARSE_FAILED = 2,
        NEW_VERSION_AVAILABLE = 3,
        NOTHING_TO_UPDATE = 4,
        PROGRESS = 5,
        ASSET_DOWNLOADED = 6,
        ASSET_FAILED = 7,
        UPDATE_COMPLETE = 8,
        UPDATE_INCOMPLETE = 9,
        DECOMPRESS_FAILED = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, Code code, float percent = 0,
                         float percentByFile = 0, const std::string& assetId = "",
                         const std::string& message = "", int curleCode = 0, int curlmCode = 0);

    Code getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getMessage() const { return _message; }
    const std::string& getAssetId() const { return _assetId; }
    // The downloader's error code and its internal one.
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    Code _code;
    AssetsManagerEx* _manager;  // not retained
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

}  // namespace extension
}  // namespace lark
