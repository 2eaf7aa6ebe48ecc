// Collects every line the engine logs (through lark::setLogForwarder) while
// it lives, from any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "lark/base/LogForwarder.h"

namespace lark {
namespace test {

class LogCapture {
public:
    LogCapture() {
        setLogForwarder([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(_lock);
            _lines.push_back(line);
        });
    }
    ~LogCapture() { setLogForwarder(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines captured so far.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(_lock);
        return _lines;
    }
    // True when some line contains the fragment.
    bool contains(const std::string& fragment) const {
        std::lock_guard<std::mutex> guard(_lock);
        for (const std::string& line : _lines) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // True when some line holds a control character (ESC, a line feed, ...)
    // before the line feeds that end it: a name printed as it came.
    bool holdsRawControlCharacter() const {
        std::lock_guard<std::mutex> guard(_lock);
        for (const std::string& line : _lines) {
            const size_t end = line.find_last_not_of('\n');
            for (size_t i = 0; end != std::string::npos && i <= end; ++i) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                if (c < 0x20 || c == 0x7f) return true;
            }
        }
        return false;
    }
    size_t count() const {
        std::lock_guard<std::mutex> guard(_lock);
        return _lines.size();
    }
    bool empty() const { return count() == 0; }
    // The last line, or "" when there is none.
    std::string last() const {
        std::lock_guard<std::mutex> guard(_lock);
        return _lines.empty() ? std::string() : _lines.back();
    }
    void clear() {
        std::lock_guard<std::mutex> guard(_lock);
        _lines.clear();
    }

private:
    mutable std::mutex _lock;
    std::vector<std::string> _lines;
};

}  // namespace test
}  // namespace lark
