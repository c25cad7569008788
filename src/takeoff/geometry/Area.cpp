#include "Area.h"

#include "Rounding.h"

#include <cmath>
#include <numeric>

namespace
{

using Int128 = __int128;

Int128 abs128(Int128 v)
{
    return v < 0 ? -v : v;
}

template <typename X, typename Y> Int128 shoelace(int n, X xAt, Y yAt)
{
    Int128 s = 0;
    if (n < 3)
        return 0;
    int j = n - 1;
    for (int i = 0; i < n; ++i) {
        s += (Int128(xAt(j)) + xAt(i)) * (Int128(yAt(j)) - yAt(i));
        j = i;
    }
    return s;
}

// |S| / 2 as a double. |S| is whole, so its half has at most one decimal and the rounding to
// two decimals leaves it as it is.
double halfOf(Int128 s)
{
    return double(abs128(s)) / 2;
}

} // namespace

double GetArea(const QPoint *points, int Vertices)
{
    if (!points || Vertices < 3)
        return 0;
    return halfOf(shoelace(
        Vertices, [points](int i) { return points[i].x(); }, [points](int i) { return points[i].y(); }));
}

TAreaCorner TAreaCorner::fromView(QPoint view, QPoint origin, int zoomPercent)
{
    // The image is shown at z * p + o, so the zoomed image position is v - o.
    return TAreaCorner{view.x() - origin.x(), view.y() - origin.y(), normalisedZoom(zoomPercent)};
}

QPointF TAreaCorner::imagePoint() const
{
    const int zoom = normalisedZoom(zoomPercent);
    return QPointF(x * 100.0 / zoom, y * 100.0 / zoom);
}

double TAreaOutline::imageArea() const
{
    const int n = count();
    if (n < 3)
        return 0;
    long double s = 0;
    int j = n - 1;
    for (int i = 0; i < n; ++i) {
        const QPointF a = m_corners[j].imagePoint();
        const QPointF b = m_corners[i].imagePoint();
        s += ((long double)a.x() + b.x()) * ((long double)a.y() - b.y());
        j = i;
    }
    return double(std::fabs(s) / 2);
}

double AreaQuantityFromView(double viewArea, int zoomPercent, const TPlanCalibration &calibration, double depth)
{
    double q = 0;
    if (calibration.FUseCalibration) {
        const double xy = calibration.FCalibrationFactorXY;
        q = xy == 0 ? 0 : viewArea / (xy * xy) * 100 * 100;
    } else {
        q = calibration.FCalibrationFactorAuto * calibration.FCalibrationFactorAuto * viewArea;
    }
    const double zoom = normalisedZoom(zoomPercent);
    q = q / (zoom * zoom * 0.01) * 100;
    return VexaRound(q * depth, 3);
}

Decimal AreaQuantity(const TAreaOutline &outline, const TPlanCalibration &calibration, double depth)
{
    const QList<TAreaCorner> &c = outline.corners();
    const int n = outline.count();
    if (n < 3)
        return Decimal();
    // Bring every corner to one zoom L, the least common multiple of the corners' zooms, where
    // each lies on a whole view pixel; undisturbed, L is simply the zoom of the clicks.
    qint64 common = 1;
    for (const TAreaCorner &corner : c) {
        common = std::lcm(common, qint64(normalisedZoom(corner.zoomPercent)));
        if (common > (1 << 20))
            break;
    }
    double quantity;
    if (common <= (1 << 20)) {
        auto scale = [&](int i) { return common / normalisedZoom(c[i].zoomPercent); };
        const Int128 s = shoelace(
            n, [&](int i) { return qint64(c[i].x) * scale(i); }, [&](int i) { return qint64(c[i].y) * scale(i); });
        quantity = AreaQuantityFromView(halfOf(s), int(common), calibration, depth);
    } else {
        quantity = AreaQuantityFromView(outline.imageArea(), kDefaultZoom, calibration, depth);
    }
    return Decimal::fromDouble(quantity);
}

bool TRemoveArea::start(int shapeType, int parentId, Decimal parentQty)
{
    if (shapeType != 2) // Area
        return false;
    FRemoveArea = 1;
    FRemoveArea_ParentID = parentId;
    FRemoveArea_ParentQty = parentQty;
    return true;
}
