// Compiled-script (".jsc") files: one stencil of the engine, encoded by the
// engine, inside the envelope of JscEnvelope.h, which names the engine build
// that wrote it. A file of another build, a truncated or a damaged one is
// refused by the envelope before the decoder sees it; a refused file is
// never decoded. A compiled script is code and is trusted as such.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Compiles source text (UTF-8) as a global script named `filename` and
// encodes it as a ".jsc" file image. False with a reason on failure (a
// syntax error is also left as the context's pending exception).
bool jsb_compile_to_jsc(JSContext* cx, const std::string& source, const std::string& filename,
                        std::vector<uint8_t>& image, std::string& reason);

// Decodes a ".jsc" file image and instantiates it in the current global.
// Null with a reason when the image is damaged, from another engine build
// or cannot be instantiated.
JSScript* jsb_instantiate_jsc(JSContext* cx, const uint8_t* bytes, std::size_t size, std::string& reason);
