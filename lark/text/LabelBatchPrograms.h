// The programs TrueType labels draw with when the renderer batches them.
//
// A label's own programs take the model-view from a uniform, one label at a
// time. Batched quads reach the program already in world space (the
// renderer transforms them while it copies them), so each batchable label
// program has a twin with the same fragment stage and a projection-only
// vertex stage. The twins live in the program cache under their own keys.
#pragma once

namespace lark {

class GLProgram;

namespace label_batch_programs {

extern const char* const kLabelNormalKey;
extern const char* const kLabelDistanceFieldNormalKey;

// The projection-only twin of a label program whose drawing needs nothing
// but the text colour ("ShaderLabelNormal", "ShaderLabelDFNormal"), built
// on first use; null for any other program (or when building it failed,
// logged).
GLProgram* twinOf(GLProgram* labelProgram);

}  // namespace label_batch_programs
}  // namespace lark
