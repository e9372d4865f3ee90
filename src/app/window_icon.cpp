/*
 * Draws the icon from formulas instead of loading an image, so it needs no file and returns no
 * error. Shape tests in a 256-unit square, one unit per pixel with y downwards, feed sample, which
 * picks the topmost colour at a point. load_window_icon averages 16 samples per pixel and turns
 * the share inside the rounded square into alpha.
 */
#include "app/window_icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {
namespace {

struct Rgb {
    float r, g, b;
};

constexpr Rgb kBlue{0x1B, 0x6E, 0xC2};
constexpr Rgb kPage{0xFF, 0xFF, 0xFF};
constexpr Rgb kFold{0xC8, 0xD8, 0xEC};
constexpr Rgb kLetter{0x1B, 0x6E, 0xC2};
constexpr Rgb kLines{0x9A, 0xB2, 0xCF};

bool in_rounded_square(float x, float y) {
    constexpr float lo = 8, hi = 248, radius = 44;
    if (x < lo || x > hi || y < lo || y > hi) return false;
    // Clamping gives the nearest point of the inner square from 52 to 204, and the radius is
    // measured from there. (8, 100) lies at distance 44 and is in; the corner (8, 8) lies at about
    // 62 and is out.
    float cx = std::clamp(x, lo + radius, hi - radius);
    float cy = std::clamp(y, lo + radius, hi - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

constexpr float kPageLeft = 60, kPageRight = 196, kPageTop = 36, kPageBottom = 220, kFoldSize = 40;

bool in_page(float x, float y) {
    if (x < kPageLeft || x > kPageRight || y < kPageTop || y > kPageBottom) return false;
    // The top-right corner is cut along the diagonal of the fold.
    return (x - (kPageRight - kFoldSize)) <= (y - kPageTop);
}

bool in_fold(float x, float y) {
    float fx = x - (kPageRight - kFoldSize), fy = y - kPageTop;
    // fx >= 0 with fx <= fy also rules out points above the page. At (160, 60) fx is 4 and fy is
    // 24, so the point is in.
    return fx >= 0 && fy <= kFoldSize && fx <= fy;
}

bool in_letter(float x, float y) {
    // A "Q": a ring with a tail across its lower right.
    constexpr float cx = 110, cy = 100, outer = 34, inner = 21;
    float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    if (d2 <= outer * outer && d2 >= inner * inner) return true;
    constexpr float ax = 114, ay = 104, bx = 142, by = 132, half_width = 7.0f;
    float vx = bx - ax, vy = by - ay;
    // t is the projection onto the tail's centre line, clamped to its ends, which makes them
    // round. (128, 118) gives t = 0.5 and distance 0.
    float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    float px = ax + t * vx - x, py = ay + t * vy - y;
    return px * px + py * py <= half_width * half_width;
}

bool in_text_lines(float x, float y) {
    // Each entry is top, left and right; the last line is shorter.
    constexpr std::array<std::array<float, 3>, 3> lines{{{156, 84, 174}, {176, 84, 174}, {196, 84, 148}}};
    for (const auto& l : lines) {
        if (y >= l[0] && y <= l[0] + 9 && x >= l[1] && x <= l[2]) return true;
    }
    return false;
}

// The colour at one sample point, or none outside the icon.
const Rgb* sample(float x, float y) {
    if (!in_rounded_square(x, y)) return nullptr;
    // Fold points also pass in_page, so the fold must be tested first.
    if (in_fold(x, y)) return &kFold;
    if (in_page(x, y)) {
        if (in_letter(x, y)) return &kLetter;
        if (in_text_lines(x, y)) return &kLines;
        return &kPage;
    }
    return &kBlue;
}

}  // namespace

Result<RgbaImage> load_window_icon() {
    constexpr int kGrid = 4;  // samples per pixel side, for smooth edges
    RgbaImage image;
    image.width = kWindowIconSize;
    image.height = kWindowIconSize;
    image.pixels.resize(size_t{kWindowIconSize} * kWindowIconSize * 4);
    for (uint32_t py = 0; py < kWindowIconSize; ++py) {
        for (uint32_t px = 0; px < kWindowIconSize; ++px) {
            float r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kGrid; ++sy) {
                for (int sx = 0; sx < kGrid; ++sx) {
                    const Rgb* c = sample(static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kGrid,
                                          static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kGrid);
                    if (c == nullptr) continue;
                    r += c->r;
                    g += c->g;
                    b += c->b;
                    covered += 1;
                }
            }
            uint8_t* out = &image.pixels[(size_t{py} * kWindowIconSize + px) * 4];
            if (covered > 0) {
                // Dividing by the covered samples, not by 16, keeps edge colours from darkening:
                // with 8 blue samples the colour stays blue and alpha is 127.5, rounded to 128.
                out[0] = static_cast<uint8_t>(std::lround(r / covered));
                out[1] = static_cast<uint8_t>(std::lround(g / covered));
                out[2] = static_cast<uint8_t>(std::lround(b / covered));
            }
            out[3] = static_cast<uint8_t>(std::lround(covered * 255.0f / (kGrid * kGrid)));
        }
    }
    return image;
}

}  // namespace quorvel
