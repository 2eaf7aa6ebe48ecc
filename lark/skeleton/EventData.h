// An event definition: its name and the values keyed events fall back to.
#pragma once

namespace skel {

struct skEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue;  // may be null
};

skEventData* skEventData_create(const char* name);
void skEventData_dispose(skEventData* self);

}  // namespace skel
