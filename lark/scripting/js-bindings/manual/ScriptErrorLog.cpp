/*
 * Turns each reported error into bounded log text and keeps a table, keyed by headline, of when it
 * was last printed and how often it came back since. A report is cut first, then printed or
 * counted as a repeat, and then, unless it is a warning, counted, kept as the last error and
 * passed to the observer. Pending counts come out through a later report, a flush, or the entry's
 * removal from the table.
 */
#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"

#include <algorithm>

#include "lark/base/Log.h"

// An unknown column is left out: "a.js:12: message" for column 0, "a.js:12:5: message" for column
// 5.
std::string ScriptError::headline() const {
    std::string text = file.empty() ? std::string("<no file>") : file;
    text += ':' + std::to_string(line);
    if (column > 0) {
        text += ':' + std::to_string(column);
    }
    text += ": ";
    if (warning) {
        text += "warning: ";
    }
    text += message;
    return text;
}

std::string jsb_bounded_report_text(std::string_view text, std::size_t limit, std::size_t wholeBytes) {
    const std::size_t whole = std::max(wholeBytes, text.size());
    if (whole <= limit) {
        return std::string(text);
    }
    // The text fits but was already cut by the caller: 4000 bytes with a limit of 4096 and
    // wholeBytes 9000 stay whole, and the note says 9000.
    if (text.size() <= limit) {
        return std::string(text) + " ... (cut: " + std::to_string(whole) + " bytes in all)";
    }
    // text[cut] is the first byte dropped. With limit 4 and a two-byte character at bytes 3 and 4,
    // byte 4 is a continuation byte, so the cut moves back to 3 and the character goes entirely.
    std::size_t cut = limit;
    // Back to the start of the character the bound falls in.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string bounded(text.substr(0, cut));
    bounded += " ... (cut: " + std::to_string(whole) + " bytes in all)";
    return bounded;
}

namespace {

ScriptError boundedError(const ScriptError& error) {
    ScriptError bounded;
    bounded.file = jsb_bounded_report_text(error.file, ScriptErrorLog::kMaxFileBytes);
    bounded.line = error.line;
    bounded.column = error.column;
    bounded.message = jsb_bounded_report_text(error.message, ScriptErrorLog::kMaxMessageBytes);
    bounded.warning = error.warning;
    // The frames not printed are only counted.
    const std::size_t kept = std::min(error.stack.size(), ScriptErrorLog::kMaxPrintedFrames);
    bounded.stack.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        bounded.stack.push_back(jsb_bounded_report_text(error.stack[i], ScriptErrorLog::kMaxFrameBytes));
    }
    // Adds to what the reporter had left out: 30 frames with 10 already missing keep 24 and count
    // 16.
    bounded.framesLeftOut = error.framesLeftOut + (error.stack.size() - kept);
    return bounded;
}

}  // namespace

void ScriptErrorLog::report(const ScriptError& reported) {
    // Bounding comes before the headline is built, so the table's keys are bounded too.
    const ScriptError error = boundedError(reported);
    const Clock::time_point at = now();
    const std::string headline = error.headline();
    auto found = _tracked.find(headline);
    // The window runs from the last printing, not the last repeat, so an error thrown every frame
    // still shows about once a second. Thrown at 0, 400 and 1000 ms, it is printed, counted, then
    // printed again after its one repeat is reported.
    if (found != _tracked.end() && at - found->second.lastPrinted < kRepeatWindow) {
        ++found->second.repeats;
    } else {
        if (found != _tracked.end() && found->second.repeats > 0) {
            printRepeats(headline, found->second.repeats);
        }
        if (found == _tracked.end()) {
            // Makes room before the insertion, so the table never holds more than kMaxTracked
            // entries.
            if (_tracked.size() >= kMaxTracked) {
                forgetQuiet(at);
            }
            found = _tracked.emplace(headline, Tracked{}).first;
        }
        found->second.lastPrinted = at;
        found->second.repeats = 0;
        print(error);
    }
    if (error.warning) {
        return;
    }
    ++_errorCount;
    _lastError = error;
    if (_observer) {
        // A copy: the observer may replace itself.
        Observer observer = _observer;
        observer(error);
    }
}

void ScriptErrorLog::print(const ScriptError& error) const {
    lark::log("%s", error.headline().c_str());
    const std::size_t shown = std::min(error.stack.size(), kMaxPrintedFrames);
    for (std::size_t i = 0; i < shown; ++i) {
        lark::log("    at %s", error.stack[i].c_str());
    }
    const std::size_t leftOut = error.stack.size() - shown + error.framesLeftOut;
    if (leftOut > 0) {
        lark::log("    ... %zu more frames", leftOut);
    }
}

void ScriptErrorLog::printRepeats(const std::string& headline, unsigned repeats) const {
    lark::log("%s (repeated %u more time%s)", headline.c_str(), repeats, repeats == 1 ? "" : "s");
}

void ScriptErrorLog::flushQuietRepeats() {
    const Clock::time_point at = now();
    for (auto& [headline, tracked] : _tracked) {
        // Only the count is cleared; the entry and its print time stay, so the next occurrence is
        // printed in full.
        if (tracked.repeats > 0 && at - tracked.lastPrinted >= kRepeatWindow) {
            printRepeats(headline, tracked.repeats);
            tracked.repeats = 0;
        }
    }
}

void ScriptErrorLog::flushAllRepeats() {
    for (auto& [headline, tracked] : _tracked) {
        if (tracked.repeats > 0) {
            printRepeats(headline, tracked.repeats);
            tracked.repeats = 0;
        }
    }
}

void ScriptErrorLog::forgetQuiet(Clock::time_point at) {
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        if (at - it->second.lastPrinted >= kRepeatWindow) {
            // The count would be lost with the entry, so it is printed first.
            if (it->second.repeats > 0) {
                printRepeats(it->first, it->second.repeats);
            }
            it = _tracked.erase(it);
        } else {
            ++it;
        }
    }
    // Still full: every entry is recent; drop the one printed longest ago.
    if (_tracked.size() >= kMaxTracked) {
        auto oldest = std::min_element(_tracked.begin(), _tracked.end(), [](const auto& a, const auto& b) {
            return a.second.lastPrinted < b.second.lastPrinted;
        });
        if (oldest->second.repeats > 0) {
            printRepeats(oldest->first, oldest->second.repeats);
        }
        _tracked.erase(oldest);
    }
}
