// Registry of object creators by class name.
//
// Classes an editor file may name register a creator under their class name
// through a static TInfo record, before main runs; the editor readers later
// turn a name read from a file into a live object with createObject. The
// first registration of a name wins. Creators return a new autoreleased
// object, or null.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace lark {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    // One registration. Constructing it with a name and a creator registers
    // a copy with the factory; the factory never reads the record again.
    struct TInfo {
        TInfo() = default;
        TInfo(const std::string& className, Instance function);
        TInfo(const TInfo& other) = default;
        TInfo& operator=(const TInfo& other) = default;
        ~TInfo();

        std::string _class;
        Instance _fun = nullptr;
        InstanceFunc _func;
    };

    // Created on first use; lives until the process exits.
    static ObjectFactory* getInstance();

    virtual ~ObjectFactory();

    // Keeps the record unless its name is registered already.
    void registerType(const TInfo& info);

    // A new object of the named class, or null when the name is unknown or
    // its creator fails. Prefers the plain creator when both are set.
    Ref* createObject(const std::string& className);

    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

private:
    ObjectFactory();

    std::unordered_map<std::string, TInfo> _typeMap;
};

}  // namespace lark
