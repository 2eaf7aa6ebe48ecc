// The FlatBuffers builder the readers build option tables in, wrapped so
// that the readers' headers need not show the FlatBuffers headers.
#pragma once

#include <flatbuffers/flatbuffers.h>

namespace larkstudio {

class FlatOptionsBuilder : public flatbuffers::FlatBufferBuilder {
public:
    using flatbuffers::FlatBufferBuilder::FlatBufferBuilder;
};

// A table of the builder's buffer at `offset`, once finished or not: the
// readers apply what they just built without finishing the buffer.
inline const flatbuffers::Table* flatTableAt(FlatOptionsBuilder& builder, uint32_t offset) {
    return flatbuffers::GetTemporaryPointer<flatbuffers::Table>(
        builder, flatbuffers::Offset<flatbuffers::Table>(offset));
}

}  // namespace larkstudio
