// Reading pixels back from GL and checking them: one pixel, a rectangle
// against a rule or another rectangle, or a count of matching pixels. Every
// failure names the pixel, the colour found and the colour expected.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/math/Color.h"

namespace lark {
namespace test {

// A colour written as 0xRRGGBBAA.
constexpr Color4B packedColor(uint32_t rgba) {
    return Color4B(static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                   static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba));
}

// Some colour on the black the GL tests clear to.
inline bool isLit(const Color4B& colour) {
    return colour.r != 0 || colour.g != 0 || colour.b != 0;
}

struct ColorText {
    const Color4B& colour;
};

inline std::ostream& operator<<(std::ostream& out, const ColorText& text) {
    return out << "(" << int(text.colour.r) << ", " << int(text.colour.g) << ", " << int(text.colour.b)
               << ", " << int(text.colour.a) << ")";
}

// RGBA8 pixels read back from GL; row 0 is the bottom row, as GL reads.
class PixelRect {
public:
    PixelRect(int x, int y, int width, int height, std::vector<uint8_t> rgba)
        : _x(x), _y(y), _width(width), _height(height), _rgba(std::move(rgba)) {}

    // A rectangle of the bound frame buffer.
    static PixelRect read(int x, int y, int width, int height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return PixelRect(x, y, width, height, std::move(rgba));
    }

    // A rectangle of another frame buffer; the binding is put back.
    static PixelRect readFrom(GLuint framebuffer, int x, int y, int width, int height) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        PixelRect pixels = read(x, y, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        return pixels;
    }

    // Level 0 of an RGBA texture, rows in upload order, read through a
    // frame buffer made for the purpose.
    static PixelRect readTexture(GLuint texture, int width, int height) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE))
            << "texture " << texture << " cannot be read through a frame buffer";
        PixelRect pixels = read(0, 0, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    int x() const { return _x; }
    int y() const { return _y; }
    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<uint8_t>& bytes() const { return _rgba; }

    // (x, y) in the coordinates the rectangle was read at.
    bool contains(int x, int y) const { return x >= _x && y >= _y && x < _x + _width && y < _y + _height; }
    Color4B at(int x, int y) const {
        const uint8_t* p =
            &_rgba[(static_cast<size_t>(y - _y) * static_cast<size_t>(_width) + (x - _x)) * 4u];
        return Color4B(p[0], p[1], p[2], p[3]);
    }

    // Calls visit(x, y, colour) for every pixel, bottom row first.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (int y = _y; y < _y + _height; ++y) {
            for (int x = _x; x < _x + _width; ++x) {
                visit(x, y, at(x, y));
            }
        }
    }

private:
    int _x;
    int _y;
    int _width;
    int _height;
    std::vector<uint8_t> _rgba;
};

// One pixel of the bound frame buffer.
inline Color4B readPixel(int x, int y) {
    return PixelRect::read(x, y, 1, 1).at(x, y);
}

// One pixel of another frame buffer; the binding is put back.
inline Color4B readPixel(GLuint framebuffer, int x, int y) {
    return PixelRect::readFrom(framebuffer, x, y, 1, 1).at(x, y);
}

// Each channel within `tolerance` of the expected one.
inline bool closeColor(const Color4B& actual, const Color4B& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

inline ::testing::AssertionResult sameColor(const Color4B& actual, const Color4B& expected,
                                            int tolerance = 0) {
    if (closeColor(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "colour " << ColorText{actual} << ", expected " << ColorText{expected};
    if (tolerance > 0) {
        failure << " within " << tolerance;
    }
    return failure;
}

inline ::testing::AssertionResult isColor(const PixelRect& pixels, int x, int y, const Color4B& expected,
                                          int tolerance = 0) {
    if (!pixels.contains(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") was not read back";
    }
    const Color4B actual = pixels.at(x, y);
    if (closeColor(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << ColorText{actual} << ", expected "
           << ColorText{expected} << (tolerance > 0 ? " within " + std::to_string(tolerance) : "");
}

// One pixel of the bound frame buffer.
inline ::testing::AssertionResult isColor(int x, int y, const Color4B& expected, int tolerance = 0) {
    return isColor(PixelRect::read(x, y, 1, 1), x, y, expected, tolerance);
}

// One pixel against a rule the message calls `rule`.
inline ::testing::AssertionResult pixelIs(const PixelRect& pixels, int x, int y,
                                          const std::function<bool(const Color4B&)>& matches,
                                          const char* rule) {
    if (!pixels.contains(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") was not read back";
    }
    const Color4B actual = pixels.at(x, y);
    if (matches(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << ColorText{actual} << ", expected " << rule;
}

// Every pixel (x, y) for which `expected` gives a colour has it; the
// message names the first few that do not and counts them all.
inline ::testing::AssertionResult everyPixel(const PixelRect& pixels,
                                             const std::function<std::optional<Color4B>(int, int)>& expected,
                                             int tolerance = 0) {
    constexpr int kNamed = 5;
    int wrong = 0;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    pixels.forEach([&](int x, int y, const Color4B& actual) {
        const std::optional<Color4B> wanted = expected(x, y);
        if (!wanted || closeColor(actual, *wanted, tolerance)) {
            return;
        }
        if (wrong < kNamed) {
            failure << (wrong == 0 ? "" : "; ") << "pixel (" << x << ", " << y << ") is " << ColorText{actual}
                    << ", expected " << ColorText{*wanted};
        }
        ++wrong;
    });
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return failure << (wrong > kNamed ? "; ..." : "") << " (" << wrong << " pixels wrong)";
}

// The same size and every pixel the same (within `tolerance`).
inline ::testing::AssertionResult samePixels(const PixelRect& actual, const PixelRect& expected,
                                             int tolerance = 0) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << "the pixels are " << actual.width() << " x " << actual.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    const int dx = expected.x() - actual.x();
    const int dy = expected.y() - actual.y();
    return everyPixel(
        actual, [&](int x, int y) { return std::optional<Color4B>(expected.at(x + dx, y + dy)); }, tolerance);
}

// How many pixels match.
inline int countPixels(const PixelRect& pixels, const std::function<bool(const Color4B&)>& matches) {
    int count = 0;
    pixels.forEach([&](int, int, const Color4B& colour) { count += matches(colour) ? 1 : 0; });
    return count;
}

inline int countPixels(const PixelRect& pixels, const Color4B& colour) {
    return countPixels(pixels, [&colour](const Color4B& actual) { return actual == colour; });
}

}  // namespace test
}  // namespace lark
