// The armature readers on one armature of 32 bones with four movements of
// a track per bone (about 200 KB of JSON, 115 KB of XML, 16 KB of binary
// studio data), written by the fixture writer
// (tests/fixtures/armature_files.py). Prints, as medians of repeated runs
// in one process (the two sides of each figure in turns), and their
// targets:
//
//   JSON reader     readJsonDocument against RapidJSON's DOM parse of the
//                   same text                                  (<= 3x)
//   XML reader      readXmlDocument against tinyxml2's parse of the same
//                   text                                       (<= 2x)
//   binary reader   readBinaryDocument against readJsonDocument of the
//                   same description                           (<= 0.5x)
//
// and, for twenty copies (other names, same size) of the JSON file loaded
// on the loading thread while frames are paced at 60 a second: the longest
// main-thread time of one frame while they load (< 1 ms) and the frames
// until the last one completed (<= 22). Queueing reads the files on the
// main thread before the first frame; that time is printed apart.
//
// The process starts with the client's allocator settings
// (pelu::applyMallocSettings: freed blocks stay with the process), unless
// --no-mallopt.
//
//   lark_armature_bench [--no-mallopt] [repetitions]
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ios/MallocSettings.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/DataReaderHelper.h"

namespace {

using Clock = std::chrono::steady_clock;
using larkstudio::ArmatureDataManager;
using larkstudio::ArmatureReadContext;
using larkstudio::DataReaderHelper;

volatile size_t gArmatureSink = 0;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seconds of one piece of work.
template <typename Work>
double armatureSeconds(Work& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One read into a fresh manager: only the read is timed, not the teardown
// of the records the run before left.
struct ArmatureRead {
    int format;
    const std::string* content;
    double operator()() const {
        ArmatureDataManager::destroyInstance();
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        ArmatureReadContext context;
        context.filename = "bench";
        const auto start = Clock::now();
        DataReaderHelper::readDocument(format, *content, &context);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        gArmatureSink = gArmatureSink + manager->getArmatureDatas().size();
        return seconds;
    }
};

// Median seconds of each of two pieces of work, in turns, after a warm-up;
// each returns the seconds it measured itself.
template <typename First, typename Second>
std::pair<double, double> armatureMedianSeconds(int repetitions, First&& first, Second&& second) {
    first();
    second();
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < repetitions; ++i) {
        firstTimes.push_back(first());
        secondTimes.push_back(second());
    }
    std::sort(firstTimes.begin(), firstTimes.end());
    std::sort(secondTimes.begin(), secondTimes.end());
    return {firstTimes[firstTimes.size() / 2], secondTimes[secondTimes.size() / 2]};
}

void printFigure(const char* name, const std::pair<double, double>& times, const char* against, double target,
                 bool atMost) {
    const double ratio = times.first / times.second;
    std::printf("%-14s %8.3f ms   %-22s %8.3f ms   ratio %.2fx (target %s %.1fx) %s\n", name,
                times.first * 1e3, against, times.second * 1e3, ratio, atMost ? "<=" : ">=", target,
                (atMost ? ratio <= target : ratio >= target) ? "met" : "NOT MET");
}

// Twenty copies loaded on the loading thread under paced frames.
void asyncLoading(const std::string& json) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lark-armature-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        std::string copy = json;
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "b%04d_", i);
        for (size_t at = copy.find("bench_"); at != std::string::npos; at = copy.find("bench_", at + 6)) {
            copy.replace(at, 6, prefix);
        }
        const std::string path = (dir / ("copy" + std::to_string(i) + ".json")).string();
        std::ofstream(path, std::ios::binary) << copy;
        paths.push_back(path);
    }
    ArmatureDataManager::destroyInstance();
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();

    const auto queueStart = Clock::now();
    for (const std::string& path : paths) manager->addArmatureFileInfoAsync(path, nullptr, nullptr);
    const double queueing = std::chrono::duration<double>(Clock::now() - queueStart).count();

    const auto framePeriod = std::chrono::microseconds(16667);
    auto nextFrame = Clock::now() + framePeriod;
    double longest = 0.0;
    int frames = 0;
    while (DataReaderHelper::getInstance()->outstandingCount() != 0 && frames < 600) {
        std::this_thread::sleep_until(nextFrame);
        nextFrame += framePeriod;
        const auto start = Clock::now();
        scheduler->update(1.0f / 60.0f);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        ++frames;
    }
    std::printf(
        "async load     20 x %zu KB JSON: longest main-thread frame %.3f ms (target < 1 ms) %s; "
        "%d frames (target <= 22) %s; queueing (file reads) %.3f ms; %zu armatures\n",
        json.size() / 1024, longest * 1e3, longest < 1e-3 ? "met" : "NOT MET", frames,
        frames <= 22 ? "met" : "NOT MET", queueing * 1e3, manager->getArmatureDatas().size());
    ArmatureDataManager::destroyInstance();
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    bool mallopt = true;
    int repetitions = 21;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallopt = false;
        } else {
            repetitions = std::max(3, std::atoi(argv[i]));
        }
    }
    if (mallopt) pelu::applyMallocSettings();
    const std::string dir = LARK_ARMATURE_BENCH_FILES "/studio/armature/bench/";
    const std::string json = readText(dir + "hero.json");
    const std::string xml = readText(dir + "hero.xml");
    const std::string binary = readText(dir + "hero.lsb");
    if (json.empty() || xml.empty() || binary.empty()) {
        std::fprintf(stderr, "lark_armature_bench: the workload is missing below %s\n", dir.c_str());
        return 1;
    }
    std::printf("armature readers (%s): %zu KB JSON, %zu KB XML, %zu KB binary; medians of %d runs\n",
                mallopt ? "client allocator settings" : "default allocator settings", json.size() / 1024,
                xml.size() / 1024, binary.size() / 1024, repetitions);

    const auto rapidJsonParse = [&] {
        rapidjson::Document document;
        auto parse = [&] { document.Parse(json.data(), json.size()); };
        const double seconds = armatureSeconds(parse);
        gArmatureSink = gArmatureSink + document.MemberCount();
        return seconds;
    };
    const auto tinyXmlParse = [&] {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        auto parse = [&] { document.Parse(xml.data(), xml.size()); };
        const double seconds = armatureSeconds(parse);
        gArmatureSink = gArmatureSink + (document.RootElement() != nullptr);
        return seconds;
    };
    const ArmatureRead jsonRead{larkstudio::kArmatureFormatJson, &json};
    const ArmatureRead xmlRead{larkstudio::kArmatureFormatXml, &xml};
    const ArmatureRead binaryRead{larkstudio::kArmatureFormatBinary, &binary};
    printFigure("JSON reader", armatureMedianSeconds(repetitions, jsonRead, rapidJsonParse),
                "RapidJSON DOM parse", 3.0, true);
    printFigure("XML reader", armatureMedianSeconds(repetitions, xmlRead, tinyXmlParse), "tinyxml2 parse",
                2.0, true);
    printFigure("binary reader", armatureMedianSeconds(repetitions, binaryRead, jsonRead), "JSON reader", 0.5,
                true);
    // How much of the binary reader is the document's own load (inflating
    // and checking the body), for reading the figure above.
    const auto documentLoad = [&] {
        larkstudio::BinaryDataDocument document;
        auto load = [&] {
            document.load(reinterpret_cast<const unsigned char*>(binary.data()), binary.size());
        };
        return armatureSeconds(load);
    };
    const auto loads = armatureMedianSeconds(repetitions, documentLoad, binaryRead);
    std::printf("               of which BinaryDataDocument::load %.3f ms of %.3f ms\n", loads.first * 1e3,
                loads.second * 1e3);
    asyncLoading(json);
    ArmatureDataManager::destroyInstance();
    return 0;
}
