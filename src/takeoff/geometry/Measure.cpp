#include "Measure.h"

#include <cmath>

double GetLengthFromCoOrdinates(QPointF start, QPointF end)
{
    const double dx = std::fabs(end.x() - start.x());
    const double dy = std::fabs(end.y() - start.y());
    if (dx != 0 && dy != 0)
        return std::sqrt(dx * dx + dy * dy);
    if (dx != 0)
        return dx;
    return dy;
}

double GetAngleFromCoOrdinates(QPointF start, QPointF end)
{
    // Exact comparison: QPointF's == is fuzzy.
    if (start.x() == end.x() && start.y() == end.y())
        return 0;
    double dx = std::fabs(end.x() - start.x());
    double dy = std::fabs(end.y() - start.y());
    // A zero side becomes tiny, so an upright run comes out as 90 and not as a division by zero.
    if (dx == 0)
        dx = 1e-7;
    if (dy == 0)
        dy = 1e-7;
    return fix_angle(std::atan(dy / dx) * 57.29577951);
}

double fix_angle(double angle)
{
    if (!std::isfinite(angle))
        return 0;
    // fmod is exact, where repeated subtraction of 360 never ends for a huge angle.
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360.0;
    if (a >= 360.0) // a tiny negative angle plus 360 rounds to 360
        a = 0;
    return a;
}
