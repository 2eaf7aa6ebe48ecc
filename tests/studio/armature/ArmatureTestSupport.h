// What the armature tests share: a fresh data manager per test over the
// generated fixtures, reading a file through the loader (on the caller's
// thread) or a text through one reader, and the dump of what it holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lark/studio/armature/ArmatureDataManager.h"
#include "lark/studio/armature/ArmatureReadContext.h"
#include "lark/studio/armature/DataReaderHelper.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/studio/armature/ArmatureRecordDump.h"
#include "tests/support/GeneratedFixtures.h"

namespace larkstudio {
namespace test {

class ArmatureManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ArmatureDataManager::destroyInstance(); }
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    static ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }

    // The fixture file read on this thread, sheets not loaded.
    static void load(const std::string& name) {
        manager();
        DataReaderHelper::getInstance()->addDataFromFile("studio/armature/" + name);
    }
    static std::string dumpOf(const std::string& name, bool xmlSubset = false) {
        ArmatureDataManager::destroyInstance();
        load(name);
        return ArmatureRecordDump(xmlSubset).of(manager());
    }

    // A text decoded by one reader on this thread, under a config path.
    static void read(int format, const std::string& content, const std::string& filename = "anim/test") {
        manager();
        ArmatureReadContext context;
        context.filename = filename;
        context.baseFilePath = DataReaderHelper::basePathOf(filename);
        DataReaderHelper::readDocument(format, content, &context);
    }

    ScopedFixtureSearchPath searchPath;
};

}  // namespace test
}  // namespace larkstudio
