// Log capture for tests: collects every line the engine logs (through
// lark::setLogForwarder) while it lives, from any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "lark/core/Log.h"

namespace lark {
namespace test {

class LogCapture {
public:
    // The captured lines. Every access takes the lock and hands out copies,
    // so the capture can be read while other threads still log. lines()
    // gives a snapshot; lines.size(), lines[i], lines.back(), iteration and
    // lines.clear() work as on the vector itself.
    class Lines {
    public:
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = std::string;
            using difference_type = std::ptrdiff_t;
            using pointer = const std::string*;
            using reference = std::string;

            iterator(const Lines* lines, size_t index) : _lines(lines), _index(index) {}
            std::string operator*() const { return (*_lines)[_index]; }
            iterator& operator++() {
                ++_index;
                return *this;
            }
            bool operator==(const iterator& other) const { return _index == other._index; }
            bool operator!=(const iterator& other) const { return _index != other._index; }

        private:
            const Lines* _lines;
            size_t _index;
        };

        std::vector<std::string> operator()() const {
            std::lock_guard<std::mutex> guard(_lock);
            return _lines;
        }
        size_t size() const {
            std::lock_guard<std::mutex> guard(_lock);
            return _lines.size();
        }
        bool empty() const { return size() == 0; }
        std::string operator[](size_t index) const {
            std::lock_guard<std::mutex> guard(_lock);
            return _lines.at(index);
        }
        std::string back() const {
            std::lock_guard<std::mutex> guard(_lock);
            return _lines.empty() ? std::string() : _lines.back();
        }
        iterator begin() const { return iterator(this, 0); }
        iterator end() const { return iterator(this, size()); }
        void clear() {
            std::lock_guard<std::mutex> guard(_lock);
            _lines.clear();
        }
        void add(const std::string& line) {
            std::lock_guard<std::mutex> guard(_lock);
            _lines.push_back(line);
        }

        // Prints as the vector of lines in assertion messages.
        friend void PrintTo(const Lines& lines, std::ostream* out) {
            *out << ::testing::PrintToString(lines());
        }

    private:
        mutable std::mutex _lock;
        std::vector<std::string> _lines;
    };

    LogCapture() {
        setLogForwarder([this](const std::string& line) { lines.add(line); });
    }
    ~LogCapture() { setLogForwarder(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when some line contains the fragment.
    bool contains(const std::string& fragment) const {
        for (const std::string& line : lines()) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The number of lines captured.
    size_t count() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    // The last line, or "" when there is none.
    std::string last() const { return lines.back(); }
    void clear() { lines.clear(); }

    Lines lines;
};

}  // namespace test
}  // namespace lark
