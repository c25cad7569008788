/*
 * Makes a chain of reduced copies of an image and picks which one suits a zoom. halved turns the
 * image into Format_RGB32 and averages each 2×2 block into one pixel. build calls it again and
 * again on its own result, stopping at a size limit or when the cancel flag is set. levelFor maps
 * a zoom percent to a number of halvings, where 0 means the image itself.
 */
#include "ReducedCopies.h"

#include <algorithm>

namespace ReducedCopies
{

namespace
{

// Rounded averages of two and four pixels, channel by channel (alpha stays opaque).
inline quint32 average4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    // Red and blue share one word, each with spare bits above it. Adding 2 per channel rounds
    // before the shift: reds 1,2,2,2 give (7+2)>>2 = 2. The mask drops bits shifted down from the
    // red lane.
    const quint32 rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu) + 0x020002u;
    const quint32 g = (a & 0x00FF00u) + (b & 0x00FF00u) + (c & 0x00FF00u) + (d & 0x00FF00u) + 0x000200u;
    return 0xFF000000u | ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0x00FF00u);
}
inline quint32 average2(quint32 a, quint32 b)
{
    const quint32 rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + 0x010001u;
    const quint32 g = (a & 0x00FF00u) + (b & 0x00FF00u) + 0x000100u;
    return 0xFF000000u | ((rb >> 1) & 0xFF00FFu) | ((g >> 1) & 0x00FF00u);
}

} // namespace

QImage halved(const QImage &image)
{
    const QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    if (w < 1 || h < 1)
        return {};
    // Odd sizes round up. A 5×3 image gives 3×2, and its last column and row average only two
    // pixels or copy one.
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    QImage out(hw, hh, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const int pairs = w / 2;
    for (int y = 0; y < hh; ++y) {
        const auto *r0 = reinterpret_cast<const quint32 *>(src.constScanLine(2 * y));
        const auto *r1 = 2 * y + 1 < h ? reinterpret_cast<const quint32 *>(src.constScanLine(2 * y + 1)) : nullptr;
        auto *d = reinterpret_cast<quint32 *>(out.scanLine(y));
        if (r1) {
            for (int x = 0; x < pairs; ++x)
                d[x] = average4(r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]);
            if (w % 2)
                d[pairs] = average2(r0[w - 1], r1[w - 1]);
        } else {
            for (int x = 0; x < pairs; ++x)
                d[x] = average2(r0[2 * x], r0[2 * x + 1]);
            if (w % 2)
                d[pairs] = r0[w - 1] | 0xFF000000u;
        }
    }
    return out;
}

std::vector<QImage> build(const QImage &image, const std::atomic<bool> *cancel, int smallest)
{
    std::vector<QImage> levels;
    QImage above = image;
    // With smallest 256, a 1000×600 image gives 500×300 and stops, because 300/2 = 150 is below
    // 256.
    while (std::min(above.width(), above.height()) / 2 >= smallest) {
        if (cancel && cancel->load())
            break;
        QImage next = halved(above);
        if (next.isNull())
            break;
        levels.push_back(next);
        above = next;
    }
    return levels;
}

int levelFor(int zoomPercent, int levels)
{
    // Copy k is 100 / 2^k percent of the image; take the last one not smaller than the zoom.
    int k = 0;
    // Zoom 30: 60 ≤ 100 gives k=1, then 120 > 100 stops, so the 50 % copy is used. The result is
    // capped at levels.
    while (k < levels && zoomPercent * (2 << k) <= 100)
        ++k;
    return k;
}

} // namespace ReducedCopies
