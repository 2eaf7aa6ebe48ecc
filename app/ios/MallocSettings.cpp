#include "MallocSettings.h"

#include <malloc.h>

namespace pelu {

void applyMallocSettings() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2000000000);
}

}  // namespace pelu
