/*
 * Reads both skeleton files into memory before any clock starts, then runs a loop that takes one
 * JSON read, one binary read and one DOM parse per turn, so a slow spell of the machine falls on
 * all three. Each timing goes to its own list, and the medians are taken at the end. An empty
 * fixture returns early with ok still false and no times.
 */
#include "bench/skeleton/ReadBench.h"

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/skeleton/BenchSupport.h"
#include "lark/skeleton/SkeletonBinary.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJson.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"

namespace lark {
namespace bench {

ReadFigures measureReads(int runs) {
    ReadFigures figures;
    const std::string json = readSkeletonFixture("skeleton/large.json");
    const std::string binary = readSkeletonFixture("skeleton/large-ne.skel");
    if (json.empty() || binary.empty()) return figures;
    test::RecordingAttachmentLoader loader;
    skel::skSkeletonJson* jsonReader = skel::skSkeletonJson_create(loader.get());
    skel::skSkeletonBinary* binaryReader = skel::skSkeletonBinary_create(loader.get());
    // One failed read or parse in any turn leaves this false for good, though the loop still runs
    // on and records its times.
    bool ok = true;
    // Each timing covers the read alone: what was read is released after
    // the clock stops.
    auto seconds = [](const std::chrono::steady_clock::time_point& start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> jsonTimes, binaryTimes, domTimes;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        skel::skSkeletonData* data =
            skel::skSkeletonJson_readSkeletonDataWithLength(jsonReader, json.data(), json.size());
        jsonTimes.push_back(seconds(start));
        ok = ok && data != nullptr;
        if (data != nullptr) skel::skSkeletonData_dispose(data);

        start = std::chrono::steady_clock::now();
        data = skel::skSkeletonBinary_readSkeletonData(
            binaryReader, reinterpret_cast<const unsigned char*>(binary.data()), int(binary.size()));
        binaryTimes.push_back(seconds(start));
        ok = ok && data != nullptr;
        if (data != nullptr) skel::skSkeletonData_dispose(data);
        loader.clearJournal();

        // A new document per turn makes each parse start with empty storage; it is built before
        // the clock starts and destroyed after it stops.
        auto document = std::make_unique<rapidjson::Document>();
        start = std::chrono::steady_clock::now();
        document->Parse(json.data(), json.size());
        domTimes.push_back(seconds(start));
        ok = ok && !document->HasParseError();
    }
    // Both readers were created with the loader's pointer, so they go first; the loader itself is
    // destroyed when the function returns.
    skel::skSkeletonBinary_dispose(binaryReader);
    skel::skSkeletonJson_dispose(jsonReader);
    figures.jsonSeconds = median(jsonTimes);
    figures.binarySeconds = median(binaryTimes);
    figures.domSeconds = median(domTimes);
    figures.ok = ok;
    return figures;
}

}  // namespace bench
}  // namespace lark
