#pragma once

#include "Calibration.h"

#include <Decimal.h>

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>

// Enclosed area of the first `Vertices` corners, in square pixels of their coordinates:
// |S| / 2 with S the sum of (x[j] + x[i]) * (y[j] - y[i]) over each corner i and its
// predecessor j (the last corner for the first). Fewer than three corners give 0. The sum is
// formed in 128-bit integers, so no coordinate of a 32-bit point can overflow it. Crossing
// edges are not refused; a figure-of-eight gives |S| / 2 of the crossing outline.
double GetArea(const QPoint *points, int Vertices);
inline double GetArea(const QList<QPoint> &points, int Vertices)
{
    return GetArea(points.constData(), int(qMin<qsizetype>(Vertices, points.size())));
}

// A corner of an area, kept where it lies on the plan image rather than where it was on
// screen: the view position minus the bitmap origin (image pixels x zoom / 100) together
// with the zoom of the click. Scrolling never moves it, and a zoom change in the middle of
// an area is allowed for, while an undisturbed area still reduces to the very view-pixel
// numbers the quantity has always been computed from.
struct TAreaCorner {
    qint32 x = 0;
    qint32 y = 0;
    qint32 zoomPercent = 100;

    // `origin` is where the image's top-left pixel is shown (0, 0 or negative when scrolled).
    static TAreaCorner fromView(QPoint view, QPoint origin, int zoomPercent);
    // Position in image pixels (may be fractional).
    QPointF imagePoint() const;
};

// The corners of the area being drawn; any number of them.
class TAreaOutline
{
public:
    void clear() { m_corners.clear(); }
    void append(const TAreaCorner &corner) { m_corners.append(corner); }
    void append(QPoint view, QPoint origin, int zoomPercent)
    {
        append(TAreaCorner::fromView(view, origin, zoomPercent));
    }
    int count() const { return int(m_corners.size()); }
    const QList<TAreaCorner> &corners() const { return m_corners; }
    // Enclosed area in square image pixels.
    double imageArea() const;

private:
    QList<TAreaCorner> m_corners;
};

// The area quantity from an area of `viewArea` square view pixels measured at `zoomPercent`:
// with manual calibration A / XY^2 x 100 x 100, else A x Auto^2; divided by the square of the
// zoom factor; times the depth; rounded to 3 decimals with VexaRound. 0 without any scale.
double AreaQuantityFromView(double viewArea, int zoomPercent, const TPlanCalibration &calibration, double depth);

// The quantity of an outline, as stored in its group row (3 decimals, exact).
Decimal AreaQuantity(const TAreaOutline &outline, const TPlanCalibration &calibration, double depth);

// The cut-out mode: an area drawn inside another area reduces that area's quantity.
inline const QString kNotAnAreaText = QStringLiteral("Selected object is not an Area");

struct TRemoveArea {
    int FRemoveArea = 0;          // 1 while a cut-out is being drawn
    int FRemoveArea_ParentID = 0; // PlanItemGroup ID of the area being cut
    Decimal FRemoveArea_ParentQty;

    // Starts a cut-out from the current group row (its ShapeType code, ID and Qty); false (and
    // nothing changes) when the row is not an area (code 2): the window then shows kNotAnAreaText.
    bool start(int shapeType, int parentId, Decimal parentQty);
    bool active() const { return FRemoveArea == 1; }
    void clear() { *this = TRemoveArea(); }
    // The parent's quantity once the cut-out of `cutQty` is finished.
    Decimal parentQtyAfter(Decimal cutQty) const { return FRemoveArea_ParentQty - cutQty; }
};

// The parent's quantity when a cut-out of `cutQty` is deleted and given back.
inline Decimal restoredParentQty(Decimal parentQty, Decimal cutQty)
{
    return parentQty + cutQty;
}
