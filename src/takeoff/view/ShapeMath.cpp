/*
 * Maps plan positions between image pixels and view pixels, rounds points half to even, packs
 * colours for the database and measures point-to-segment distance. Each transform method scales or
 * unscales both axes and shifts by the origin; the rectangle forms map the top-left corner and
 * scale the size alone.
 */
#include "ShapeMath.h"

#include <algorithm>
#include <cmath>

QPoint roundHalfEven(const QPointF &p)
{
    return QPoint(roundHalfEven(p.x()), roundHalfEven(p.y()));
}

QPointF TViewTransform::imageToView(const QPointF &p) const
{
    return QPointF(scale(p.x()) + m_origin.x(), scale(p.y()) + m_origin.y());
}

QRectF TViewTransform::imageToView(const QRectF &r) const
{
    return QRectF(imageToView(r.topLeft()), QSizeF(scale(r.width()), scale(r.height())));
}

QPointF TViewTransform::viewToImage(const QPointF &v) const
{
    // v - o is v + |o| for the never-positive origin, and stays the exact inverse otherwise.
    return QPointF(unscale(v.x() - m_origin.x()), unscale(v.y() - m_origin.y()));
}

QRectF TViewTransform::viewToImage(const QRectF &r) const
{
    return QRectF(viewToImage(r.topLeft()), QSizeF(unscale(r.width()), unscale(r.height())));
}

QColor colorFromTColor(qint64 value)
{
    const quint32 v = quint32(value);
    // The low byte is red and the third byte is blue; bits above 24, including those of a negative
    // value, are dropped.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int tColorFromColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    const double cx = a.x() + t * dx - p.x();
    const double cy = a.y() + t * dy - p.y();
    return std::sqrt(cx * cx + cy * cy);
}
