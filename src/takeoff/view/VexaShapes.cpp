#include "VexaShapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// How far from a thin stroke a click still counts as on it.
constexpr double kStrokeSlack = 3.0;
} // namespace

void TVexaControl::SetBounds(int left, int top, int width, int height)
{
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const QRect old = PaintRect();
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    Changed(old);
}

void TVexaControl::SetPen(const QPen &pen)
{
    if (pen == m_pen)
        return;
    const QRect old = PaintRect();
    m_pen = pen;
    Changed(old);
}

void TVexaControl::SetBrush(const QBrush &brush)
{
    if (brush == m_brush)
        return;
    m_brush = brush;
    Changed(PaintRect());
}

void TVexaControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    Changed(PaintRect());
}

QRect TVexaControl::PaintRect() const
{
    const int grow = m_pen.width() / 2 + 2;
    return QRect(m_left, m_top, std::max(m_width, 1), std::max(m_height, 1)).adjusted(-grow, -grow, grow, grow);
}

void TVexaControl::Changed(const QRect &oldPaintRect)
{
    if (!m_host)
        return;
    // A cut-out's segment changes the hatch of its whole outline.
    const TVexaShapeData *d = ShapeData();
    m_host->shapeAreaChanged(d && d->RemovedArea ? QRect() : oldPaintRect.united(PaintRect()));
}

void TVexaLineBase::SetSp(const QPointF &p)
{
    if (p == m_sp)
        return;
    const QRect old = PaintRect();
    m_sp = p;
    Changed(old);
}

void TVexaLineBase::SetEp(const QPointF &p)
{
    if (p == m_ep)
        return;
    const QRect old = PaintRect();
    m_ep = p;
    Changed(old);
}

void TVexaLineBase::Paint(QPainter &painter) const
{
    painter.setPen(Pen());
    painter.setBrush(Brush());
    const QPoint a = roundHalfEven(StartView());
    const QPoint b = roundHalfEven(EndView());
    if (a == b)
        painter.drawPoint(a);
    else
        painter.drawLine(a, b);
}

QRect TVexaLineBase::PaintRect() const
{
    // The stroke is not clipped to the bounds (a level segment is as high as its pen), so the
    // dirty area covers both the bounds and the stroke's own extent.
    const int grow = PenWidth() / 2 + 2;
    const QRect stroke = QRectF(StartView(), EndView()).normalized().toAlignedRect().adjusted(-grow, -grow, grow, grow);
    return TVexaControl::PaintRect().united(stroke);
}

bool TVexaLineBase::HitTest(const QPointF &viewPos) const
{
    const double slack = std::max(PenWidth(), 1) / 2.0 + kStrokeSlack;
    const QPointF a = StartView(), b = EndView();
    // Most objects are far away: a box test first.
    if (viewPos.x() < std::min(a.x(), b.x()) - slack || viewPos.x() > std::max(a.x(), b.x()) + slack ||
        viewPos.y() < std::min(a.y(), b.y()) - slack || viewPos.y() > std::max(a.y(), b.y()) + slack)
        return false;
    return distanceToSegment(viewPos, a, b) <= slack;
}

QRect markerDiscRect(const QRect &box, int minDiameter)
{
    const int w = std::max(box.width(), minDiameter);
    const int h = std::max(box.height(), minDiameter);
    if (w == box.width() && h == box.height())
        return box;
    // About the centre of the stored box: the marker stays where it was placed.
    const int left = box.left() + (box.width() - w) / 2;
    const int top = box.top() + (box.height() - h) / 2;
    return QRect(left, top, w, h);
}

void TVexaCircle::Paint(QPainter &painter) const
{
    // The outline stays inside the disc, as a shape control draws it. Drawn as two plain fills
    // (outline colour, then the brush inside it): Qt strokes a pen wider than one pixel through
    // its general path stroker, which is several times slower.
    const QRect disc = DrawnRect();
    const int pw = Pen().style() == Qt::NoPen ? 0 : std::max(PenWidth(), 1);
    painter.setPen(Qt::NoPen);
    if (pw > 0) {
        painter.setBrush(Pen().color());
        painter.drawEllipse(disc);
    }
    const QRect inner = disc.adjusted(pw, pw, -pw, -pw);
    if (Brush().style() != Qt::NoBrush && inner.width() > 0 && inner.height() > 0) {
        painter.setBrush(Brush());
        painter.drawEllipse(inner);
    }
}

QRect TVexaCircle::PaintRect() const
{
    return TVexaControl::PaintRect().united(DrawnRect().adjusted(-2, -2, 2, 2));
}

bool TVexaCircle::HitTest(const QPointF &viewPos) const
{
    const QRect disc = DrawnRect();
    const double rx = disc.width() / 2.0;
    const double ry = disc.height() / 2.0;
    const double cx = disc.left() + rx;
    const double cy = disc.top() + ry;
    // Pixel positions: the pixel's centre decides.
    const double dx = (viewPos.x() + 0.5 - cx) / rx;
    const double dy = (viewPos.y() + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}
