// Fixtures shared by the settings, property-file and SAX tests: a private
// temporary directory and log capture.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace settings_test {

using ScratchDir = test::TempDir;
using LogCapture = test::LogCapture;

}  // namespace settings_test
}  // namespace lark
