#pragma once

#include "RoundToEven_p.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

// Coordinate math of the plan: image pixels (every stored position) against view pixels (what
// the plan view shows at its zoom and scroll). No widgets here, so the shapes, the export and
// the measuring code can use it without a window.

// Nearest integer, halves to even; values beyond the int range are clamped. The geometry's
// rounding, so the view draws exactly what is stored.
inline int roundHalfEven(double v)
{
    return qvxgeo::roundToEven(v);
}
QPoint roundHalfEven(const QPointF &p);

// Zoom percentage and bitmap origin of the plan view. The origin is the view position of the
// image's top-left pixel; the image is anchored at the top-left, so it is never positive.
class TViewTransform
{
public:
    TViewTransform() = default;
    TViewTransform(int zoomPercent, QPoint origin) : m_percent(zoomPercent), m_origin(origin) {}

    int zoomPercent() const { return m_percent; }
    double zoomFactor() const { return m_percent / 100.0; }
    QPoint origin() const { return m_origin; }

    // z * p, worked out as p * percent / 100 so that halves are exact (37 % of 50 is 18.5,
    // not 18.499999...), which keeps the half-to-even rounding honest.
    double scale(double p) const { return p * m_percent / 100.0; }
    // v / z
    double unscale(double v) const { return v * 100.0 / m_percent; }

    // Stored position p is shown at z*p + o.
    QPointF imageToView(const QPointF &p) const;
    QRectF imageToView(const QRectF &r) const;
    // View position v is stored as (v + |o|) / z.
    QPointF viewToImage(const QPointF &v) const;
    QRectF viewToImage(const QRectF &r) const;
    // The stored (rounded) forms.
    QPoint imageToViewPoint(const QPointF &p) const { return roundHalfEven(imageToView(p)); }
    QPoint viewToImagePoint(const QPointF &v) const { return roundHalfEven(viewToImage(v)); }

    bool operator==(const TViewTransform &o) const = default;

private:
    int m_percent = 100;
    QPoint m_origin;
};

// Colours travel through the database as the old integer colour: 0x00BBGGRR.
QColor colorFromTColor(qint64 value);
int tColorFromColor(const QColor &c);

// Shortest distance from p to the segment a-b.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b);
