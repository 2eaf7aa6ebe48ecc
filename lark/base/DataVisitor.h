// Double-dispatch hook of the legacy containers: __Array and __String hand
// themselves to a visitor's matching operation through acceptVisitor.
#pragma once

namespace lark {

class __Array;
class __String;

class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __Array* array) = 0;
    virtual void visit(const __String* string) = 0;
};

}  // namespace lark
