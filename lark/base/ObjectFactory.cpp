#include "lark/base/ObjectFactory.h"

#include <new>

namespace lark {

namespace {
// Constant-initialised, so records registering during static initialisation
// of any translation unit find it in a defined state.
ObjectFactory* s_objectFactory = nullptr;
}  // namespace

ObjectFactory::TInfo::TInfo(const std::string& className, Instance function)
    : _class(className), _fun(function) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) {
        factory->registerType(*this);
    }
}

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    if (s_objectFactory == nullptr) {
        s_objectFactory = new (std::nothrow) ObjectFactory();
    }
    return s_objectFactory;
}

ObjectFactory::ObjectFactory() {
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() {
    _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& info) {
    _typeMap.try_emplace(info._class, info);
}

Ref* ObjectFactory::createObject(const std::string& className) {
    // A plain lookup: asking for an unknown name must not leave an entry
    // behind that would shadow a later registration of that name.
    auto found = _typeMap.find(className);
    if (found == _typeMap.end()) {
        return nullptr;
    }
    // Copied so that a creator registering further types cannot invalidate
    // the record being used.
    TInfo info = found->second;
    if (info._fun != nullptr) {
        return info._fun();
    }
    if (info._func) {
        return info._func();
    }
    return nullptr;
}

}  // namespace lark
