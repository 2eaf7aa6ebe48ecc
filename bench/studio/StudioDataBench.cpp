// The editor data formats on a UI file of 1,011 widgets (about 42,000
// document nodes; 1.0 MB of JSON, 67 KB of binary studio data), written by
// the fixture writer (tests/fixtures/studio_files.py). Prints, as medians
// of repeated runs in one process (the two sides of each figure in turns),
// three figures and their targets:
//
//   load         BinaryDataDocument::load (checks included) against zlib's
//                uncompress of the same body alone, each with its one
//                allocation                                    (<= 1.1x)
//   load + walk  the load and a walk reading every node's name, type and
//                value, against RapidJSON's parse of the JSON twin and a
//                walk reading the same                         (<= 0.5x)
//   getters      JsonValueHelper's typed getters on every widget's
//                options, against the same lookups written directly with
//                RapidJSON (FindMember and a type check)       (<= 1.2x)
//
// The process starts with the client's allocator settings
// (pelu::applyMallocSettings: freed blocks stay with the process), unless
// --no-mallopt; each figure says which.
//
//   lark_studio_bench [--no-mallopt] [repetitions]
#include <rapidjson/document.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ios/MallocSettings.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/BinaryDataWalk.h"
#include "lark/studio/JsonValueHelper.h"

namespace {

using Clock = std::chrono::steady_clock;
using larkstudio::BinaryDataDocument;
using larkstudio::BinaryDataNode;
using larkstudio::JsonValueHelper;

// Keeps a result alive so that the work behind it is not optimised away.
volatile uint64_t gSink = 0;

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t headerField(const std::vector<unsigned char>& file, size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
}

// Median seconds of `repetitions` runs of each of two pieces of work after
// one warm-up run of each, taken in turns so that both see the same load of
// a shared machine.
template <typename First, typename Second>
std::pair<double, double> medianSeconds(int repetitions, First&& first, Second&& second) {
    const auto timed = [](auto& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    first();
    second();
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < repetitions; ++i) {
        firstTimes.push_back(timed(first));
        secondTimes.push_back(timed(second));
    }
    std::sort(firstTimes.begin(), firstTimes.end());
    std::sort(secondTimes.begin(), secondTimes.end());
    return {firstTimes[firstTimes.size() / 2], secondTimes[secondTimes.size() / 2]};
}

uint64_t textWeight(const char* text) {
    return text[0] == '\0' ? 1 : uint64_t(static_cast<unsigned char>(text[0])) + 2;
}

uint64_t walkBinary(const BinaryDataDocument& document) {
    uint64_t sum = 0;
    larkstudio::walkBinaryData(document, document.getRootNode(), [&](const BinaryDataNode& node, int) {
        sum += textWeight(node.getName(&document)) + uint64_t(node.getType(&document)) +
               textWeight(node.getValue(&document));
    });
    return sum;
}

// The same reading of every JSON value: its key (or none), type and text.
uint64_t walkJson(const rapidjson::Value& root) {
    uint64_t sum = 0;
    std::vector<const rapidjson::Value*> pending = {&root};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        sum += uint64_t(value->GetType()) + (value->IsString() ? textWeight(value->GetString()) : 1);
        if (value->IsObject()) {
            for (const auto& member : value->GetObject()) {
                sum += textWeight(member.name.GetString());
                pending.push_back(&member.value);
            }
        } else if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.push_back(&element);
        }
    }
    return sum;
}

// Every widget's "options" object, found by walking "widgetTree".
std::vector<const rapidjson::Value*> widgetOptions(const rapidjson::Document& document) {
    std::vector<const rapidjson::Value*> options;
    std::vector<const rapidjson::Value*> pending = {&document["widgetTree"]};
    while (!pending.empty()) {
        const rapidjson::Value* widget = pending.back();
        pending.pop_back();
        options.push_back(&(*widget)["options"]);
        for (const auto& child : (*widget)["children"].GetArray()) pending.push_back(&child);
    }
    return options;
}

const char* const kNumberKeys[] = {"x",        "y",      "width",     "height",   "anchorPointX",
                                   "rotation", "scaleX", "scaleY",    "opacity",  "colorR",
                                   "colorG",   "tag",    "actiontag", "fontSize", "missing"};
const char* const kBoolKeys[] = {"visible", "touchAble", "absent"};
const char* const kTextKeys[] = {"name", "classname", "text", "fontName", "customProperty", "none"};

uint64_t helperLookups(const std::vector<const rapidjson::Value*>& options) {
    const JsonValueHelper* helper = JsonValueHelper::getInstance();
    uint64_t sum = 0;
    for (const rapidjson::Value* widget : options) {
        for (const char* key : kNumberKeys) sum += uint64_t(helper->getFloat(*widget, key, 0.0f) > 1.0f);
        for (const char* key : kNumberKeys) sum += uint64_t(helper->getInt(*widget, key, 0) & 7);
        for (const char* key : kBoolKeys) sum += helper->getBool(*widget, key, false) ? 1 : 0;
        for (const char* key : kTextKeys) sum += textWeight(helper->getString(*widget, key, ""));
    }
    return sum;
}

uint64_t directLookups(const std::vector<const rapidjson::Value*>& options) {
    uint64_t sum = 0;
    for (const rapidjson::Value* widget : options) {
        for (const char* key : kNumberKeys) {
            const auto found = widget->FindMember(key);
            const float value = found != widget->MemberEnd() && found->value.IsNumber()
                                    ? float(found->value.GetDouble())
                                    : 0.0f;
            sum += uint64_t(value > 1.0f);
        }
        for (const char* key : kNumberKeys) {
            const auto found = widget->FindMember(key);
            const int value =
                found != widget->MemberEnd() && found->value.IsInt() ? found->value.GetInt() : 0;
            sum += uint64_t(value & 7);
        }
        for (const char* key : kBoolKeys) {
            const auto found = widget->FindMember(key);
            sum += found != widget->MemberEnd() && found->value.IsTrue() ? 1 : 0;
        }
        for (const char* key : kTextKeys) {
            const auto found = widget->FindMember(key);
            sum += textWeight(
                found != widget->MemberEnd() && found->value.IsString() ? found->value.GetString() : "");
        }
    }
    return sum;
}

void printRatio(const char* what, double measured, const char* against, double base, double target) {
    const double ratio = measured / base;
    std::printf("%-12s %8.3f ms against %-28s %8.3f ms: %.2fx (target <= %.2fx) %s\n", what, measured * 1e3,
                against, base * 1e3, ratio, target, ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    bool mallopt = true;
    int repetitions = 41;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-mallopt") == 0) {
            mallopt = false;
        } else {
            repetitions = std::max(1, std::atoi(argv[i]));
        }
    }
    if (mallopt) pelu::applyMallocSettings();
    const std::string dir = LARK_STUDIO_BENCH_FILES;
    const std::vector<unsigned char> binary = readFile(dir + "/studio/ui/ui1000.lsb");
    std::vector<unsigned char> json = readFile(dir + "/studio/ui/ui1000.json");
    if (binary.size() < BinaryDataDocument::kHeaderSize || json.empty()) {
        std::fprintf(stderr, "lark_studio_bench: the workload is missing below %s\n", dir.c_str());
        return 1;
    }
    json.push_back('\0');
    const uint32_t bodySize = headerField(binary, 64);
    const uint32_t compressedSize = headerField(binary, 68);
    {
        BinaryDataDocument document;
        if (!document.load(binary.data(), binary.size())) return 1;
        std::printf("workload: %zu bytes of JSON, %zu bytes binary (body %u bytes, %zu nodes)\n",
                    json.size() - 1, binary.size(), bodySize, document.getNodeCount());
    }

    const auto uncompress = [&] {
        std::unique_ptr<unsigned char[]> body(new unsigned char[bodySize]);
        uLongf size = bodySize;
        ::uncompress(body.get(), &size, binary.data() + BinaryDataDocument::kHeaderSize, compressedSize);
        gSink = gSink + body[size / 2];
    };
    const auto load = [&] {
        BinaryDataDocument document;
        gSink = gSink + uint64_t(document.load(binary.data(), binary.size()));
    };
    const auto loadWalk = [&] {
        BinaryDataDocument document;
        document.load(binary.data(), binary.size());
        gSink = gSink + walkBinary(document);
    };
    const auto parseWalk = [&] {
        rapidjson::Document document;
        document.Parse(reinterpret_cast<const char*>(json.data()), json.size() - 1);
        gSink = gSink + walkJson(document);
    };
    const auto [loadTime, uncompressTime] = medianSeconds(repetitions, load, uncompress);
    const auto [loadWalkTime, parseWalkTime] = medianSeconds(repetitions, loadWalk, parseWalk);

    rapidjson::Document parsed;
    parsed.Parse(reinterpret_cast<const char*>(json.data()), json.size() - 1);
    const std::vector<const rapidjson::Value*> options = widgetOptions(parsed);
    const auto [helperTime, directTime] = medianSeconds(
        repetitions, [&] { gSink = gSink + helperLookups(options); },
        [&] { gSink = gSink + directLookups(options); });

    std::printf("medians of %d runs, %zu widgets, %s the client's allocator settings\n", repetitions,
                options.size(), mallopt ? "with" : "without");
    printRatio("load", loadTime, "zlib uncompress alone", uncompressTime, 1.1);
    printRatio("load + walk", loadWalkTime, "RapidJSON parse + walk", parseWalkTime, 0.5);
    printRatio("getters", helperTime, "direct RapidJSON lookups", directTime, 1.2);
    return 0;
}
