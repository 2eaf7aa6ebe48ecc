/*
 * Turns a coverage image into a map of signed distances to the glyph's edge. makeDistanceMap pads
 * the image and runs the same transform twice, on the coverage and on its complement. Each run
 * takes gradients first, seeds the edge pixels with a sub-pixel distance, then spreads offsets to
 * the nearest edge pixel over the image until nothing improves. The difference of the two results
 * is scaled around 128; until that last step all distances are in pixels.
 */
#include "lark/text/DistanceField.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lark {
namespace distanceField {
namespace {

constexpr double kSqrt2 = 1.4142136;
// Marks a pixel that has found no edge yet; real candidates undercut it.
constexpr double kUnknown = 1000000.0;
// The least gain that counts as an improvement. Without it, rounding differences could keep the
// sweeps going.
constexpr double kEpsilon = 0.001;

// Normalised gradient of every edge pixel (coverage strictly between 0 and
// 1) from its 3 x 3 neighbourhood; zero elsewhere.
void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    // The outermost pixels are left out because their neighbourhood would reach outside the image.
    // They keep a zero gradient, for which edgeDistance uses its simple formula.
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                double x = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                           kSqrt2 * img[k + 1] + img[k + w + 1];
                double y = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                           kSqrt2 * img[k + w] + img[k + w + 1];
                const double length = x * x + y * y;
                // Equal surroundings on both sides cancel to a zero gradient, which must not be
                // divided by.
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    x /= root;
                    y /= root;
                }
                gx[k] = x;
                gy[k] = y;
            }
        }
    }
}

// Distance from a pixel's centre to the edge through it, estimated from the
// gradient direction and the coverage a.
double edgeDistance(double gx, double gy, double a) {
    // The edge runs along an axis, or its direction is unknown: the distance is then linear in the
    // coverage. Half covered gives 0, a quarter 0.25, and more than half a negative value.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry only the steepness matters, so signs are dropped and the larger part goes first.
    // This also keeps the division below from exceeding 0.5.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) {
        std::swap(gx, gy);
    }
    // The coverage at which the edge passes from cutting one corner to crossing two opposite
    // sides. Below it the covered part is a triangle, hence the root; above 1 - a1 the uncovered
    // part is. For a diagonal, a1 is 0.5 and a coverage of 0.125 gives 0.707 - 0.354 = 0.354.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// One distance transform over a field. It keeps references to the field and its gradients, so
// these must outlive it and stay unchanged during run().
class Transform {
public:
    Transform(const std::vector<double>& img, const std::vector<double>& gx, const std::vector<double>& gy,
              int w, int h)
        : _img(img),
          _gx(gx),
          _gy(gy),
          _w(w),
          _h(h),
          _dx(img.size(), 0),
          _dy(img.size(), 0),
          _dist(img.size()) {}

    // Sweeps until no distance improves; the result is in dist().
    void run() {
        for (size_t i = 0; i < _img.size(); ++i) {
            if (_img[i] <= 0.0) {
                _dist[i] = kUnknown;
            } else if (_img[i] < 1.0) {
                _dist[i] = edgeDistance(_gx[i], _gy[i], _img[i]);
            } else {
                _dist[i] = 0.0;
            }
        }
        bool changed = true;
        // Ends because each accepted change lowers a distance by more than kEpsilon and distances
        // cannot fall without limit.
        while (changed) {
            changed = false;
            // Row 0 has no row above it and the last row none below, so each direction leaves out
            // one row, which the other covers.
            for (int y = 1; y < _h; ++y) {
                changed |= forwardRow(y);
            }
            for (int y = _h - 2; y >= 0; --y) {
                changed |= backwardRow(y);
            }
        }
    }

    const std::vector<double>& dist() const { return _dist; }

private:
    // The distance to the edge pixel that neighbour c points at, seen from (xi, yi) away. Next to
    // a fully covered pixel it is 1 + (0.5 - 1) = 0.5, the way to the shared border.
    double candidate(int c, int xi, int yi) const {
        const long closest = static_cast<long>(c) - _dx[c] - static_cast<long>(_dy[c]) * _w;
        if (closest < 0 || closest >= static_cast<long>(_img.size())) {
            return kUnknown;
        }
        const double a = std::clamp(_img[closest], 0.0, 1.0);
        // An empty pixel is no edge. This is what a neighbour still pointing at itself leads to,
        // so unknown distances are not passed on.
        if (a == 0.0) {
            return kUnknown;
        }
        const double di = std::sqrt(static_cast<double>(xi) * xi + static_cast<double>(yi) * yi);
        // A zero offset means the neighbour points back at the pixel being updated, so its own
        // gradient applies. Otherwise the direction of the offset stands in for the gradient.
        const double df = di == 0.0 ? edgeDistance(_gx[closest], _gy[closest], a) : edgeDistance(xi, yi, a);
        return di + df;
    }

    // Tries the neighbour at offset `offset` whose nearest edge, seen from
    // here, is (its dx + ddx, its dy + ddy) away.
    bool tryNeighbour(int i, int offset, int ddx, int ddy) {
        const int c = i + offset;
        const int newDx = _dx[c] + ddx;
        const int newDy = _dy[c] + ddy;
        const double newDist = candidate(c, newDx, newDy);
        if (newDist < _dist[i] - kEpsilon) {
            _dx[i] = newDx;
            _dy[i] = newDy;
            _dist[i] = newDist;
            return true;
        }
        return false;
    }

    bool forwardRow(int y) {
        const int w = _w;
        bool changed = false;
        int i = y * w;
        // The first column has no left neighbour: index i - 1 would be the end of the row above.
        // The last column is treated apart for the same reason on its right.
        if (_dist[i] > 0.0) {
            changed |= tryNeighbour(i, -w, 0, 1);
            if (w > 1) changed |= tryNeighbour(i, -w + 1, -1, 1);
        }
        ++i;
        for (int x = 1; x < w - 1; ++x, ++i) {
            if (_dist[i] <= 0.0) continue;
            changed |= tryNeighbour(i, -1, 1, 0);
            changed |= tryNeighbour(i, -w - 1, 1, 1);
            changed |= tryNeighbour(i, -w, 0, 1);
            changed |= tryNeighbour(i, -w + 1, -1, 1);
        }
        if (w > 1 && _dist[i] > 0.0) {
            changed |= tryNeighbour(i, -1, 1, 0);
            changed |= tryNeighbour(i, -w - 1, 1, 1);
            changed |= tryNeighbour(i, -w, 0, 1);
        }
        // A second pass in the opposite direction, so that a gain found further right also travels
        // left within this sweep.
        i = y * w + w - 2;
        for (int x = w - 2; x >= 0; --x, --i) {
            if (_dist[i] <= 0.0) continue;
            changed |= tryNeighbour(i, 1, -1, 0);
        }
        return changed;
    }

    // The mirror of forwardRow: it takes from the row below, going right to left, then passes
    // gains back to the right.
    bool backwardRow(int y) {
        const int w = _w;
        bool changed = false;
        int i = y * w + w - 1;
        if (_dist[i] > 0.0) {
            changed |= tryNeighbour(i, w, 0, -1);
            if (w > 1) changed |= tryNeighbour(i, w - 1, 1, -1);
        }
        --i;
        for (int x = w - 2; x > 0; --x, --i) {
            if (_dist[i] <= 0.0) continue;
            changed |= tryNeighbour(i, 1, -1, 0);
            changed |= tryNeighbour(i, w + 1, -1, -1);
            changed |= tryNeighbour(i, w, 0, -1);
            changed |= tryNeighbour(i, w - 1, 1, -1);
        }
        if (w > 1 && _dist[i] > 0.0) {
            changed |= tryNeighbour(i, 1, -1, 0);
            changed |= tryNeighbour(i, w + 1, -1, -1);
            changed |= tryNeighbour(i, w, 0, -1);
        }
        i = y * w + 1;
        for (int x = 1; x < w; ++x, ++i) {
            if (_dist[i] <= 0.0) continue;
            changed |= tryNeighbour(i, -1, 1, 0);
        }
        return changed;
    }

    const std::vector<double>& _img;
    const std::vector<double>& _gx;
    const std::vector<double>& _gy;
    int _w;
    int _h;
    // Offset in columns and rows from the nearest edge pixel to this one; zero at first, so each
    // pixel starts out pointing at itself.
    std::vector<int> _dx;
    std::vector<int> _dy;
    std::vector<double> _dist;
};

std::vector<double> distances(const std::vector<double>& field, int w, int h) {
    std::vector<double> gx(field.size());
    std::vector<double> gy(field.size());
    computeGradient(field, w, h, gx, gy);
    Transform transform(field, gx, gy, w, h);
    transform.run();
    std::vector<double> result = transform.dist();
    for (double& value : result) {
        // Edge pixels covered by more than half come out negative; their depth is counted by the
        // run on the complement instead.
        value = std::max(value, 0.0);
    }
    return result;
}

}  // namespace

void makeDistanceMap(const unsigned char* image, int width, int height, int spread,
                     std::vector<unsigned char>& outMap) {
    const int w = width + 2 * spread;
    const int h = height + 2 * spread;
    std::vector<double> field(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            field[static_cast<size_t>(j) * w + i + spread] =
                image[static_cast<size_t>(j) * width + i] / 255.0;
        }
    }
    const std::vector<double> outside = distances(field, w, h);
    // The first result is a separate vector, so the field can be inverted in place for the second
    // run.
    for (double& value : field) {
        value = 1.0 - value;
    }
    const std::vector<double> inside = distances(field, w, h);

    outMap.resize(field.size());
    for (size_t k = 0; k < field.size(); ++k) {
        // Sixteen steps a pixel: 3 pixels inside gives 176, and 8 or more outside gives 0. A pixel
        // of coverage 0.75 on a straight edge has 0 outside and 0.25 inside, so 132. The clamp
        // also takes in kUnknown, so a blank image becomes all 0.
        const double value = 128.0 - (outside[k] - inside[k]) * 16.0;
        outMap[k] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
}

}  // namespace distanceField
}  // namespace lark
