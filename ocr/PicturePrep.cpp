// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/PicturePrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ql::ocr {
namespace {

constexpr int GrayLevels = 256;
// A row belongs to a line of text when it holds at least this share of the
// inkiest row's ink: thin noise rows between lines do not.
constexpr int LineRowShareDivisor = 8;
// Upper bound of the prepared picture's width and height, so scaling never
// hands Tesseract a picture that takes seconds to read.
constexpr int MaxPreparedSide = 4000;
// The paper around a pixel is judged over a square this many line heights
// from it each way: wide enough to hold paper beside every stroke.
constexpr int PaperRadiusLines = 2;
// A pixel is ink when darker than the paper around it by a sixth of the
// paper's grey and by at least MinInkContrast levels.
constexpr int InkShareDivisor = 6;
constexpr int MinInkContrast = 20;
// Beside ink, a pixel this near the paper's grey (as a share of it) is paper.
constexpr double PaperShare = 0.97;
// The paper is judged as for lines at least this tall: smaller text is
// scaled up less than it once was, and the square must still hold paper.
constexpr int MinPaperLine = 20;

using Histogram = std::array<std::uint64_t, GrayLevels>;

Histogram HistogramOf(const GrayImage& picture)
{
    Histogram h{};
    for (std::uint8_t p : picture.pixels)
        ++h[p];
    return h;
}

int OtsuOf(const Histogram& h)
{
    std::uint64_t total = 0;
    double sumAll = 0;
    for (int i = 0; i < GrayLevels; ++i) {
        total += h[i];
        sumAll += static_cast<double>(i) * h[i];
    }
    std::uint64_t weightLow = 0;
    double sumLow = 0;
    double bestBetween = -1;
    int best = 0;
    for (int t = 0; t < GrayLevels; ++t) {
        weightLow += h[t];
        if (weightLow == 0)
            continue;
        const std::uint64_t weightHigh = total - weightLow;
        if (weightHigh == 0)
            break;
        sumLow += static_cast<double>(t) * h[t];
        const double meanLow = sumLow / weightLow;
        const double meanHigh = (sumAll - sumLow) / weightHigh;
        const double between =
            static_cast<double>(weightLow) * weightHigh * (meanLow - meanHigh) * (meanLow - meanHigh);
        if (between > bestBetween) {
            bestBetween = between;
            best = t;
        }
    }
    return best;
}

// Height of the tallest run of rows that hold a fair share of ink (pixels at
// or below threshold).
int TallestLineHeight(const GrayImage& picture, int threshold)
{
    std::vector<int> ink(picture.height, 0);
    int most = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            ink[y] += picture.At(x, y) <= threshold ? 1 : 0;
        most = std::max(most, ink[y]);
    }
    const int minInk = std::max(1, most / LineRowShareDivisor);
    int tallest = 0;
    int run = 0;
    for (int y = 0; y < picture.height; ++y) {
        run = ink[y] >= minInk ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    return tallest;
}

GrayImage ScaledBilinear(const GrayImage& src, double scale)
{
    const int width = std::max(1, static_cast<int>(std::lround(src.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(src.height * scale)));
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const double sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, src.height - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, src.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, src.width - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, src.width - 1);
            const double fx = sx - x0;
            const double top = src.At(x0, y0) * (1 - fx) + src.At(x1, y0) * fx;
            const double bottom = src.At(x0, y1) * (1 - fx) + src.At(x1, y1) * fx;
            out.At(x, y) = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
        }
    }
    return out;
}

// Mean grey of the (2 * radius + 1)-square around each pixel (clipped at
// the picture's edges), by running sums along rows and then columns.
std::vector<std::uint8_t> LocalMeans(const GrayImage& picture, int radius)
{
    const int w = picture.width;
    const int h = picture.height;
    std::vector<std::uint32_t> rows(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = &picture.pixels[static_cast<size_t>(y) * w];
        std::uint32_t sum = 0;
        for (int x = 0; x < std::min(radius, w); ++x)
            sum += line[x];
        for (int x = 0; x < w; ++x) {
            if (x + radius < w)
                sum += line[x + radius];
            if (x - radius - 1 >= 0)
                sum -= line[x - radius - 1];
            rows[static_cast<size_t>(y) * w + x] = sum;
        }
    }
    std::vector<std::uint8_t> means(rows.size());
    std::vector<std::uint64_t> column(static_cast<size_t>(w), 0);
    for (int y = 0; y < std::min(radius, h); ++y)
        for (int x = 0; x < w; ++x)
            column[x] += rows[static_cast<size_t>(y) * w + x];
    for (int y = 0; y < h; ++y) {
        if (y + radius < h)
            for (int x = 0; x < w; ++x)
                column[x] += rows[static_cast<size_t>(y + radius) * w + x];
        if (y - radius - 1 >= 0)
            for (int x = 0; x < w; ++x)
                column[x] -= rows[static_cast<size_t>(y - radius - 1) * w + x];
        const int y0 = std::max(0, y - radius);
        const int y1 = std::min(h - 1, y + radius);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - radius);
            const int x1 = std::min(w - 1, x + radius);
            const auto area = static_cast<std::uint64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
            means[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(column[x] / area);
        }
    }
    return means;
}

// Where the picture is darker than the paper around it (ink), and the
// paper's shades and blotches taken out: each pixel's grey divided by the
// paper's around it and stretched so the darkest ink is black and paper
// white, kept within a pixel of ink and white elsewhere. The paper is
// judged around each pixel, not over the whole picture: a game's background
// has shades and blotches, and one threshold for the whole picture turns a
// darker band of it into ink. The strokes keep their soft edges: Tesseract's
// line model misreads small characters less in grey than cut to black and
// white. An ink pixel with no ink among its eight neighbours is noise.
GrayImage Evened(const GrayImage& picture, int lineHeight)
{
    const std::vector<std::uint8_t> means = LocalMeans(picture, std::clamp(lineHeight * PaperRadiusLines, 8, 120));
    std::vector<bool> ink(picture.pixels.size());
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const int p = picture.pixels[i];
        const int mean = means[i];
        ink[i] = p * InkShareDivisor < mean * (InkShareDivisor - 1) && mean - p >= MinInkContrast;
    }
    const int w = picture.width;
    const int h = picture.height;
    auto inkAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && ink[static_cast<size_t>(y) * w + x];
    };
    // Lone specks out.
    std::vector<bool> kept(ink.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool neighbour = false;
            for (int dy = -1; dy <= 1 && !neighbour; ++dy)
                for (int dx = -1; dx <= 1 && !neighbour; ++dx)
                    neighbour = (dx || dy) && inkAt(x + dx, y + dy);
            kept[static_cast<size_t>(y) * w + x] = neighbour && inkAt(x, y);
        }
    // Grey as a share of the paper's: 1 is paper, the darkest pixel lowest.
    auto share = [&](size_t i) { return (picture.pixels[i] + 1.0) / (means[i] + 1.0); };
    double darkest = 1.0;
    for (size_t i = 0; i < ink.size(); ++i)
        darkest = std::min(darkest, share(i));
    GrayImage out(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool nearInk = false;
            for (int dy = -1; dy <= 1 && !nearInk; ++dy)
                for (int dx = -1; dx <= 1 && !nearInk; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    nearInk = nx >= 0 && ny >= 0 && nx < w && ny < h && kept[static_cast<size_t>(ny) * w + nx];
                }
            if (!nearInk)
                continue;
            const size_t i = static_cast<size_t>(y) * w + x;
            const double level = (share(i) - darkest) / std::max(PaperShare - darkest, 1e-3);
            out.pixels[i] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 1.0) * 255);
        }
    return out;
}

GrayImage WithMargin(const GrayImage& picture, int margin)
{
    GrayImage out(picture.width + 2 * margin, picture.height + 2 * margin);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[static_cast<size_t>(y) * picture.width], picture.width,
                    &out.At(margin, y + margin));
    return out;
}

}  // namespace

int OtsuThreshold(const GrayImage& picture) { return OtsuOf(HistogramOf(picture)); }

PreparedPicture PrepareForRecognition(const GrayImage& picture)
{
    PreparedPicture out;
    if (picture.Empty())
        return out;
    const Histogram h = HistogramOf(picture);
    const auto first = std::find_if(h.begin(), h.end(), [](std::uint64_t n) { return n > 0; });
    const auto last = std::find_if(h.rbegin(), h.rend(), [](std::uint64_t n) { return n > 0; });
    const int darkest = static_cast<int>(first - h.begin());
    const int lightest = GrayLevels - 1 - static_cast<int>(last - h.rbegin());
    if (lightest - darkest < MinContrast)
        return out;

    // The background is the larger class; text is the other one.
    int threshold = OtsuOf(h);
    std::uint64_t dark = 0;
    for (int i = 0; i <= threshold; ++i)
        dark += h[i];
    GrayImage gray = picture;
    if (dark * 2 > picture.pixels.size()) {
        out.inverted = true;
        for (std::uint8_t& p : gray.pixels)
            p = static_cast<std::uint8_t>(255 - p);
        threshold = 254 - threshold;  // text was above t, so it is now at or below 254 - t
    }

    out.lineHeight = TallestLineHeight(gray, threshold);
    if (out.lineHeight > 0 && out.lineHeight < TargetLineHeight) {
        const double wanted = std::min(MaxUpscale, static_cast<double>(TargetLineHeight) / out.lineHeight);
        const double fits = static_cast<double>(MaxPreparedSide) / std::max(picture.width, picture.height);
        out.scale = std::max(1.0, std::min(wanted, fits));
    }
    if (out.scale > 1.0)
        gray = ScaledBilinear(gray, out.scale);
    const int scaledLine = static_cast<int>(std::lround(std::max(out.lineHeight, 1) * out.scale));
    out.image = WithMargin(Evened(gray, std::max(scaledLine, MinPaperLine)), PreparedMargin);
    return out;
}

}  // namespace ql::ocr
