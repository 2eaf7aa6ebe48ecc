// The read figure: a skeleton of 100 bones and 30 animations read from its
// binary file and from its JSON document (one description, written by
// tests/fixtures/make_skeleton_fixtures.py), and the same JSON text parsed
// into RapidJSON's DOM, in the same run.
#pragma once

namespace lark {
namespace bench {

struct ReadFigures {
    bool ok = false;
    double binarySeconds = 0;
    double jsonSeconds = 0;
    double domSeconds = 0;
};

ReadFigures measureReads(int runs);

}  // namespace bench
}  // namespace lark
