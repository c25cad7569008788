/*
 * Resizes an RGB32 image by area averaging. spans() works out once per axis which source columns
 * or rows each result pixel covers and how much of each. ResizeBmp then multiplies a column weight
 * by a row weight for every covered source pixel and sums the blue, green and red channels. The
 * source is converted to the plan format first, and the result is reallocated as RGB32 when its
 * format differs. resizedBmp only allocates the target and hands it over.
 */
#include "ResizeBitmap.h"

#include "AppError.h"
#include "PlanImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The source columns (or rows) one result pixel covers, with their weights already divided by
// the scale, so a channel is sum(c * wx * wy).
struct Span {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> spans(int sourceSize, int resultSize)
{
    // r is source pixels per result pixel, and result pixel u covers r*u up to r*u + 0.9999r.
    // Example: 10 to 4 gives r = 2.5, and u = 1 covers 2.5 to 4.99975, so i0 = 2 and i1 = 4, with
    // weights 0.2, 0.4 and 0.3999.
    const double r = double(sourceSize) / double(resultSize);
    std::vector<Span> out(static_cast<size_t>(resultSize));
    for (int u = 0; u < resultSize; ++u) {
        const double x0 = r * u;
        const double x1 = x0 + 0.9999 * r;
        const int i0 = int(std::trunc(x0));
        const int i1 = int(std::trunc(x1));
        Span &s = out[size_t(u)];
        s.first = i0;
        // This happens when the span lies inside one source pixel, as in enlarging; that pixel
        // alone gets (x1-x0)/r = 0.9999.
        if (i0 == i1) {
            s.weights.push_back((x1 - x0) / r);
        } else {
            s.weights.push_back((1.0 - (x0 - std::trunc(x0))) / r);
            for (int i = i0 + 1; i < i1; ++i)
                s.weights.push_back(1.0 / r);
            s.weights.push_back((x1 - std::trunc(x1)) / r);
        }
        // Rounding can never reach past the last source column, but never read beyond it.
        while (s.first + int(s.weights.size()) > sourceSize)
            s.weights.pop_back();
    }
    return out;
}

} // namespace

void ResizeBmp(const QImage &source, QImage &result)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        throw AppError(QStringLiteral("There is no image to resize."));
    if (result.width() < 1 || result.height() < 1)
        throw AppError(QStringLiteral("The new size must be at least 1 x 1 pixel."));
    const QImage src = PlanImage::toPlanFormat(source);
    // Only a wrong format forces a new buffer, and it keeps the size the caller chose.
    if (result.format() != QImage::Format_RGB32) {
        result = QImage(result.size(), QImage::Format_RGB32);
        if (result.isNull())
            throw AppError(QStringLiteral("Out of memory"));
    }
    const std::vector<Span> cols = spans(src.width(), result.width());
    const std::vector<Span> rows = spans(src.height(), result.height());

    for (int v = 0; v < result.height(); ++v) {
        const Span &rs = rows[size_t(v)];
        auto *out = reinterpret_cast<quint32 *>(result.scanLine(v));
        for (int u = 0; u < result.width(); ++u) {
            const Span &cs = cols[size_t(u)];
            double b = 0, g = 0, r = 0;
            for (size_t j = 0; j < rs.weights.size(); ++j) {
                const double wy = rs.weights[j];
                const auto *line = reinterpret_cast<const quint32 *>(src.constScanLine(rs.first + int(j)));
                for (size_t i = 0; i < cs.weights.size(); ++i) {
                    // Each pixel read as a quint32 is 0xAARRGGBB, so blue is the low byte and the
                    // alpha byte is ignored.
                    const quint32 p = line[cs.first + int(i)];
                    const double w = cs.weights[i] * wy;
                    b += double(p & 0xFF) * w;
                    g += double((p >> 8) & 0xFF) * w;
                    r += double((p >> 16) & 0xFF) * w;
                }
            }
            // Nearest integer, ties to even, as the rounding everywhere else in the program.
            const auto channel = [](double c) { return quint32(std::min(255.0, std::nearbyint(c))); };
            // Each axis's weights add up to about 0.9999, so a channel lands just under the true
            // mean before rounding; alpha is forced to 0xFF.
            out[u] = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
}

QImage resizedBmp(const QImage &source, int width, int height)
{
    // Checked before allocating, so a zero or negative size gives the size message rather than an
    // allocation failure.
    if (width < 1 || height < 1)
        throw AppError(QStringLiteral("The new size must be at least 1 x 1 pixel."));
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull())
        throw AppError(QStringLiteral("Out of memory"));
    ResizeBmp(source, result);
    return result;
}
