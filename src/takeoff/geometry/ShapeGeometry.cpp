#include "ShapeGeometry.h"

#include "PlanScales.h"
#include "RoundToEven_p.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

using qvxgeo::roundToEven;

// v / z worked out as v * 100 / percent, so a half stays an exact half (50 at 200 % is 25,
// 37 at 200 % is 18.5) and goes to the even neighbour, as the plan view rounds it.
double unscale(double v, int zoomPercent)
{
    return v * 100.0 / normalisedZoom(zoomPercent);
}

// View rectangle to image coordinates: a view position v is stored as (v - o) / z.
TStoredGeometry storedFrom(const QRect &box, int zoomPercent, QPoint origin)
{
    TStoredGeometry g;
    g.Scale = normalisedZoom(zoomPercent) / 100.0;
    g.OrgLeft = roundToEven(unscale(box.left() - origin.x(), zoomPercent));
    g.OrgTop = roundToEven(unscale(box.top() - origin.y(), zoomPercent));
    g.OrgWidth = roundToEven(unscale(box.width(), zoomPercent));
    g.OrgHeight = roundToEven(unscale(box.height(), zoomPercent));
    return g;
}

QPoint storedPoint(QPoint local, int zoomPercent)
{
    return QPoint(roundToEven(unscale(local.x(), zoomPercent)), roundToEven(unscale(local.y(), zoomPercent)));
}

} // namespace

double lineDirection(QPointF p1, QPointF p2)
{
    double a = std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / kPi;
    if (a < 0)
        a += 360;
    return a;
}

TLineSnap lineSnap(QPointF p1, QPointF p2, bool snapping, double snapAngle)
{
    using Case = TLineGeometry::Case;
    using Fix = TLineSnap::Fix;
    const double a = lineDirection(p1, p2);
    TLineSnap r;
    // Near the start of its quarter a run takes one fix, near the end the other.
    const auto near = [&](Case c, double from, Fix atFrom, double to, Fix atTo) {
        r.snapCase = c;
        if (!snapping)
            return;
        if (a < from + snapAngle)
            r.fix = atFrom;
        else if (a > to - snapAngle)
            r.fix = atTo;
    };
    if (p1.x() < p2.x() && p1.y() <= p2.y())
        near(Case::A, 0, Fix::Level, 90, Fix::Upright);
    else if (p1.x() <= p2.x() && p1.y() > p2.y())
        near(Case::B, 270, Fix::Upright, 360, Fix::Level);
    else if (p1.x() > p2.x() && p1.y() >= p2.y())
        near(Case::C, 180, Fix::Level, 270, Fix::Upright);
    else
        near(Case::D, 90, Fix::Upright, 180, Fix::Level);
    return r;
}

TLineGeometry MakeLineGeometry(QPointF p1, QPointF p2, bool snap, int snapAngle, int penWidth, int zoomPercent,
                               QPoint origin)
{
    TLineGeometry g;
    g.start = p1;
    g.direction = lineDirection(p1, p2);
    // The case follows the run as drawn; the bounds follow the run after snapping.
    const TLineSnap snapped = lineSnap(p1, p2, snap && snapAngle >= 1, snapAngle);
    g.snapCase = snapped.snapCase;
    if (snapped.fix == TLineSnap::Fix::Level) {
        p2.setY(p1.y());
        g.snappedLevel = true;
    } else if (snapped.fix == TLineSnap::Fix::Upright) {
        p2.setX(p1.x());
        g.snappedUpright = true;
    }
    g.end = p2;
    const double left = std::min(p1.x(), p2.x());
    const double top = std::min(p1.y(), p2.y());
    const double width = std::abs(p2.x() - p1.x());
    const double height = std::abs(p2.y() - p1.y());

    int w = roundToEven(width);
    int h = roundToEven(height);
    // A thin box is widened to the pen, so the whole stroke lies inside it.
    if (w < penWidth)
        w = penWidth;
    if (h < penWidth)
        h = penWidth;
    g.box = QRect(roundToEven(left), roundToEven(top), w, h);

    // Each end sits at the corner of the box nearest to it.
    QPoint sp(p1.x() <= p2.x() ? 0 : w, p1.y() <= p2.y() ? 0 : h);
    QPoint ep(p2.x() >= p1.x() ? w : 0, p2.y() >= p1.y() ? h : 0);
    const bool vertical = p1.x() == p2.x();
    const bool horizontal = p1.y() == p2.y();
    if (vertical) {
        sp.setX(0);
        ep.setX(0);
    }
    if (horizontal) {
        sp.setY(0);
        ep.setY(0);
    }
    if (!vertical && !horizontal) {
        // A slanted run in a box no higher (or wider) than the pen is drawn level (or upright).
        if (h == penWidth)
            ep.setY(sp.y());
        if (w == penWidth)
            ep = QPoint(sp.x(), ep.y());
    }
    g.localStart = sp;
    g.localEnd = ep;

    g.stored = storedFrom(g.box, zoomPercent, origin);
    g.stored.OrgSP = storedPoint(sp, zoomPercent);
    g.stored.OrgEP = storedPoint(ep, zoomPercent);
    return g;
}

TMarkerGeometry MakeCircleGeometry(QPointF press, int circleSize, int zoomPercent, QPoint origin)
{
    const int size = roundToEven(circleSize * double(normalisedZoom(zoomPercent)) / 100.0);
    TMarkerGeometry m;
    m.box = QRect(roundToEven(press.x()), roundToEven(press.y()), size, size);
    m.stored = storedFrom(m.box, zoomPercent, origin);
    return m;
}
