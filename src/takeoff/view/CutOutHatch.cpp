/*
 * Turns the visible cut-out segments into one closed polygon per cut-out, then hatches each
 * polygon with diagonal lines clipped to it. CutOutOutlines relies on the segments of each outline
 * being listed together. Its output is what PaintCutOutHatch needs: at least three corners, a
 * colour and a first corner that anchors the hatch.
 */
#include "CutOutHatch.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QList<TCutOutline> CutOutOutlines(const TShapeList<TVexaLine> &lines,
                                  const std::function<QLine(const TVexaLine &)> &ends)
{
    QList<TCutOutline> out;
    QPoint lastEnd;
    for (const auto &l : lines) {
        if (!l->Data.RemovedArea || !l->Visible())
            continue;
        const QLine e = ends(*l);
        // A change of MultiLineID starts a new outline. Before it does, the previous outline gets
        // its last end as a closing corner, unless that end is already its first corner.
        if (out.isEmpty() || out.last().multiLineId != l->Data.MultiLineID) {
            // Segments of one outline are listed together; a number met again starts anew.
            if (!out.isEmpty() && !out.last().corners.isEmpty() && out.last().corners.first() != lastEnd)
                out.last().corners.append(lastEnd);
            out.append(TCutOutline{l->Data.MultiLineID, {}, l->Pen().color()});
        }
        out.last().corners.append(e.p1());
        lastEnd = e.p2();
    }
    if (!out.isEmpty() && !out.last().corners.isEmpty() && out.last().corners.first() != lastEnd)
        out.last().corners.append(lastEnd);
    // Fewer than three corners cannot enclose any area to hatch.
    out.removeIf([](const TCutOutline &o) { return o.corners.size() < 3; });
    return out;
}

void PaintCutOutHatch(QPainter &painter, const TCutOutline &outline, int spacing, int width, const QRect &clip)
{
    if (outline.corners.size() < 3 || spacing < 1)
        return;
    // The clip is widened by the pen width so strokes that only partly overlap its edge are still
    // drawn.
    const QRect box = outline.corners.boundingRect().intersected(clip.adjusted(-width, -width, width, width));
    if (box.isEmpty())
        return;
    painter.save();
    QPainterPath path;
    path.addPolygon(QPolygonF(outline.corners));
    path.closeSubpath();
    painter.setClipPath(path, Qt::IntersectClip);
    QPen pen(outline.colour, std::max(width, 1), Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Lines x + y = c, rising to the right; c runs over the box in steps from the first corner.
    const QPoint anchor = outline.corners.first();
    const long long a = (long long)anchor.x() + anchor.y();
    const long long lo = (long long)box.left() + box.top();
    const long long hi = (long long)box.right() + box.bottom() + 1;
    // Puts c on the anchor's grid at or below lo, because division truncates toward zero. For
    // example, with a=10, spacing=8 and lo=3, (3-10)/8 is 0, so c is 10; that is above lo, so c
    // steps down to 2.
    long long c = a + ((lo - a) / spacing) * spacing;
    if (c > lo)
        c -= spacing;
    std::vector<QLine> hatch;
    hatch.reserve(size_t((hi - c) / spacing + 1));
    for (; c <= hi; c += spacing)
        hatch.emplace_back(int(c - box.top()), box.top(), int(c - box.bottom() - 1), box.bottom() + 1);
    painter.drawLines(hatch.data(), int(hatch.size()));
    painter.restore();
}
