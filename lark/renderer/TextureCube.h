// A cube-map texture built from six image files, one per face.
//
// Faces come in the order +X, -X, +Y, -Y, +Z, -Z and go to the targets
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + i. Images with alpha upload as RGBA, the
// others as RGB; every face must be square and of the same size. The cube
// map is filtered linearly and clamped at the edges until setTexParameters
// says otherwise. The GL name is the base texture's name, so the base
// deletes it. Main thread only, with the GL context current.
#pragma once

#include <string>
#include <vector>

#include "lark/renderer/Texture2D.h"

namespace lark {

class TextureCube : public Texture2D {
public:
    static constexpr int kFaceCount = 6;

    // Autoreleased; null (with a log line) when a face cannot be found or
    // decoded, is larger than GL's largest cube map, or GL refuses it.
    static TextureCube* create(const std::string& positiveX, const std::string& negativeX,
                               const std::string& positiveY, const std::string& negativeY,
                               const std::string& positiveZ, const std::string& negativeZ);

    TextureCube();
    ~TextureCube() override;

    bool init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
              const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);

    // Filters and wraps of the cube-map target; leaves unit 0 unbound.
    void setTexParameters(const TexParams& texParams);

    const std::vector<std::string>& getImagePaths() const { return _imagePaths; }

private:
    std::vector<std::string> _imagePaths;
};

}  // namespace lark
