#include "ExportRender.h"

#include <QPainter>

#include <cmath>

namespace
{
// Direction of p1 -> p2 in degrees, clockwise on screen from +x, in [0, 360).
double screenAngle(const QPoint &p1, const QPoint &p2)
{
    double a = std::atan2(double(p2.y() - p1.y()), double(p2.x() - p1.x())) * 180.0 / M_PI;
    if (a < 0)
        a += 360.0;
    return a;
}

enum class Fix { None, Level, Upright };
} // namespace

QImage RenderExportImage(const QImage &plan, const TPlanObjects &objects, const TViewTransform &view, bool snap,
                         int snapAngle)
{
    QImage out = plan.format() == QImage::Format_RGB32 ? plan.copy() : plan.convertToFormat(QImage::Format_RGB32);
    if (out.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // View pixels back to image pixels through the exact inverse of the view's mapping. (Going
    // through an origin first rounded to image pixels would shift objects by a pixel at 200 %
    // with an odd scroll position; this way every whole zoom factor gives the 100 % picture.)
    const QPoint o = view.origin();
    auto cx = [&](int v) { return roundHalfEven(view.unscale(double(v) - o.x())); };
    auto cy = [&](int v) { return roundHalfEven(view.unscale(double(v) - o.y())); };

    for (const auto &c : objects.FCircles) {
        painter.setBrush(QBrush(c->Brush().color()));
        painter.setPen(c->Pen());
        const int x1 = cx(c->Left()), y1 = cy(c->Top());
        const int x2 = cx(c->Left() + c->Width()), y2 = cy(c->Top() + c->Height());
        // The box's right and bottom sides are outside it, as in the view.
        painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }

    const double s = snapAngle;
    for (const auto &l : objects.FLines) {
        painter.setBrush(QBrush(l->Brush().color()));
        painter.setPen(l->Pen());
        const QPoint p1 = roundHalfEven(l->Data.OrgSP);
        const QPoint p2 = roundHalfEven(l->Data.OrgEP);
        const double a = screenAngle(p1, p2);
        const int L = cx(l->Left()), T = cy(l->Top());
        const int R = cx(l->Left() + l->Width()), B = cy(l->Top() + l->Height());
        QPoint start, end;
        Fix fix = Fix::None;
        if (p1.x() < p2.x() && p1.y() <= p2.y()) {
            start = {L, T};
            end = {R, B};
            if (snap)
                fix = a < s ? Fix::Level : a > 90 - s ? Fix::Upright : Fix::None;
        } else if (p1.x() <= p2.x() && p1.y() > p2.y()) {
            start = {L, B};
            end = {R, T};
            if (snap)
                fix = a < 270 + s ? Fix::Upright : a > 360 - s ? Fix::Level : Fix::None;
        } else if (p1.x() > p2.x() && p1.y() >= p2.y()) {
            start = {R, B};
            end = {L, T};
            if (snap)
                fix = a < 180 + s ? Fix::Level : a > 270 - s ? Fix::Upright : Fix::None;
        } else {
            start = {R, T};
            end = {L, B};
            if (snap)
                fix = a < 90 + s ? Fix::Upright : a > 180 - s ? Fix::Level : Fix::None;
        }
        if (fix == Fix::Level)
            end.setY(start.y());
        else if (fix == Fix::Upright)
            end.setX(start.x());
        painter.drawLine(start, end);
    }
    painter.end();
    return out;
}
