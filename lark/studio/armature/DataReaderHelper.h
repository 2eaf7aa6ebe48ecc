// Turns armature config files into records in the data manager. The format
// follows the file's extension (".xml"; ".json" and ".exportjson"; ".lsb"
// binary studio data); any other file is read and adds nothing. A file is
// loaded at once on the caller's thread, or queued: it is still read on the
// main thread, decoded on one long-lived loading thread, and a per-frame
// timer on the main thread completes one decoded request a frame: it
// inserts the request's records, adds its sprite sheets and tells the
// requester the progress. Every config path is read once until it is
// removed again.
//
// The loading thread decodes into its request's own context and never
// touches the data manager's stores (see ArmatureReadContext).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Timer.h"
#include "lark/studio/armature/ArmatureReadContext.h"

namespace larkstudio {

class DataReaderHelper : public lark::Ref {
public:
    // Made on first use, without a thread.
    static DataReaderHelper* getInstance();
    // Stops the loading thread (dropping requests still outstanding and
    // releasing their targets without a call), empties the loaded-file list
    // and releases the instance.
    static void purge();

    ~DataReaderHelper() override;

    void addDataFromFile(const std::string& configFilePath);
    void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                              const std::string& configFilePath, lark::Ref* target,
                              lark::SEL_SCHEDULE selector);
    // Removes the first equal entry of the loaded-file list.
    void removeConfigFile(const std::string& configFilePath);

    // The readers: each decodes a whole file into the context.
    static void readXmlDocument(const std::string& content, ArmatureReadContext* context);
    static void readJsonDocument(const std::string& content, ArmatureReadContext* context);
    static void readBinaryDocument(const std::string& content, ArmatureReadContext* context);

    // Decodes with the reader of the format; nothing for kArmatureFormatNone.
    static void readDocument(int format, const std::string& content, ArmatureReadContext* context);
    // From the path's extension.
    static int formatOfFile(const std::string& configFilePath);
    // Through the last '/', or "".
    static std::string basePathOf(const std::string& configFilePath);

    // The per-frame completion timer: one finished request a call.
    void completeAsyncLoad(float dt);

    bool isLoaded(const std::string& configFilePath) const;
    uint64_t outstandingCount() const { return _outstandingCount; }

protected:
    DataReaderHelper() = default;

private:
    void loadingThreadLoop();
    // Reads one request's document and queues it for completion.
    void readRequest(ArmatureLoadRequest* request);
    void readConfigFileContents(const std::string& configFilePath, int format, std::string* content);
    void wakeLoadingThread();
    float progress() const;
    // Joins the thread and drops every request left, releasing targets.
    void stopLoading();
    static void dropRequest(ArmatureLoadRequest* request);

    std::condition_variable _sleepCondition;
    std::thread _loadingThread;
    std::mutex _sleepLock;
    std::mutex _requestQueueLock;
    std::mutex _finishedQueueLock;
    std::mutex _getFileLock;
    uint64_t _outstandingCount = 0;
    uint64_t _totalCount = 0;
    bool _quit = false;
    bool _completionScheduled = false;
    std::deque<ArmatureLoadRequest*> _requestQueue;
    std::deque<ArmatureReadContext*> _finishedQueue;
    // Config paths as the callers passed them, in the order first loaded.
    std::vector<std::string> _loadedFiles;
};

}  // namespace larkstudio
