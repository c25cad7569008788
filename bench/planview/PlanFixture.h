#pragma once

#include "PlanItemRow.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>

#include <algorithm>
#include <vector>

// A drawing-like plan (white, many thin lines: walls, grid, doors, dimension ticks) and a
// take-off spread over it, both made the same way every time.
QImage makeDrawing(int width, int height);
// About 70 % segments (paths and areas chained, single lines) and 30 % markers.
QList<TPlanItemRow> makeTakeoff(int count, int width, int height);

// Median and best of `runs` timings in milliseconds, after two runs to warm up.
struct Figures {
    double median = 0, best = 0;
};

// `prepare` runs untimed before each run.
template <class P, class F> Figures timeEach(int runs, P prepare, F f)
{
    for (int i = 0; i < 2; ++i) {
        prepare();
        f();
    }
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

// With nothing to prepare.
template <class F> Figures timeIt(int runs, F f)
{
    return timeEach(runs, [] {}, f);
}
