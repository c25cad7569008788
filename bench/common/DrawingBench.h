#pragma once

// What the image benchmarks share: a drawing-like plan image, best-of timing and the report line.

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench
{

// White with many thin lines, circles, a grid and a title block, as a scanned drawing is.
inline QImage drawing(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRandomGenerator rng(20240611);
    // A sheet border, a title block, a structural grid, walls and dimension lines.
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(60, 60, width - 120, height - 120);
    p.drawRect(width - 2400, height - 900, 2340, 840);
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashDotLine));
    for (int x = 300; x < width - 300; x += 600)
        p.drawLine(x, 200, x, height - 200);
    for (int y = 300; y < height - 300; y += 600)
        p.drawLine(200, y, width - 200, y);
    for (int i = 0; i < 4000; ++i) {
        const int x = rng.bounded(200, width - 200), y = rng.bounded(200, height - 200);
        const bool level = rng.bounded(2) == 0;
        const int len = rng.bounded(50, 1200);
        p.setPen(QPen(i % 7 == 0 ? QColor(0, 0, 200) : Qt::black, rng.bounded(1, 4)));
        p.drawLine(x, y, level ? std::min(width - 200, x + len) : x, level ? y : std::min(height - 200, y + len));
    }
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 600; ++i) {
        const int x = rng.bounded(200, width - 400), y = rng.bounded(200, height - 400);
        const int r = rng.bounded(10, 150);
        p.drawEllipse(QPoint(x, y), r, r);
        p.drawLine(x - r, y + r, x + r, y - r);
    }
    return img;
}

inline double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// The fastest of `repeats` runs of `f`; `before` runs untimed ahead of each.
inline double bestOf(int repeats, const std::function<void()> &f, const std::function<void()> &before = {})
{
    double best = 1e99;
    for (int i = 0; i < repeats; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, seconds(t));
    }
    return best;
}

// The median of `repeats` runs of `f` (after one untimed warm-up); `before` runs untimed ahead
// of each. On a shared, noisy machine the median says more than the best run.
inline double medianOf(int repeats, const std::function<void()> &f, const std::function<void()> &before = {})
{
    std::vector<double> runs;
    for (int i = -1; i < repeats; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        f();
        if (i >= 0)
            runs.push_back(seconds(t));
    }
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

inline void line(const char *what, double s, double reference = 0, const char *refName = nullptr)
{
    if (reference > 0)
        std::printf("  %-46s %8.3f s   %5.2fx %s\n", what, s, s / reference, refName);
    else
        std::printf("  %-46s %8.3f s\n", what, s);
}

} // namespace bench
