// jsb.loadRemoteImg(url, callback): a texture from the texture cache under
// the URL, else downloaded into memory, decoded and added to the cache
// under the URL; the callback then hears (true, texture) or (false).
//
// Everything runs on the main thread: the cache lookup at the call, the
// download on the downloader's own threads (its handlers come back on the
// main thread), so no other thread touches the cache or any reference
// count. The callback always runs from the scheduler's function queue,
// never inside the loading call. The director's reset (a restart of the
// game, the end) cancels a download still under way, as it does the game's
// XMLHttpRequests: its transfer stops, its thread ends, and the old game's
// callback never runs. A download thread the system refuses fails the load
// (the callback hears false). Main thread only.
#pragma once

#include <jsapi.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/scene/DirectorResetHook.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/ScriptPlace.h"

namespace lark {
class Texture2D;
namespace network {
class Downloader;
class DownloadTask;
}  // namespace network
}  // namespace lark

class __JSDownloaderDelegator : public lark::Ref {
public:
    __JSDownloaderDelegator(JSContext* cx, JS::HandleValue thisValue, const std::string& url,
                            JS::HandleValue callback);
    ~__JSDownloaderDelegator() override;

    // Holds a reference to itself until the callback has run.
    void start();

private:
    void onData(std::vector<unsigned char>& data);
    // Queue the callback with the texture (null: failure).
    void finish(lark::Texture2D* texture);
    void callScript(lark::Texture2D* texture);
    // The game is over: the transfer stops and no callback runs.
    void cancel();

    std::shared_ptr<lark::network::Downloader> _downloader;
    std::string _url;
    JSContext* _cx;
    JSBPersistentValue _callback;
    JSBPersistentValue _this;
    ScriptPlace _registeredAt;  // the loadRemoteImage call
    // Set while start()'s reference is held for a callback not yet queued.
    bool _loading = false;
    bool _cancelled = false;
    lark::DirectorResetHook _resetHook{[this] { cancel(); }};
};
