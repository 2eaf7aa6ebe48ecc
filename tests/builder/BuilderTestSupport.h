// What the builder tests share: a director with a GL context (documents
// load their pictures into textures), resource names resolved against the
// generated fixtures, a reader on the process-wide loader library, the
// director's actions stepped by hand, and documents laid out byte by byte
// in the test (independent of the fixture writer).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/Data.h"
#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GeneratedFixtures.h"

namespace larkbuilder {
namespace test {

// Bytes of a document laid out by hand: packed integers bit by bit after
// their definition, not after the fixture writer's.
class HandBytes {
public:
    HandBytes& raw(std::initializer_list<int> values) {
        for (int value : values) _bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    HandBytes& magic() { return raw({'i', 'b', 'c', 'c'}); }
    // v = value + 1: as many zero bits as v has bits below its top one, a
    // one, then those bits from the most significant down; bytes filled
    // from their least significant bit.
    HandBytes& unsignedInt(uint32_t value) { return bits(uint64_t(value) + 1); }
    HandBytes& signedInt(int32_t value) {
        return bits(value >= 0 ? 2 * uint64_t(value) + 1 : 2 * uint64_t(-int64_t(value)));
    }
    HandBytes& zeroBits(int count) {
        std::vector<int> out(size_t(count), 0);
        return pack(out);
    }
    HandBytes& text(const std::string& value) {
        raw({int(value.size() >> 8), int(value.size() & 0xFF)});
        _bytes.insert(_bytes.end(), value.begin(), value.end());
        return *this;
    }
    const std::vector<unsigned char>& bytes() const { return _bytes; }
    std::shared_ptr<lark::Data> data() const {
        auto data = std::make_shared<lark::Data>();
        data->copy(_bytes.data(), static_cast<int64_t>(_bytes.size()));
        return data;
    }

private:
    HandBytes& bits(uint64_t v) {
        int n = 0;
        while ((v >> (n + 1)) != 0) ++n;
        std::vector<int> out(size_t(n), 0);
        out.push_back(1);
        for (int i = n - 1; i >= 0; --i) out.push_back(int((v >> i) & 1));
        return pack(out);
    }
    HandBytes& pack(const std::vector<int>& bitList) {
        const size_t start = _bytes.size();
        _bytes.resize(start + (bitList.size() + 7) / 8, 0);
        for (size_t i = 0; i < bitList.size(); ++i) {
            _bytes[start + i / 8] |= static_cast<unsigned char>(bitList[i] << (i % 8));
        }
        return *this;
    }
    std::vector<unsigned char> _bytes;
};

inline std::shared_ptr<lark::Data> dataOf(const std::vector<unsigned char>& bytes, size_t length) {
    auto data = std::make_shared<lark::Data>();
    if (length > 0) {
        data->copy(bytes.data(), static_cast<int64_t>(length));
    }
    return data;
}

inline ::testing::AssertionResult sameSize(const lark::Size& actual, const lark::Size& expected) {
    if (actual.width == expected.width && actual.height == expected.height) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height << ", expected "
                                         << expected.width << " x " << expected.height;
}

class BuilderTest : public lark::test::DirectorGLTest {
protected:
    void SetUp() override {
        lark::test::DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        searchPath = std::make_unique<larkstudio::test::ScopedFixtureSearchPath>();
        reader = new LKBReader(NodeLoaderLibrary::getInstance());
    }
    void TearDown() override {
        if (reader != nullptr) {
            reader->release();
            reader = nullptr;
        }
        searchPath.reset();
        LKBReader::setResolutionScale(1.0f);
        lark::test::DirectorGLTest::TearDown();
    }

    // The document of a fixture name ("builder/placement") read with a
    // 320 x 480 parent.
    lark::Node* read(const std::string& name, lark::Ref* owner = nullptr) {
        return reader->readNodeGraphFromFile(name, owner, lark::Size(320.0f, 480.0f));
    }

    // Steps the director's actions by `seconds` in `steps` equal frames.
    static void advance(float seconds, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            lark::Director::getInstance()->getActionManager()->update(seconds / float(steps));
        }
    }

    std::unique_ptr<larkstudio::test::ScopedFixtureSearchPath> searchPath;
    LKBReader* reader = nullptr;
};

}  // namespace test
}  // namespace larkbuilder
