/*
 * Keeps a plan's drawn segments and markers in two owning lists, builds them from item rows,
 * refits them to the view's zoom and origin, and paints or hit-tests them in one shared stacking
 * order. Each object gets a rising z number when it is listed. Add only appends and removal keeps
 * order, so each list stays sorted by z, and painting and hit testing merge the two lists instead
 * of sorting them. Repaint requests from the objects pass through shapeAreaChanged to the host.
 * Nested BeginUpdate/EndUpdate pairs turn any requests made between them into one whole repaint at
 * the outermost EndUpdate.
 */
#include "PlanObjects.h"

#include "CutOutHatch.h"
#include "ShapeMath.h"

#include <QPainter>

#include <algorithm>
#include <numeric>
#include <vector>

TPlanObjects::TPlanObjects() : FLines(this), FCircles(this) {}

TPlanObjects::~TPlanObjects()
{
    // With no host, detach during the clears below neither reports removed objects nor asks for
    // repaints.
    m_host = nullptr; // nobody to tell while going
    // Clearing here runs detach for every object while this object is still whole; the lists' own
    // destructors free their items without detaching them.
    FLines.Clear();
    FCircles.Clear();
}

// What listing or removing an object repaints: a cut-out segment changes the hatch of its
// whole outline, so everything is painted again (null rectangle).
static QRect hatchedPaintRect(const TVexaControl *shape)
{
    const TVexaShapeData *d = shape->ShapeData();
    return d && d->RemovedArea ? QRect() : shape->PaintRect();
}

void TPlanObjects::attach(TVexaControl *shape)
{
    shape->m_host = this;
    // Pre-increment, so the first object gets z 1 and every later one a larger number; z values
    // are never reused, so no two objects tie.
    shape->m_zorder = ++m_nextZ;
    // Inside a batch this only marks a repaint as pending.
    shapeAreaChanged(hatchedPaintRect(shape));
}

void TPlanObjects::detach(TVexaControl *shape)
{
    shape->m_host = nullptr;
    // The host hears of the removal while the object still exists: Delete and Clear free it only
    // after detach returns, so the host can drop its pointers first.
    if (m_host)
        m_host->shapeRemoved(shape);
    shapeAreaChanged(hatchedPaintRect(shape));
}

void TPlanObjects::shapeAreaChanged(const QRect &area)
{
    // Inside a batch the area is not kept: the single repaint at the end covers everything, so
    // areas never need merging.
    if (m_updating > 0) {
        m_pendingRepaint = true;
        return;
    }
    if (m_host)
        m_host->shapeAreaChanged(area);
}

void TPlanObjects::BeginUpdate()
{
    ++m_updating;
}

void TPlanObjects::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing. Nested ones only count down:
    // DrawShape's batch inside CreatePlanObjects's batch goes from 2 back to 1 and sends nothing.
    if (m_updating == 0 || --m_updating > 0)
        return;
    if (m_pendingRepaint) {
        m_pendingRepaint = false;
        // A batch that asked for nothing sends nothing.
        if (m_host)
            m_host->shapeAreaChanged(QRect());
    }
}

void TPlanObjects::Clear()
{
    BeginUpdate();
    FLines.Clear();
    FCircles.Clear();
    // Reset so the next load numbers its rows from 1 again.
    FObjCount = 0;
    EndUpdate();
}

namespace
{
// Ends a batch also when a step throws.
struct UpdateScope {
    // Holds a reference, so the TPlanObjects must outlive the scope.
    explicit UpdateScope(TPlanObjects &o) : objects(o) { objects.BeginUpdate(); }
    ~UpdateScope() { objects.EndUpdate(); }
    TPlanObjects &objects;
};

QPen itemPen(const TPlanItemRow &row)
{
    QPen pen(colorFromTColor(row.STROKEBRUSHCOLOR));
    // A negative thickness is clamped to 0, which Qt draws as a one-pixel cosmetic pen.
    pen.setWidth(std::max(roundHalfEven(row.STROKEBRUSHTHICKNESS), 0));
    // Square ends close the corners of chained segments, and unlike round ends they keep Qt
    // on its fast rasteriser for wide unsmoothed lines.
    pen.setCapStyle(Qt::SquareCap);
    // Miter joins keep polyline corners sharp, matching the square ends.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The columns both kinds take the same way.
void copyItem(const TPlanItemRow &row, TVexaControl &shape, TVexaShapeData &d, const TViewTransform &view)
{
    shape.SetBrush(QBrush(colorFromTColor(row.STROKEFILLCOLOR)));
    shape.SetPen(itemPen(row));
    d.ID = row.ID;
    d.Description = row.DESCRIPTION;
    // The caller has already checked that SHAPETYPE is set before this dereference.
    d.ShapeType = TShapeType(*row.SHAPETYPE);
    // Stored geometry is kept in rounded image pixels. The view bounds below are derived from it
    // and shifted by the view origin; only the bounds get the origin.
    d.OrgLeft = roundHalfEven(row.POSITIONX);
    d.OrgTop = roundHalfEven(row.POSITIONY);
    d.OrgWidth = roundHalfEven(row.WIDTH);
    d.OrgHeight = roundHalfEven(row.HEIGHT);
    d.Scale = float(view.zoomFactor());
    const QPoint o = view.origin();
    shape.SetBounds(roundHalfEven(view.scale(d.OrgLeft) + o.x()), roundHalfEven(view.scale(d.OrgTop) + o.y()),
                    roundHalfEven(view.scale(d.OrgWidth)), roundHalfEven(view.scale(d.OrgHeight)));
}

QPointF scaledLocal(const QPointF &p, const TViewTransform &view)
{
    // No origin is added, unlike SetBounds in copyItem.
    return QPointF(roundHalfEven(view.scale(p.x())), roundHalfEven(view.scale(p.y())));
}

// Walks both lists together in paint order (each list is already in it).
template <class F> void mergeForward(const TShapeList<TVexaLine> &lines, const TShapeList<TVexaCircle> &circles, F f)
{
    int i = 0, j = 0;
    const int nl = lines.Count(), nc = circles.Count();
    while (i < nl || j < nc) {
        // Example: lines at z 1 and 3 with a circle at z 2 visit 1, 2, 3. Because z values never
        // tie, the circle branch is taken only when the circle is lower or the lines are used up.
        if (j >= nc || (i < nl && lines[i]->ZOrder() < circles[j]->ZOrder()))
            f(static_cast<TVexaControl *>(lines[i++]));
        else
            f(static_cast<TVexaControl *>(circles[j++]));
    }
}
} // namespace

TVexaControl *TPlanObjects::DrawShape(TPlanItemRow &row, const TViewTransform &view, const PostItemNo &post)
{
    // Returns before the batch opens, so the row is neither renumbered nor posted.
    if (!row.SHAPETYPE)
        return nullptr;
    UpdateScope batch(*this);
    const int code = *row.SHAPETYPE;
    TVexaControl *made = nullptr;
    if (isSegmentShapeCode(code)) {
        auto *line = new TVexaLine;
        // Known before it is listed: a cut-out's hatch covers more than the segment.
        line->Data.RemovedArea = row.ISREMOVEDAREA == 1;
        FLines.Add(line);
        // FObjCount counts created objects, and the row's new ITEMNO is taken from it.
        ++FObjCount;
        line->Name = QStringLiteral("VexaLine_Item_") + QString::number(row.ID);
        copyItem(row, *line, line->Data, view);
        line->Data.MultiLineID = row.MULTILINEID;
        line->Data.OrgSP = QPointF(row.STARTPOINTX, row.STARTPOINTY);
        line->Data.OrgEP = QPointF(row.ENDPOINTX, row.ENDPOINTY);
        // The end points are scaled without the origin.
        line->SetSp(scaledLocal(line->Data.OrgSP, view));
        line->SetEp(scaledLocal(line->Data.OrgEP, view));
        // A re-created path or area segment keeps its stored description, so the delete
        // question can name it.
        made = line;
    } else if (isMarkerShapeCode(code)) {
        auto *circle = new TVexaCircle;
        FCircles.Add(circle);
        ++FObjCount;
        circle->Name = QStringLiteral("VexaCircle_Item_") + QString::number(row.ID);
        copyItem(row, *circle, circle->Data, view);
        made = circle;
    }
    // Every coded row is renumbered, also one that got no object.
    row.ITEMNO = FObjCount;
    // If post throws, the UpdateScope still ends the batch.
    if (post)
        post(row);
    return made;
}

void TPlanObjects::CreatePlanObjects(int PlanID, int SectionID, QList<TPlanItemRow> &rows, const TViewTransform &view,
                                     const PostItemNo &post)
{
    Q_UNUSED(PlanID);
    Q_UNUSED(SectionID);
    UpdateScope batch(*this);
    // The order is fixed before renumbering, so a renumbered row can never overtake one that
    // has not been visited yet.
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&rows](qsizetype a, qsizetype b) { return rows[a].ITEMNO < rows[b].ITEMNO; });
    for (qsizetype i : order)
        DrawShape(rows[i], view, post);
}

void TPlanObjects::UpdateObjects(const TViewTransform &view)
{
    UpdateScope batch(*this);
    const QPoint o = view.origin();
    const float z = float(view.zoomFactor());
    // Every marker takes its side from FCircleSize, not from its stored width and height, and is
    // at least one pixel wide. copyItem applies no such minimum.
    const int markerSize = std::max(roundHalfEven(view.scale(FCircleSize)), 1);
    for (const auto &c : FCircles) {
        c->Data.Scale = z;
        c->SetBounds(roundHalfEven(view.scale(c->Data.OrgLeft) + o.x()),
                     roundHalfEven(view.scale(c->Data.OrgTop) + o.y()), markerSize, markerSize);
    }
    for (const auto &l : FLines) {
        const TVexaShapeData &d = l->Data;
        // d refers to this same Data, so it sees the new Scale.
        l->Data.Scale = z;
        l->SetBounds(roundHalfEven(view.scale(d.OrgLeft) + o.x()), roundHalfEven(view.scale(d.OrgTop) + o.y()),
                     std::max(roundHalfEven(view.scale(d.OrgWidth)), 1),
                     std::max(roundHalfEven(view.scale(d.OrgHeight)), 1));
        l->SetSp(scaledLocal(d.OrgSP, view));
        l->SetEp(scaledLocal(d.OrgEP, view));
    }
}

TVexaControl *TPlanObjects::ShapeAt(const QPointF &viewPos) const
{
    // Walks both lists from their ends, taking the higher z first, so the topmost match wins.
    // Hidden objects are skipped, so an object lying beneath one can still be hit.
    int i = FLines.Count() - 1, j = FCircles.Count() - 1;
    while (i >= 0 || j >= 0) {
        TVexaControl *s;
        if (j < 0 || (i >= 0 && FLines[i]->ZOrder() > FCircles[j]->ZOrder()))
            s = FLines[i--];
        else
            s = FCircles[j--];
        if (s->Visible() && s->HitTest(viewPos))
            return s;
    }
    return nullptr;
}

namespace
{
// Segments in a row with the same opaque pen go to the painter in one call: the pixels are those
// of drawing them one by one (an opaque stroke over the same colour changes nothing), without
// the cost of a pen change and a call per object.
class SegmentBatch
{
public:
    explicit SegmentBatch(QPainter &painter) : m_painter(painter) { m_lines.reserve(256); }
    ~SegmentBatch() { flush(); }

    // False when the segment must be drawn on its own (a dot, a see-through pen).
    bool add(const TVexaLineBase &s)
    {
        const QPen &pen = s.Pen();
        const QPoint a = roundHalfEven(s.StartView());
        const QPoint b = roundHalfEven(s.EndView());
        // Zero-length, translucent or dashed segments are handed back to be drawn with their own
        // Paint.
        if (a == b || pen.color().alpha() != 255 || pen.style() != Qt::SolidLine)
            return false;
        // A pen change first draws the run collected so far, which keeps the order of painting.
        if (!m_lines.empty() && !(pen == m_pen))
            flush();
        if (m_lines.empty())
            m_pen = pen;
        m_lines.emplace_back(a, b);
        return true;
    }
    void flush()
    {
        if (m_lines.empty())
            return;
        m_painter.setPen(m_pen);
        m_painter.drawLines(m_lines.data(), int(m_lines.size()));
        m_lines.clear();
    }

private:
    QPainter &m_painter;
    QPen m_pen;
    std::vector<QLine> m_lines;
};
} // namespace

namespace
{
bool opaqueSolid(const QPen &pen)
{
    // The pen's brush must also be a solid pattern; a gradient or texture pen fails the check even
    // if its colour is opaque.
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255;
}

bool opaqueSolid(const QBrush &brush)
{
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
}
} // namespace

bool TPlanObjects::paintsOpaque() const
{
    // A segment always strokes, so its pen is always checked. A marker's NoPen or NoBrush draws
    // nothing and passes.
    for (const auto &l : FLines)
        if (l->Visible() && !opaqueSolid(l->Pen()))
            return false;
    for (const auto &c : FCircles) {
        if (!c->Visible())
            continue;
        if (c->Pen().style() != Qt::NoPen && !opaqueSolid(c->Pen()))
            return false;
        if (c->Brush().style() != Qt::NoBrush && !opaqueSolid(c->Brush()))
            return false;
    }
    return true;
}

void TPlanObjects::Paint(QPainter &painter, const QRect &exposed,
                         const std::function<bool(const QRect &)> &wanted) const
{
    // Cut-outs are hatched under every object, so their outlines and markers stay on top.
    const auto viewEnds = [](const TVexaLine &l) {
        return QLine(roundHalfEven(l.StartView()), roundHalfEven(l.EndView()));
    };
    // All hatching is done before any object is painted, whatever the objects' z values.
    for (const TCutOutline &o : CutOutOutlines(FLines, viewEnds))
        PaintCutOutHatch(painter, o, kCutOutHatchSpacing, 1, exposed);
    SegmentBatch batch(painter);
    int i = 0, j = 0;
    const int nl = FLines.Count(), nc = FCircles.Count();
    while (i < nl || j < nc) {
        if (j >= nc || (i < nl && FLines[i]->ZOrder() < FCircles[j]->ZOrder())) {
            const TVexaLine *s = FLines[i++];
            if (!s->Visible())
                continue;
            const QRect area = s->PaintRect();
            // add returning true means the segment was queued and is drawn by a later flush or by
            // the batch's destructor.
            if (!area.intersects(exposed) || (wanted && !wanted(area)) || batch.add(*s))
                continue;
            // Pending segments lie below this one in z, so they must reach the painter first.
            batch.flush();
            s->Paint(painter);
        } else {
            const TVexaCircle *s = FCircles[j++];
            if (!s->Visible())
                continue;
            const QRect area = s->PaintRect();
            if (!area.intersects(exposed) || (wanted && !wanted(area)))
                continue;
            // The same rule as for segments: queued lower segments are drawn before this marker.
            batch.flush();
            if (const QImage *sprite = markerSprite(*s, area))
                painter.drawImage(area.topLeft(), *sprite);
            else
                s->Paint(painter);
        }
    }
}

const QImage *TPlanObjects::markerSprite(const TVexaCircle &s, const QRect &area) const
{
    // Only opaque colours: a copy then sets exactly the pixels drawing would set.
    const QPen &pen = s.Pen();
    const QBrush &brush = s.Brush();
    const bool penOpaque = pen.style() == Qt::NoPen || (pen.style() == Qt::SolidLine && pen.color().alpha() == 255);
    const bool brushOpaque =
        brush.style() == Qt::NoBrush || (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255);
    // Markers larger than 256 pixels on either side are never cached.
    if (!penOpaque || !brushOpaque || area.width() > 256 || area.height() > 256)
        return nullptr;
    // Everything the drawing depends on, relative to the painted area.
    const QRect bounds = s.BoundsRect().translated(-area.topLeft());
    // The key holds the eleven values that decide the pixels, stored as raw bytes. The sprite's
    // position is not part of it, because bounds are taken relative to the painted area.
    const qint32 key[] = {area.width(),       area.height(),       bounds.x(),           bounds.y(),
                          bounds.width(),     bounds.height(),     int(pen.style()),     pen.width(),
                          int(pen.color().rgba()), int(brush.style()), int(brush.color().rgba())};
    const QByteArray k(reinterpret_cast<const char *>(key), sizeof key);
    auto it = m_markerSprites.constFind(k);
    if (it != m_markerSprites.constEnd())
        return &*it;
    // The cache is limited by throwing all of it away. Paint uses the returned pointer at once,
    // before the next call can clear or grow the hash.
    if (m_markerSprites.size() >= 512) // zoomed through many sizes
        m_markerSprites.clear();
    QImage sprite(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels the marker does not set stay transparent, so the plan shows through when the sprite
    // is drawn.
    sprite.fill(Qt::transparent);
    {
        QPainter p(&sprite);
        // Drawn unsmoothed, as Paint draws everything else.
        p.setRenderHint(QPainter::Antialiasing, false);
        // Shifts the marker's view position so the painted area's corner falls on the sprite's
        // 0,0.
        p.translate(-area.topLeft());
        s.Paint(p);
    }
    return &*m_markerSprites.insert(k, sprite);
}

void TPlanObjects::forEachInPaintOrder(const std::function<void(TVexaControl *)> &f) const
{
    mergeForward(FLines, FCircles, f);
}

TVexaLine *TPlanObjects::FindLineByItemID(int itemID) const
{
    // Searches from the end, so of several objects with one ID the topmost is returned.
    for (int i = FLines.Count() - 1; i >= 0; --i)
        if (FLines[i]->Data.ID == itemID)
            return FLines[i];
    return nullptr;
}

TVexaCircle *TPlanObjects::FindCircleByItemID(int itemID) const
{
    for (int i = FCircles.Count() - 1; i >= 0; --i)
        if (FCircles[i]->Data.ID == itemID)
            return FCircles[i];
    return nullptr;
}

int TPlanObjects::RemoveLinesOfMultiLine(int multiLineID)
{
    UpdateScope batch(*this);
    int removed = 0;
    // Going backwards keeps erasures from shifting indexes not yet visited; the batch turns every
    // detach repaint into one.
    for (int i = FLines.Count() - 1; i >= 0; --i) {
        if (FLines[i]->Data.MultiLineID == multiLineID) {
            FLines.Delete(i);
            ++removed;
        }
    }
    return removed;
}

// The inverse of copyItem: view geometry is turned back into image pixels using the current view.
void StoreOrgGeometry(TVexaControl &shape, const TViewTransform &view)
{
    TVexaShapeData *d = shape.ShapeData();
    // Objects without shape data are left untouched.
    if (!d)
        return;
    const QPoint o = view.origin();
    d->Scale = float(view.zoomFactor());
    d->OrgLeft = roundHalfEven(view.unscale(shape.Left() - o.x()));
    d->OrgTop = roundHalfEven(view.unscale(shape.Top() - o.y()));
    d->OrgWidth = roundHalfEven(view.unscale(shape.Width()));
    d->OrgHeight = roundHalfEven(view.unscale(shape.Height()));
    // Only segments have end points; for a marker the cast gives null.
    if (auto *line = dynamic_cast<TVexaLineBase *>(&shape)) {
        d->OrgSP = QPointF(roundHalfEven(view.unscale(line->sp().x())), roundHalfEven(view.unscale(line->sp().y())));
        d->OrgEP = QPointF(roundHalfEven(view.unscale(line->ep().x())), roundHalfEven(view.unscale(line->ep().y())));
    }
}
