/*
 * Fills the whole event at construction: the name goes to the EventCustom base and the rest into
 * private fields that have getters but no setters, so a listener reads the values the updater
 * passed in.
 */
#include "lark/extensions/EventAssetsManagerEx.h"

namespace lark {
namespace extension {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, Code code,
                                           float percent, float percentByFile, const std::string& assetId,
                                           const std::string& message, int curleCode, int curlmCode)
    : EventCustom(eventName),
      _code(code),
      _manager(manager),
      _message(message),
      _assetId(assetId),
      _curleCode(curleCode),
      _curlmCode(curlmCode),
      _percent(percent),
      _percentByFile(percentByFile) {}

}  // namespace extension
}  // namespace lark
