#include "ExportRender.h"

#include "CutOutHatch.h"
#include "ShapeGeometry.h"

#include <QPainter>

#include <algorithm>

int ExportMarkerMinimum(const QSize &image)
{
    // About 2 mm on a sheet the drawing fills, and never below what the screen shows.
    return std::max(kMinMarkerDiameter, (std::max(image.width(), image.height()) + 149) / 150);
}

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

    // A segment's ends in image pixels: corner to corner of its converted box, after the way it
    // was drawn, straightened again as snapping straightened it.
    const auto segmentEnds = [&](const TVexaLine &l) {
        const QPoint p1 = roundHalfEven(l.Data.OrgSP);
        const QPoint p2 = roundHalfEven(l.Data.OrgEP);
        const int L = cx(l.Left()), T = cy(l.Top());
        const int R = cx(l.Left() + l.Width()), B = cy(l.Top() + l.Height());
        const TLineSnap snapped = lineSnap(p1, p2, snap, snapAngle);
        QPoint start, end;
        switch (snapped.snapCase) {
        case TLineGeometry::Case::A:
            start = {L, T};
            end = {R, B};
            break;
        case TLineGeometry::Case::B:
            start = {L, B};
            end = {R, T};
            break;
        case TLineGeometry::Case::C:
            start = {R, B};
            end = {L, T};
            break;
        case TLineGeometry::Case::D:
            start = {R, T};
            end = {L, B};
            break;
        }
        if (snapped.fix == TLineSnap::Fix::Level)
            end.setY(start.y());
        else if (snapped.fix == TLineSnap::Fix::Upright)
            end.setX(start.x());
        return QLine(start, end);
    };

    const int minMarker = ExportMarkerMinimum(out.size());
    // Cut-outs hatched as on screen, under everything, the hatch growing with the drawing as
    // the markers do so it reads on the printed sheet.
    const int hatchScale = std::max(1, minMarker / kMinMarkerDiameter);
    for (const TCutOutline &o : CutOutOutlines(objects.FLines, segmentEnds))
        PaintCutOutHatch(painter, o, kCutOutHatchSpacing * hatchScale, hatchScale, out.rect());

    for (const auto &c : objects.FCircles) {
        const int x1 = cx(c->Left()), y1 = cy(c->Top());
        const int x2 = cx(c->Left() + c->Width()), y2 = cy(c->Top() + c->Height());
        // A marker smaller than can be seen on the printed plan grows about its centre, in the
        // item's colour, as on screen.
        const QRect disc = markerDiscRect(QRect(x1, y1, x2 - x1, y2 - y1), minMarker);
        painter.setBrush(QBrush(c->Brush().color()));
        painter.setPen(c->Pen());
        // The box's right and bottom sides are outside it, as in the view.
        painter.drawEllipse(disc.adjusted(0, 0, -1, -1));
    }

    for (const auto &l : objects.FLines) {
        painter.setBrush(QBrush(l->Brush().color()));
        painter.setPen(l->Pen());
        painter.drawLine(segmentEnds(*l));
    }
    painter.end();
    return out;
}
