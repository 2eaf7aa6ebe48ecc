/*
 * Fixes two glibc malloc thresholds, which also turns off their dynamic adjustment.
 */
#include "MallocSettings.h"

#include <malloc.h>

namespace pelu {

void applyMallocSettings() {
    mallopt(M_MMAP_THRESHOLD, kMallocMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kMallocTrimThreshold);
}

}  // namespace pelu
