// __String: the reference-counted string object of the engine's older object
// model, kept for the builder reader, which records the names a document
// exposes as __String items of an __Array.
#pragma once

#include <string>

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"

namespace lark {

class DataVisitor;

class __String : public Ref, public Clonable {
public:
    // Autoreleased; null when the memory cannot be had.
    static __String* create(const std::string& text);
    // printf-style; output beyond kMaxFormattedLength characters is cut.
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Size of the formatting scratch buffer, terminator included.
    static constexpr size_t kFormatBufferSize = 100 * 1024;
    static constexpr size_t kMaxFormattedLength = kFormatBufferSize - 1;

    ~__String() override;

    // True only for another __String with exactly the same bytes.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(DataVisitor& visitor);
    __String* clone() const override;

    const char* getCString() const { return _string.c_str(); }
    // strcmp of the text with the argument; a null argument compares as "".
    int compare(const char* text) const;

private:
    explicit __String(const std::string& text) : _string(text) {}

    std::string _string;
};

}  // namespace lark
