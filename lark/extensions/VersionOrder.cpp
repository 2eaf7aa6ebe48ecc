/*
 * Walks both versions in step, one segment from each per round, and stops at the first pair that
 * differs. A position beyond the text's size marks a version that has run out.
 */
#include "lark/extensions/VersionOrder.h"

#include <algorithm>

namespace lark {
namespace extension {

namespace {

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers of any length: leading zeros dropped, then the longer is larger.
int compareNumbers(const std::string& a, const std::string& b) {
    // A segment of zeros only has no such digit; npos is cut to the size, its length becomes 0,
    // and "0" equals "000".
    const size_t startA = std::min(a.find_first_not_of('0'), a.size());
    const size_t startB = std::min(b.find_first_not_of('0'), b.size());
    const size_t lengthA = a.size() - startA;
    const size_t lengthB = b.size() - startB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    return a.compare(startA, lengthA, b, startB, lengthB);
}

// Leaves *at at size + 1 after the last segment, so "1." still yields an empty second segment.
std::string segmentAt(const std::string& text, size_t* at) {
    const size_t dot = text.find('.', *at);
    const size_t end = dot == std::string::npos ? text.size() : dot;
    std::string segment = text.substr(*at, end - *at);
    *at = end + 1;
    return segment;
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
    size_t atA = 0;
    size_t atB = 0;
    while (atA <= a.size() && atB <= b.size()) {
        const std::string segmentA = segmentAt(a, &atA);
        const std::string segmentB = segmentAt(b, &atB);
        const int order = allDigits(segmentA) && allDigits(segmentB) ? compareNumbers(segmentA, segmentB)
                                                                     : segmentA.compare(segmentB);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    // For "1.0.1" and "1.0" both positions are 4 after two rounds: within the first (size 5), past
    // the second (size 3), so the first is newer.
    if (atA <= a.size()) return 1;
    if (atB <= b.size()) return -1;
    return 0;
}

}  // namespace extension
}  // namespace lark
