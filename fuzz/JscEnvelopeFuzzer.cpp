// The envelope of compiled-script (".jsc") files: any bytes are either
// refused with a reason or give a payload that lies inside them, whose
// envelope made anew is the input itself. And an envelope made around the
// input's bytes always opens to exactly those bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "lark/scripting/js-bindings/manual/JscEnvelope.h"

namespace lark {
namespace fuzz {
namespace {
// The build the seeds name (fuzz/seeds/make_seeds.py).
const std::string kBuild = "lark-stencil fuzz";
}  // namespace

void fuzzJscEnvelope(const uint8_t* data, size_t size) {
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    std::string reason;
    if (jsb_unwrap_jsc_payload(data, size, kBuild, &payload, &payloadSize, reason)) {
        fuzzCheck(payload >= data && payload + payloadSize == data + size, "JscEnvelope",
                  "payload outside the input");
        const std::vector<uint8_t> again = jsb_wrap_jsc_payload(payload, payloadSize, kBuild);
        fuzzCheck(again == std::vector<uint8_t>(data, data + size), "JscEnvelope",
                  "envelope does not round-trip");
    } else {
        fuzzCheck(!reason.empty(), "JscEnvelope", "refused without a reason");
    }
    const std::vector<uint8_t> wrapped = jsb_wrap_jsc_payload(data, size, kBuild);
    fuzzCheck(
        jsb_unwrap_jsc_payload(wrapped.data(), wrapped.size(), kBuild, &payload, &payloadSize, reason) &&
            payloadSize == size &&
            std::vector<uint8_t>(payload, payload + payloadSize) == std::vector<uint8_t>(data, data + size),
        "JscEnvelope", "a made envelope does not open");
}

}  // namespace fuzz
}  // namespace lark
