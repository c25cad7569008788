#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

// Geometry of a shape in image coordinates, as the PlanItem row stores it.
struct TStoredGeometry {
    double Scale = 1; // zoom factor the view geometry was computed at
    int OrgLeft = 0;
    int OrgTop = 0;
    int OrgWidth = 0;
    int OrgHeight = 0;
    QPoint OrgSP; // segment-local start and end at 100 % (0, 0 for markers)
    QPoint OrgEP;
};

// One measured segment: which of the four snapping cases applied, the end after snapping,
// the bounds on the view, the end points inside the bounds, and the stored geometry.
struct TLineGeometry {
    enum class Case { A, B, C, D };
    Case snapCase = Case::A;
    bool snappedLevel = false;   // the end was moved to the start's y
    bool snappedUpright = false; // the end was moved to the start's x
    double direction = 0;        // degrees, 0 = to the right, 90 = down on screen
    QPointF start;               // as pressed
    QPointF end;                 // after snapping; the next segment of a path starts here
    QRect box;                   // view bounds, each side at least the pen width
    QPoint localStart;           // segment-local view coordinates
    QPoint localEnd;
    TStoredGeometry stored;
};

// The direction of a run from p1 to p2 in degrees, clockwise on screen from the right: [0, 360).
double lineDirection(QPointF p1, QPointF p2);

// How a run from p1 to p2 is straightened: its case, by the quarter it runs into as drawn, and,
// when `snapping`, whether it lies within `snapAngle` degrees of level or upright.
struct TLineSnap {
    enum class Fix { None, Level, Upright };
    TLineGeometry::Case snapCase = TLineGeometry::Case::A;
    Fix fix = Fix::None;
};
TLineSnap lineSnap(QPointF p1, QPointF p2, bool snapping, double snapAngle);

// The geometry of a segment from view point p1 to p2 (snapped within `snapAngle` degrees of
// level or upright when `snap` is on), drawn with a pen `penWidth` wide at `zoomPercent`, the
// image's top-left pixel shown at `origin`. The quantity is not snapped: it comes from the run
// as pressed and released.
TLineGeometry MakeLineGeometry(QPointF p1, QPointF p2, bool snap, int snapAngle, int penWidth, int zoomPercent,
                               QPoint origin);

// A Count or Drop marker: its top-left corner at the press point, `circleSize` image pixels
// across at the zoom.
struct TMarkerGeometry {
    QRect box;
    TStoredGeometry stored;
};
TMarkerGeometry MakeCircleGeometry(QPointF press, int circleSize, int zoomPercent, QPoint origin);
