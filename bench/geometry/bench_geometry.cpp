// Prints how long the area of a large outline and the quantity rounding take.
#include "Area.h"
#include "Rounding.h"

#include <QElapsedTimer>
#include <QList>
#include <cmath>
#include <cstdio>

// This returns the fastest of repeats runs in milliseconds. It starts from 1e300 so the first run
// always replaces it; with repeats at 0 the result would be 1e300.
template <typename F> static double best(int repeats, F f)
{
    double fastest = 1e300;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

int main()
{
    // Each result is added into a volatile, so the timed calls cannot be dropped as unused.
    volatile double sink = 0;
    for (int corners : {4, 501, 10000, 1000000}) {
        // A circle of 5000 px radius on a 20000 px plan, clicked at 100 %.
        QList<QPoint> points;
        TAreaOutline outline;
        for (int i = 0; i < corners; ++i) {
            // The corners are spaced evenly round the circle and truncated to whole pixels; with 4
            // corners they are (15000,10000), (10000,15000), (5000,10000) and (10000,5000).
            const double a = 2 * M_PI * i / corners;
            const QPoint p(10000 + int(5000 * std::cos(a)), 10000 + int(5000 * std::sin(a)));
            points << p;
            outline.append(p, QPoint(0, 0), 100);
        }
        TPlanCalibration c;
        c.FCalibrationFactorAuto = 0.0042;
        const double tArea = best(5, [&] { sink = sink + GetArea(points, int(points.size())); });
        const double tQty = best(5, [&] { sink = sink + AreaQuantity(outline, c, 1).toDouble(); });
        std::printf("%8d corners: GetArea %9.3f ms, AreaQuantity %9.3f ms\n", corners, tArea, tQty);
    }
    const int n = 100000;
    const double tRound = best(5, [&] {
        for (int i = 0; i < n; ++i)
            sink = sink + VexaRound(i * 0.0012345 + 0.1, 3);
    });
    // tRound is in milliseconds for n calls, so ×1000/n gives microseconds per call: 5 ms gives
    // 0.050 us.
    std::printf("VexaRound: %.3f us a call\n", tRound * 1000 / n);
    // Reading sink keeps the work observable; the exit code is 1 only if the sum comes out at
    // exactly 0.5.
    return sink == 0.5 ? 1 : 0;
}
