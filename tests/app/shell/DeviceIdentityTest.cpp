// The device's identifiers (keyed hashes of the machine id, checked against
// Python's hmac), the device id text with the identifier the shared
// pasteboard keeps, and objects written as JSON text.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/ios/shell/ValueJsonText.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

// 32 hex digits, that is 16 bytes, the form in which a machine id is accepted. The tests write it
// to a file of their own and compare the identifiers made from it with values computed
// independently.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

// The identifier of `purpose` for `machineId`, computed by Python.
std::string pythonIdentifier(const std::string& machineId, const std::string& purpose) {
    // The machine id's bytes are the key and "pelu/" plus the purpose is the message of an
    // HMAC-SHA256, of which the first 16 bytes are kept. Two bytes then get the marks of a version
    // 4 UUID: a byte 6 of 0xAB becomes 0x4B and a byte 8 of 0xFF becomes 0xBF. machineId must
    // consist of pairs of hex digits, as bytes.fromhex accepts nothing else.
    const std::string command =
        "python3 -c \"import hmac, hashlib, uuid; "
        "d = bytearray(hmac.new(bytes.fromhex('" +
        machineId + "'), b'pelu/" + purpose +
        "', hashlib.sha256).digest()[:16]); "
        "d[6] = d[6] & 0x0F | 0x40; d[8] = d[8] & 0x3F | 0x80; "
        "print(str(uuid.UUID(bytes=bytes(d))).upper(), end='')\"";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the result is empty, and so it is when Python prints nothing; a comparison
    // with a real identifier then fails instead of passing unnoticed.
    if (pipe == nullptr) {
        return output;
    }
    char buffer[128];
    std::size_t got;
    // Appends by the count read, because fread does not end the buffer with a zero. The loop stops
    // at the end of the output.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

// Keeps empty parts, so n separators give n + 1 parts. The separator must not be empty: find would
// then match at start each time and the loop would not advance.
std::vector<std::string> splitOn(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::string::npos;
         start = found + separator.size()) {
        parts.push_back(text.substr(start, found - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The third group must begin with 4 and the fourth with 8, 9, A or B, which is what the masks on
// bytes 6 and 8 leave possible. regex_match covers the whole text, so extra characters fail.
bool isUpperCaseUuid(const std::string& text) {
    return std::regex_match(
        text, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));
}

class DeviceIdentityTest : public ShellTest {
protected:
    // Writes to the same file name each time, so a later call within a test replaces the earlier
    // id.
    void useMachineId(const std::string& line) {
        pelu::DeviceIdentifiers::setMachineIdFile(writeFile("machine-id", line));
    }
};

TEST_F(DeviceIdentityTest, TheAdvertisingIdentifierDoesNotShowTheMachineId) {
    // Uses the host's real id, unlike the tests below; the expected identifier is computed from
    // this file, so the code under test has to read the same one.
    std::ifstream in("/etc/machine-id");
    std::string machineId;
    if (!std::getline(in, machineId) || machineId.size() != 32) {
        GTEST_SKIP() << "this machine has no machine id";
    }
    // The identifiers are written in upper case, so the id is raised too; otherwise the
    // comparisons below would succeed merely because of the letters' case.
    std::string upper = machineId;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string withoutDashes = ZODudovoziID::getAdId();
    withoutDashes.erase(std::remove(withoutDashes.begin(), withoutDashes.end(), '-'), withoutDashes.end());
    // Compared without printing: a failure must not show the machine id either.
    EXPECT_TRUE(withoutDashes != upper);
    // Looks for a part as well: even the first eight digits of the id must not turn up in the
    // identifier.
    EXPECT_TRUE(withoutDashes.find(upper.substr(0, 8)) == std::string::npos);
    EXPECT_TRUE(ZODudovoziID::getAdId() == pythonIdentifier(machineId, "advertising"));
    EXPECT_FALSE(_log.contains(machineId));
}

TEST_F(DeviceIdentityTest, IdentifiersAreKeyedHashesOfTheMachineIdByPurpose) {
    useMachineId(std::string(kMachineId) + "\n");
    const std::string advertising = pelu::DeviceIdentifiers::advertisingIdentifier();
    const std::string vendor = pelu::DeviceIdentifiers::vendorIdentifier();
    EXPECT_EQ(advertising, pythonIdentifier(kMachineId, "advertising"));
    EXPECT_EQ(vendor, pythonIdentifier(kMachineId, "vendor"));
    EXPECT_TRUE(isUpperCaseUuid(advertising)) << advertising;
    EXPECT_TRUE(isUpperCaseUuid(vendor)) << vendor;
    // Only the purpose differs between the two, and that alone must change the hash.
    EXPECT_NE(advertising, vendor);
    EXPECT_EQ(ZODudovoziID::getAdId(), advertising);
    // Another machine, other identifiers; the same machine, the same again.
    useMachineId("fedcba9876543210fedcba9876543210\n");
    EXPECT_NE(pelu::DeviceIdentifiers::advertisingIdentifier(), advertising);
    // Written without the line end this time, and the identifier is still the same, so the newline
    // is no part of the key.
    useMachineId(kMachineId);
    EXPECT_EQ(pelu::DeviceIdentifiers::advertisingIdentifier(), advertising);
}

TEST_F(DeviceIdentityTest, WithoutAReadableMachineIdTheIdentifiersAreZero) {
    const std::string zero = "00000000-0000-0000-0000-000000000000";
    // An empty line, 16 digits only, 32 characters with a "g" among them, and 33 digits: each
    // misses the form of exactly 32 hex digits. The result is the zero identifier, not a hash of
    // whatever was there.
    for (const char* line :
         {"", "0123456789abcdef", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"}) {
        useMachineId(line);
        EXPECT_EQ(pelu::DeviceIdentifiers::advertisingIdentifier(), zero) << line;
    }
    pelu::DeviceIdentifiers::setMachineIdFile((_dir / "missing").c_str());
    EXPECT_EQ(pelu::DeviceIdentifiers::vendorIdentifier(), zero);
}

TEST_F(DeviceIdentityTest, TheDeviceIdJoinsFourIdentifiersAndKeepsTheSharedOne) {
    useMachineId(kMachineId);
    const std::vector<std::string> parts = splitOn(ZODudovoziID::getDeviceId(), "###");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], pythonIdentifier(kMachineId, "advertising"));
    EXPECT_EQ(parts[1], pythonIdentifier(kMachineId, "vendor"));
    EXPECT_EQ(parts[2], "iOS");
    // The fourth part is a hash for a third purpose, "device", made here because the shared
    // pasteboard held none yet.
    EXPECT_EQ(parts[3], pythonIdentifier(kMachineId, "device"));
    EXPECT_TRUE(_log.contains("deviceInfo:" + parts[0] + "###"));
    // The shared pasteboard keeps the first identifier: another machine id
    // later does not change it.
    useMachineId("fedcba9876543210fedcba9876543210");
    EXPECT_EQ(splitOn(ZODudovoziID::getDeviceId(), "###")[3], parts[3]);
    // One entry for each of the two getDeviceId calls so far: the first made the shared value, the
    // second found it.
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("deviceIdentifier: "),
              (std::vector<std::string>{"deviceIdentifier: made", "deviceIdentifier: found"}));
    // One another application left there is used as it is.
    pelu::DeviceIdentifierService::setSharedValue("LEFT-BY-ANOTHER");
    // An identifier set by hand takes the place of the hashed one. Neither this value nor the
    // shared one has the form of a UUID, and both appear unchanged in the text.
    ZODudovoziID::setAdvertisingIdentifier("AD-1");
    const std::vector<std::string> again = splitOn(ZODudovoziID::getDeviceId(), "###");
    EXPECT_EQ(again[0], "AD-1");
    EXPECT_EQ(again[3], "LEFT-BY-ANOTHER");
    // The general pasteboard (the user's clipboard) is never touched.
    EXPECT_EQ(pelu::Pasteboard::string(), std::nullopt);
}

TEST_F(DeviceIdentityTest, ObjectsWrittenAsJsonText) {
    ValueMap inner{{"b", Value(true)}, {"a", Value()}};
    // Each element tests one way of writing: 4000000000 lies above the signed 32-bit range, 0.1f
    // must come out as 0.1 and not with the digits of its double value, and the string mixes
    // characters that need escapes with "/" and "é", which stay as they are.
    ValueVector list{Value(1),
                     Value(-3),
                     Value(4000000000u),
                     Value(0.1f),
                     Value(0.5),
                     Value(1e300),
                     Value("q\"\\\n\x01/é"),
                     Value(inner),
                     Value(ValueVector{})};
    // The keys are given as z, m, k and expected as k, m, z, so the text does not depend on the
    // order of the map.
    ValueMap object{{"z", Value(list)}, {"m", Value(ValueMap{})}, {"k", Value("v")}};
    struct Case {
        const char* name;
        Value value;
        std::optional<std::string> text;
    };
    // Only a list or a dictionary gives text at the top level. One element that JSON cannot hold,
    // such as NaN, infinity, integer keys or bytes that are not UTF-8, makes the whole result
    // absent. The bytes C0 80 are an overlong form of the zero character and count as invalid.
    const Case cases[] = {
        {"nested", Value(object),
         std::string("{\"k\":\"v\",\"m\":{},\"z\":[1,-3,4000000000,0.1,0.5,1e300,\"q\\\"\\\\\\n\\u0001/é\","
                     "{\"a\":null,\"b\":true},[]]}")},
        {"empty list", Value(ValueVector{}), std::string("[]")},
        {"a text alone", Value("text"), std::nullopt},
        {"a number alone", Value(7), std::nullopt},
        {"nothing", Value(), std::nullopt},
        {"not a number", Value(ValueVector{Value(std::nan(""))}), std::nullopt},
        {"infinite float", Value(ValueVector{Value(std::numeric_limits<float>::infinity())}), std::nullopt},
        {"number keys", Value(ValueVector{Value(ValueMapIntKey{{1, Value(2)}})}), std::nullopt},
        {"not UTF-8", Value(ValueVector{Value(std::string("\xff\xfe"))}), std::nullopt},
        {"a key not UTF-8", Value(ValueMap{{std::string("\xc0\x80"), Value(1)}}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZODudovoziID::convertToJsonData(c.value), c.text) << c.name;
    }
}

// `depth` lists (or dictionaries) each holding the next, the innermost empty.
Value nestedContainers(int depth, bool dictionaries) {
    // Built from the inside out: the innermost container exists before the loop, so depth 3 wraps
    // it twice and gives [[[]]]. depth should be at least 1, as 0 also yields one empty container.
    // Each level is moved into the next, which avoids copying the whole chain at every step.
    Value value = dictionaries ? Value(ValueMap{}) : Value(ValueVector{});
    for (int level = 1; level < depth; ++level) {
        if (dictionaries) {
            ValueMap map;
            map.emplace("k", std::move(value));
            value = Value(std::move(map));
        } else {
            ValueVector vector;
            vector.push_back(std::move(value));
            value = Value(std::move(vector));
        }
    }
    return value;
}

// A deep value taken apart one level at a time: its own destructor would
// recurse once per level.
struct DeepValue {
    explicit DeepValue(Value made) : value(std::move(made)) {}
    // Moves the child out before overwriting its parent, so each assignment destroys a container
    // with only a hollow value left in it. Only the first child is taken apart this way, which
    // suits the chains built above with one child per level; an empty container or any other type
    // ends the loop.
    ~DeepValue() {
        for (;;) {
            Value inner;
            if (value.getType() == Value::Type::VECTOR && !value.asValueVector().empty()) {
                inner = std::move(value.asValueVector().front());
            } else if (value.getType() == Value::Type::MAP && !value.asValueMap().empty()) {
                inner = std::move(value.asValueMap().begin()->second);
            } else {
                return;
            }
            value = std::move(inner);
        }
    }
    // A copy would have to walk through all the levels again. Deleting it also rules out an
    // implicit move.
    DeepValue(const DeepValue&) = delete;
    DeepValue& operator=(const DeepValue&) = delete;
    Value value;
};

// Runs `work` on a thread of 512 KiB of stack, as small as a platform's
// secondary threads.
template <typename Work>
void runOnSmallStack(Work& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(512) << 10), 0);
    pthread_t thread;
    // The lambda captures nothing, as pthread_create takes a plain function pointer; the work
    // travels through the void pointer instead. It is passed by address, so it must outlive the
    // thread, which the join below ensures.
    const int made = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<Work*>(argument))();
            return nullptr;
        },
        &work);
    // The thread no longer needs the attributes once created, and freeing them before the check
    // covers a failed creation too.
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(made, 0);
    pthread_join(thread, nullptr);
}

TEST(JsonTextDepthTest, ContainersDeeperThanThePropertyListBoundGiveNoTextAndALine) {
    // The depths, texts and log line below are written out for 96, so a changed bound fails here
    // first.
    ASSERT_EQ(pelu::kMaxJsonNestingDepth, 96);
    const std::string lists = std::string(96, '[') + std::string(96, ']');
    std::string dictionaries = "{}";
    // Starts from one dictionary and wraps it 95 times, which makes 96 levels, the same count as
    // nestedContainers(96, true).
    for (int level = 1; level < 96; ++level) dictionaries = "{\"k\":" + dictionaries + "}";
    // 96 is the last depth that gives text and 97 the first that does not. At 50,000 levels a
    // stack of 524,288 bytes leaves about 10 bytes per level, so a conversion that recursed all
    // the way down would overflow it.
    const struct {
        const char* name;
        int depth;
        bool dictionaries;
        std::optional<std::string> text;
    } cases[] = {
        {"lists as deep as a property list may nest", 96, false, lists},
        {"dictionaries as deep as a property list may nest", 96, true, dictionaries},
        {"lists one level deeper", 97, false, std::nullopt},
        {"dictionaries one level deeper", 97, true, std::nullopt},
        {"lists 50,000 deep", 50000, false, std::nullopt},
        {"dictionaries 50,000 deep", 50000, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeepValue deep(nestedContainers(c.depth, c.dictionaries));
        // A new capture for each case, so the line logged for one depth cannot satisfy the check
        // of the next.
        LogCapture log;
        std::optional<std::string> text;
        auto convert = [&] { text = ZODudovoziID::convertToJsonData(deep.value); };
        runOnSmallStack(convert);
        EXPECT_EQ(text, c.text);
        // The line and the text exclude each other: it must appear when there is no text and must
        // be missing when there is one.
        EXPECT_EQ(log.contains("valueToJsonText: containers nest deeper than 96 levels"), !c.text.has_value())
            << log.last();
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
