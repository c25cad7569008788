/*
 * Turns mouse presses on the plan view into stored take-off items: the host passes presses, moves
 * and releases to TMeasuring, which asks the current TMeasureTool what a run means, and the tool
 * calls back into MakeLine, MakeCircle, populate or finishArea. Each stored item goes through a
 * TdmPlan write action first, and only once that returns is its drawn object added to the host's
 * TPlanObjects, so a failed write leaves nothing drawn. For the chaining tools (Path, Area) each
 * click leaves a TPointRecord holding the state before it, which is what Backspace, redo and
 * Escape restore from. closeObjectInProgress turns the clicks of one finished object into a single
 * undo entry. A live preview works out the pending segment and object quantity the same way a
 * release would, and paints them with a label near the cursor.
 */
#include "Measuring.h"

#include "AppError.h"
#include "Measure.h"
#include "MeasureTools.h"
#include "PlanObjects.h"
#include "Prompts.h"
#include "ShapeGeometry.h"
#include "TakeoffItemStore.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>

namespace
{

// What viewOf returns for a point that is not set.
constexpr QPointF kNoPoint(-1, -1);

// Drawn objects keep square ends and mitred joins, as the loaded ones do.
QPen shapePen(const QColor &colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

} // namespace

// Off has no shape and gives -1, so a caller must not store an item for it.
int toolShapeType(TTool tool)
{
    switch (tool) {
    case TTool::Line:
        return int(TShapeType::Line);
    case TTool::Path:
        return int(TShapeType::Path);
    case TTool::Area:
        return int(TShapeType::Area);
    case TTool::Count:
        return int(TShapeType::Count);
    case TTool::Drop:
        return int(TShapeType::Drop);
    case TTool::Off:
        break;
    }
    return -1;
}

// These names are the tool strings TdmPlan's quantity writers take ("rbArea" selects the area
// quantity); Off falls through to "rbOff".
QString toolControlName(TTool tool)
{
    switch (tool) {
    case TTool::Line:
        return QStringLiteral("rblinear");
    case TTool::Path:
        return QStringLiteral("rbPath");
    case TTool::Count:
        return QStringLiteral("rbCount");
    case TTool::Drop:
        return QStringLiteral("rbDrop");
    case TTool::Area:
        return QStringLiteral("rbArea");
    case TTool::Off:
        break;
    }
    return QStringLiteral("rbOff");
}

// Kept relative to the view origin and at the zoom it was taken at, so scrolling never moves the
// point and a later zoom can rescale it.
TPlanPoint TPlanPoint::fromView(QPointF view, const TViewTransform &transform)
{
    return TPlanPoint{view - QPointF(transform.origin()), normalisedZoom(transform.zoomPercent())};
}

// Rescales by the ratio of the zooms, e.g. taken at 100 at (50, 30) and shown at 200 it lands at
// (100, 60) plus the origin.
QPointF TPlanPoint::toView(const TViewTransform &transform) const
{
    const int now = normalisedZoom(transform.zoomPercent());
    const int then = normalisedZoom(zoomPercent);
    // Same zoom: the very position it was taken at, with no rounding on the way.
    const QPointF at = now == then ? zoomed : QPointF(zoomed.x() * now / then, zoomed.y() * now / then);
    return at + QPointF(transform.origin());
}

// --- Host defaults ---------------------------------------------------------------------------------

TMeasureHost::~TMeasureHost() = default;

// plan() is not const, hence the cast; an empty project name means no project is open, and every
// mouse entry point checks this first.
bool TMeasureHost::projectOpen() const
{
    return !const_cast<TMeasureHost *>(this)->plan().FProject.isEmpty();
}

// The default host stores no kit rows and reports 0.
int TMeasureHost::storeKitComponents(int, int, int, const Decimal &)
{
    return 0;
}

void TMeasureHost::setCrossCursor(bool) {}

void TMeasureHost::repaintPlan() {}

// --- Measuring -------------------------------------------------------------------------------------

TMeasuring::TMeasuring(TMeasureHost &host)
    : m_host(host), m_tool(TMeasureTool::make(TTool::Off, *this)), m_undo(std::make_unique<TTakeoffUndo>(host))
{
}

// Defaulted here, where TMeasureTool and TTakeoffUndo are complete types for the unique_ptr
// members.
TMeasuring::~TMeasuring() = default;

TTool TMeasuring::tool() const
{
    return m_tool->kind();
}

QPointF TMeasuring::viewOf(const std::optional<TPlanPoint> &p) const
{
    return p ? p->toView(m_host.viewTransform()) : kNoPoint;
}

// A copy of the host's calibration set to the current zoom, since the pixels it converts were
// measured at that zoom.
TPlanCalibration TMeasuring::calibrationNow(const TViewTransform &t) const
{
    // Lengths are worked out at the zoom the pixels were measured at.
    TPlanCalibration cal = m_host.calibration();
    cal.setZoom(t.zoomPercent());
    return cal;
}

// The next item number shown in the list, one past the drawn object count: with 7 objects drawn
// the new item is number 8.
int TMeasuring::nextItemNo() const
{
    return m_host.objects().FObjCount + 1;
}

// The object in progress is closed under the old tool first, so its clicks become one undo entry;
// a press still held is dropped rather than released into the new tool.
void TMeasuring::chooseTool(TTool tool)
{
    closeObjectInProgress();
    FDrawing = false;
    m_tool = TMeasureTool::make(tool, *this);
    m_tool->chosen();
}

// Only Path and Area keep an object open between clicks. finish() must run before
// closeObjectInProgress, because finishing an area stores the closing edge and the quantity while
// the point records still name the object.
void TMeasuring::toolEntered()
{
    if (!m_tool->chains())
        return;
    m_end.reset();
    m_host.setCrossCursor(false);
    m_tool->finish();
    closeObjectInProgress();
    if (tool() == TTool::Area)
        clearRemoveArea();
}

// Selecting Off and then the same tool again gives a fresh tool with its object number reset; the
// cut-out is cleared in between so the re-chosen Area starts a plain area.
void TMeasuring::finishAndRestart()
{
    const TTool current = tool();
    m_tool->finish();
    closeObjectInProgress();
    m_host.selectTool(TTool::Off);
    clearRemoveArea();
    m_host.selectTool(current);
}

void TMeasuring::clearRemoveArea()
{
    m_host.setRemoveArea(TRemoveArea());
}

// Right press ends a Path or Area object; a left press is ignored while one is still held
// (FDrawing) or with no tool.
void TMeasuring::IPlanMouseDown(Qt::MouseButton button, QPointF view)
{
    if (!m_host.projectOpen())
        return;
    if (button == Qt::RightButton) {
        if (m_tool->chains())
            finishAndRestart();
        return;
    }
    if (button != Qt::LeftButton || FDrawing || tool() == TTool::Off)
        return;
    m_host.setCrossCursor(true);
    const TPlanPoint p = TPlanPoint::fromView(view, m_host.viewTransform());
    // A chaining tool with a previous end continues from where the last run ended; otherwise this
    // press is the start of a new run and of a new area outline.
    const bool continuing = m_tool->chains() && m_end.has_value();
    // The state before the click, so that taking the click back or escaping it can restore it
    // exactly.
    TPointRecord record;
    record.press = p;
    record.start = m_start;
    record.end = m_end;
    record.areaStart = m_areaStart;
    record.areaLast = m_areaLast;
    // Compared after press() to learn whether the tool added an area corner for this click.
    const int corners = m_areaPoints.count();
    if (!continuing)
        m_start = m_areaLast = p;
    m_end = p;
    FDrawing = true;
    m_tool->press(p);
    if (m_tool->chains()) {
        // A new click makes the points taken back stale.
        if (!m_replaying)
            m_redoPoints.clear();
        record.cornerAdded = m_areaPoints.count() > corners;
        m_points.append(record);
    }
}

// The area a cut-out being drawn takes from: its row is locked first by the action that
// writes the cut-out (0 when no cut-out is being drawn).
static int cutParent(const TRemoveArea &cut)
{
    // A cut-out's parent group ID when one is active, which WriteAction locks before writing.
    return cut.active() ? cut.FRemoveArea_ParentID : 0;
}

// The cursor is recorded even when nothing is drawn, so the preview has a position as soon as
// drawing starts.
void TMeasuring::IPlanMouseMove(QPointF view)
{
    m_cursor = view;
    if (!m_host.projectOpen() || !FDrawing)
        return;
    m_host.setCrossCursor(true);
}

// A release only matters for the left button while a press of an active tool is held.
void TMeasuring::IPlanMouseUp(Qt::MouseButton button, QPointF view)
{
    if (!m_host.projectOpen() || button != Qt::LeftButton)
        return;
    m_host.setCrossCursor(false);
    if (!FDrawing || tool() == TTool::Off)
        return;
    // The scope guard ends the press on every exit, including a refusal or a thrown write;
    // non-chaining tools also forget the end so the next press starts afresh.
    m_host.setCrossCursor(true);
    // The drawing ends with this release whatever happens on the way.
    const auto done = qScopeGuard([this] {
        FDrawing = false;
        if (!m_tool->chains())
            m_end.reset();
    });
    // A refused run shows its message and stores nothing; the guard still clears the press.
    if (const std::optional<QString> refused = m_tool->refusal()) {
        prompts().information(*refused);
        return;
    }
    const TViewTransform t = m_host.viewTransform();
    m_end = TPlanPoint::fromView(view, t);
    // The release point is kept with the click's record so that redo can replay the same run.
    if (m_tool->chains() && !m_points.isEmpty())
        m_points.last().release = m_end;
    // With no start the run begins and ends at the release point, giving 0 pixels.
    const QPointF start = m_start ? m_start->toView(t) : view;
    const double pixels = GetLengthFromCoOrdinates(start, view);
    // While calibrating, the run's length feeds the calibration instead of making an item.
    if (m_host.calibration().isCalibrating())
        m_host.Calibrate(pixels);
    else
        DoDraw(start, view, pixels);
}

// Releases from objects arrive here too, so the held press is checked again.
void TMeasuring::DoDraw(QPointF start, QPointF end, double pixels)
{
    if (!FDrawing)
        return;
    m_tool->release(start, end, pixels);
}

// Returns the snapped end in view coordinates; a zero-length run stores nothing and returns p2
// unchanged.
QPointF TMeasuring::MakeLine(QPointF p1, QPointF p2, double pixels)
{
    if (pixels == 0)
        return p2;
    const TViewTransform t = m_host.viewTransform();
    const TItemEntry e = m_host.itemEntry();
    const TPlanCalibration cal = calibrationNow(t);
    const int penWidth = std::max(e.pen.width(), 0);
    // Snapping and pen width only shape the drawn geometry; the quantity below is taken from the
    // unsnapped run.
    const TLineGeometry g = MakeLineGeometry(p1, p2, e.snap, e.snapAngle, penWidth, t.zoomPercent(), t.origin());
    // The quantity is the run as pressed and released, before snapping.
    const double length = cal.PixelsToLength(pixels, GetAngleFromCoOrdinates(p1, p2));

    TdmPlan &dm = m_host.plan();
    TPlanObjects &objects = m_host.objects();
    const int id = dm.GetNextPlanItemID();
    // Any tool other than Path or Area that reaches here (a Line, or none) stores a plain line.
    const TTool kind = tool() == TTool::Path || tool() == TTool::Area ? tool() : TTool::Line;
    const int shapeType = toolShapeType(kind);
    // 0 for a line, and 0 for the first segment of a new path or area, whose number is fetched
    // inside the write action.
    int multiLineId = kind == TTool::Line ? 0 : m_host.multiLineObjCount();
    const TItemAttributes a = itemAttributes(e.source, shapeType, id);
    // Copied now so that the item's cut-out flags and the locked parent come from the same state.
    const TRemoveArea cut = m_host.removeArea();

    TPlanItemData item;
    item.ID = id;
    item.Qty = Decimal::fromDouble(length);
    item.Cost = e.cost;
    item.Fit = e.fit;
    item.ItemNo = nextItemNo();
    item.Description = a.Description;
    item.UN = a.UN;
    item.Kit = a.Kit;
    item.KitID = a.KitID;
    item.ShapeType = shapeType;
    item.Colour = tColorFromColor(e.pen.color());
    item.LineWidth = penWidth;
    item.MultiLineID = multiLineId;
    item.LineType = 1;
    item.LineLength = g.box.width();
    item.DropLength = g.box.height();
    item.PositionX = g.stored.OrgLeft;
    item.PositionY = g.stored.OrgTop;
    item.Width = g.stored.OrgWidth;
    item.Height = g.stored.OrgHeight;
    item.StartX = g.stored.OrgSP.x();
    item.StartY = g.stored.OrgSP.y();
    item.EndX = g.stored.OrgEP.x();
    item.EndY = g.stored.OrgEP.y();
    item.IsRemovedArea = cut.FRemoveArea;
    item.ParentID = cut.FRemoveArea_ParentID;
    item.UOM = e.uom;
    // The segment, its kit rows, its object's group and the object's quantity so far are one
    // action: a session that ends between two clicks keeps what was measured up to then.
    dm.WriteAction([&] {
        // The first segment of a path or area numbers it in the same transaction, so a number
        // is only kept with what was stored under it.
        if (kind != TTool::Line && multiLineId == 0)
            item.MultiLineID = multiLineId = dm.GetNextMultiLineID();
        // The segment and its kit rows are stored under the object number just settled, so the kit
        // rows know which path or area they belong to.
        StoreTakeoffItem(dm, item, [&] { return m_host.storeKitComponents(item.KitID, id, multiLineId, item.Qty); });
        if (kind == TTool::Path) {
            // The path's quantity is rewritten after every segment, so it is right even if the
            // session ends before the object is finished.
            dm.WriteObjectQuantity(multiLineId, toolControlName(TTool::Path));
        } else if (kind == TTool::Area) {
            // The area so far uses the corners clicked up to now; the closing edge is added only
            // when the area is finished.
            const TAreaResult r = areaSoFar();
            dm.WriteObjectQuantity(multiLineId, toolControlName(TTool::Area), &r);
        }
    }, cutParent(cut));

    // The host now holds the object's number, so the next segment joins it instead of starting a
    // new one.
    if (kind != TTool::Line)
        m_host.setMultiLineObjCount(multiLineId);

    // The click's segment, as Backspace takes it back.
    if (kind != TTool::Line && !m_closingEdge && !m_points.isEmpty() && m_points.last().segmentId == 0) {
        m_points.last().segmentId = id;
        m_points.last().objId = m_pointsObjId = multiLineId;
        m_points.last().qty = item.Qty;
        m_points.last().description = a.Description;
    }

    // Drawn only after the write succeeded: if WriteAction threw, control never reaches here and
    // no unsaved line appears.
    auto *line = new TVexaLine;
    line->Data.RemovedArea = item.IsRemovedArea == 1; // hatched, which it must know when listed
    objects.FLines.Add(line);
    ++objects.FObjCount;
    line->Name = QStringLiteral("VexaLine_") + QString::number(id);
    line->Data.ID = id;
    line->Data.ShapeType = TShapeType(shapeType);
    line->Data.MultiLineID = multiLineId;
    line->Data.Description = a.Description;
    line->SetBrush(QBrush(Qt::red, Qt::DiagCrossPattern)); // never shows on a line
    line->SetPen(shapePen(e.pen.color(), penWidth));
    line->SetBounds(g.box.left(), g.box.top(), g.box.width(), g.box.height());
    line->SetSp(g.localStart);
    line->SetEp(g.localEnd);
    line->Data.Scale = float(g.stored.Scale);
    line->Data.OrgLeft = g.stored.OrgLeft;
    line->Data.OrgTop = g.stored.OrgTop;
    line->Data.OrgWidth = g.stored.OrgWidth;
    line->Data.OrgHeight = g.stored.OrgHeight;
    line->Data.OrgSP = g.stored.OrgSP;
    line->Data.OrgEP = g.stored.OrgEP;

    // The next run of a path or area starts where this one was drawn to.
    m_start = m_areaLast = TPlanPoint::fromView(g.end, t);
    // Path and area segments get no undo entry of their own; closeObjectInProgress adds one for
    // the whole object.
    if (kind == TTool::Line)
        m_undo->objectStored(id, false);
    return g.end;
}

// A Count or Drop marker is stored and drawn in one click, with no object number and no cut-out
// fields.
void TMeasuring::MakeCircle(QPointF start)
{
    const TViewTransform t = m_host.viewTransform();
    const TItemEntry e = m_host.itemEntry();
    const TPlanCalibration cal = calibrationNow(t);
    const TMarkerGeometry g = MakeCircleGeometry(start, cal.FCircleSize, t.zoomPercent(), t.origin());

    TdmPlan &dm = m_host.plan();
    TPlanObjects &objects = m_host.objects();
    const int id = dm.GetNextPlanItemID();
    const TTool kind = tool() == TTool::Drop ? TTool::Drop : TTool::Count;
    const int shapeType = toolShapeType(kind);
    const TItemAttributes a = itemAttributes(e.source, shapeType, id);

    TPlanItemData item;
    item.ID = id;
    // A Drop counts its depth (refused earlier when that is 0); a Count counts 1.
    item.Qty = kind == TTool::Drop ? Decimal::fromDouble(e.depth) : Decimal::fromInt(1);
    item.Cost = e.cost;
    item.Fit = e.fit;
    item.ItemNo = nextItemNo();
    item.Description = a.Description;
    item.UN = a.UN;
    item.Kit = a.Kit;
    item.KitID = a.KitID;
    item.ShapeType = shapeType;
    item.Colour = tColorFromColor(e.pen.color());
    item.LineWidth = 2;
    item.MultiLineID = 0;
    item.LineType = 0;
    item.PositionX = g.stored.OrgLeft;
    item.PositionY = g.stored.OrgTop;
    item.Width = g.stored.OrgWidth;
    item.Height = g.stored.OrgHeight;
    item.UOM = e.uom;
    StoreTakeoffItem(dm, item, [&] { return m_host.storeKitComponents(item.KitID, id, 0, item.Qty); });

    auto *circle = new TVexaCircle;
    objects.FCircles.Add(circle);
    ++objects.FObjCount;
    circle->Name = QStringLiteral("VexaCircle_") + QString::number(id);
    circle->Data.ID = id;
    circle->Data.ShapeType = TShapeType(shapeType);
    circle->Data.Description = a.Description;
    circle->SetBrush(QBrush(e.pen.color()));
    circle->SetPen(shapePen(e.pen.color(), 2));
    circle->SetBounds(g.box.left(), g.box.top(), g.box.width(), g.box.height());
    circle->Data.Scale = float(g.stored.Scale);
    circle->Data.OrgLeft = g.stored.OrgLeft;
    circle->Data.OrgTop = g.stored.OrgTop;
    circle->Data.OrgWidth = g.stored.OrgWidth;
    circle->Data.OrgHeight = g.stored.OrgHeight;
    // Each marker is its own undo entry.
    m_undo->objectStored(id, false);
}

// The guard ends the area's drawing state on every exit, including the early return and a failed
// store, so the next click starts a new outline.
void TMeasuring::FinishAreaLine()
{
    const auto done = qScopeGuard([this] {
        FDrawing = false;
        m_areaLast.reset();
        m_areaStart.reset();
        m_start.reset();
        m_end.reset();
        m_host.setCrossCursor(false);
    });
    if (!m_areaLast || !m_areaStart)
        return;
    const TViewTransform t = m_host.viewTransform();
    const QPointF last = m_areaLast->toView(t);
    const QPointF first = m_areaStart->toView(t);
    // A last corner that equals the first gives 0 pixels and no closing edge.
    const double pixels = GetLengthFromCoOrdinates(last, first);
    if (pixels > 0) {
        // Marks the closing edge so MakeLine does not attach it to the last click's record.
        m_closingEdge = true;
        const auto closed = qScopeGuard([this] { m_closingEdge = false; });
        MakeLine(last, first, pixels);
    }
}

TAreaResult TMeasuring::areaSoFar() const
{
    return areaOf(m_areaPoints);
}

// The quantity of any outline at the current zoom and item depth, flagged as a cut-out of the
// host's parent area when one is active.
TAreaResult TMeasuring::areaOf(const TAreaOutline &outline) const
{
    const TViewTransform t = m_host.viewTransform();
    const TRemoveArea cut = m_host.removeArea();
    TAreaResult r;
    r.Quantity = AreaQuantity(outline, calibrationNow(t), m_host.itemEntry().depth);
    r.CutOut = cut.active();
    r.ParentGroupID = cut.FRemoveArea_ParentID;
    return r;
}

// Writes the finished path's or area's quantity; with no item list open there is nothing to write
// to.
void TMeasuring::populate(bool area)
{
    TdmPlan &dm = m_host.plan();
    if (!dm.qryDetail.isOpen())
        return;
    // A positive number means this seat stored at least one segment of the object.
    const int objId = m_host.multiLineObjCount();
    if (objId > 0) {
        // The object this seat drew, by its number: the list's last row may be another seat's.
        const QString name = toolControlName(area ? TTool::Area : TTool::Path);
        const TAreaResult r = area ? areaSoFar() : TAreaResult();
        dm.WriteAction([&] { dm.WriteObjectQuantity(objId, name, area ? &r : nullptr); },
                       area ? cutParent(m_host.removeArea()) : 0);
        // The group list is read again so it shows the quantity just written.
        dm.SelectPlanItemGroups(dm.FProject, dm.FPlanID, dm.FPlanSectionID);
        return;
    }
    // Reached when no number was assigned: the last item row is checked so another path's or
    // area's segments are not counted as this object.
    if (dm.qryDetail.last()) {
        const QVariant multi = dm.qryDetail.value(QStringLiteral("MULTILINEID"));
        // Nothing of this object was stored; the last item is another path's or area's.
        if (!multi.isNull() && multi.toInt() != 0 && multi.toInt() != m_host.multiLineObjCount())
            return;
    }
    // Holds the ID of a single zero-quantity item that PopulatePlanItemGroups deleted, or 0.
    int removed = 0;
    if (!area) {
        removed = dm.PopulatePlanItemGroups(toolControlName(TTool::Path));
    } else {
        const TAreaResult r = areaSoFar();
        removed = dm.PopulatePlanItemGroups(toolControlName(TTool::Area), &r);
    }
    // A single item that measured nothing went with its group: its drawn object goes too.
    if (removed != 0) {
        TPlanObjects &objects = m_host.objects();
        if (TVexaCircle *circle = objects.FindCircleByItemID(removed))
            objects.FCircles.Remove(circle);
        else if (TVexaLine *line = objects.FindLineByItemID(removed))
            objects.FLines.Remove(line);
    }
}

// The closing edge and the area's quantity are written in one action, with the nested actions of
// MakeLine and populate joining it.
void TMeasuring::finishArea()
{
    TPlanObjects &objects = m_host.objects();
    // The drawn line count and object count before the closing edge, so a failure can restore
    // both.
    const int lines = objects.FLines.Count();
    const int count = objects.FObjCount;
    try {
        m_host.plan().WriteAction(
            [this] {
                FinishAreaLine();
                populate(true);
            },
            cutParent(m_host.removeArea()));
    } catch (...) {
        // The closing edge was not kept: nor is its drawn object.
        while (objects.FLines.Count() > lines)
            objects.FLines.Delete(objects.FLines.Count() - 1);
        // Lines added past the saved count are dropped from the end, and the count is set back
        // before the error goes on.
        objects.FObjCount = count;
        throw;
    }
}

// --- Drawn objects ---------------------------------------------------------------------------------

void TMeasuring::objectPressed(TVexaControl *shape, Qt::MouseButton button, QPointF view)
{
    // A right press on a drawn object asks to delete it, whatever tool is chosen.
    if (!m_host.projectOpen() || !shape)
        return;
    if (button == Qt::RightButton) {
        deleteObject(shape);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // With no tool, a left press selects the object's group row: segments of a path or area by
    // object number, other items by item ID.
    if (tool() == TTool::Off) {
        if (const TVexaShapeData *d = shape->ShapeData()) {
            Dataset &groups = m_host.plan().qryItemGroup;
            if (groups.isOpen()) {
                if (d->isSegment() && d->isMultiLine())
                    groups.locate(QStringLiteral("OBJID"), d->MultiLineID);
                else
                    groups.locate(QStringLiteral("ITEMID"), d->ID);
            }
        }
    }
    // Measuring goes on over drawn objects.
    IPlanMouseDown(Qt::LeftButton, view);
}

// The release is handled as a release on the plan itself, so a run can end over a drawn object.
void TMeasuring::objectReleased(TVexaControl *, Qt::MouseButton button, QPointF view)
{
    if (button == Qt::LeftButton)
        IPlanMouseUp(Qt::LeftButton, view);
}

// Hovering a drawn object moves the item list to its row.
void TMeasuring::objectEntered(TVexaControl *shape)
{
    if (!m_host.projectOpen() || !shape || !shape->ShapeData())
        return;
    Dataset &items = m_host.plan().qryDetail;
    if (items.isOpen())
        items.locate(QStringLiteral("ID"), shape->ShapeData()->ID);
}

// Returns whether the object was deleted; a missing shape or a refused question deletes nothing.
bool TMeasuring::deleteObject(TVexaControl *shape)
{
    const TVexaShapeData *d = shape ? shape->ShapeData() : nullptr;
    if (!d)
        return false;
    // A segment of a path or area deletes the whole object, not just the segment.
    const bool multiLine = d->isSegment() && d->isMultiLine();
    const int id = d->ID;
    const int multiLineId = d->MultiLineID;
    const QString question =
        QStringLiteral("Delete ") + d->Description + (multiLine ? QStringLiteral(" ? ") : QStringLiteral(" ?"));
    if (!prompts().yes(question))
        return false;

    TdmPlan &dm = m_host.plan();
    TPlanObjects &objects = m_host.objects();
    // What the delete takes, so that undo can give it back.
    const TObjectRows before = TObjectRows::read(dm, multiLine ? multiLineId : id, multiLine);
    objects.BeginUpdate();
    // The scope guard ends the update batch on every path out, including a failed write.
    const auto done = qScopeGuard([&objects] { objects.EndUpdate(); });
    // The rows go in one action; the drawn objects only once they are gone.
    if (!multiLine) {
        dm.WriteAction([&] {
            dm.DeletePlanItem(id, QStringLiteral("ID"));
            dm.DeletePlanGroupItems(id, QStringLiteral("ItemID"));
        });
        if (auto *line = dynamic_cast<TVexaLine *>(shape))
            objects.FLines.Remove(line);
        else if (auto *circle = dynamic_cast<TVexaCircle *>(shape))
            objects.FCircles.Remove(circle);
        m_undo->objectDeleted(before);
        return true;
    }
    QList<int> segments;
    // Indices are collected from the end backwards, so deleting them in that order never shifts an
    // index still to be deleted.
    for (int i = objects.FLines.Count() - 1; i >= 0; --i)
        if (objects.FLines[i]->Data.MultiLineID == multiLineId)
            segments << i;
    dm.WriteAction([&] {
        for (const int i : segments) {
            dm.DeletePlanItem(objects.FLines[i]->Data.ID, QStringLiteral("ID"));
            dm.DeletePlanGroupItems(multiLineId, QStringLiteral("ObjID"));
        }
    }, dm.CutOutParent(multiLineId, true));
    for (const int i : segments)
        objects.FLines.Delete(i);
    m_undo->objectDeleted(before);
    return true;
}

// --- Cut-out ---------------------------------------------------------------------------------------

void TMeasuring::RemoveAreaWithinSelectedObjectClick()
{
    // The cut-out is taken from the group row currently selected, which must be an Area.
    Dataset &groups = m_host.plan().qryItemGroup;
    const bool hasRow = groups.isOpen() && groups.recNo() >= 0;
    if (!hasRow || groups.isNull(QStringLiteral("SHAPETYPE")) ||
        groups.asInt(QStringLiteral("SHAPETYPE")) != int(TShapeType::Area)) {
        prompts().information(kNotAnAreaText);
        return;
    }
    const int parentId = groups.asInt(QStringLiteral("ID"));
    // A path or area still being drawn ends first, as choosing another tool ends it; its
    // quantity would otherwise never be written.
    toolEntered();
    // Finishing an object can read the group list again and move its current row, so the parent is
    // found again by its ID.
    if (!groups.isOpen() || !groups.locate(QStringLiteral("ID"), parentId)) {
        prompts().information(kNotAnAreaText);
        return;
    }
    TRemoveArea cut;
    // The cut-out starts with the parent's quantity as it is now; the Area tool then draws the
    // hole.
    cut.start(int(TShapeType::Area), parentId, groups.asDecimal(QStringLiteral("QTY")));
    m_host.setRemoveArea(cut);
    m_host.selectTool(TTool::Area);
}

// --- While drawing ---------------------------------------------------------------------------------

void TMeasuring::closeObjectInProgress()
{
    // Clicks that were escaped or refused have no segment; an object without a stored segment
    // makes no undo entry.
    const bool stored = std::any_of(m_points.cbegin(), m_points.cend(), [](const TPointRecord &r) { return r.segmentId != 0; });
    const int objId = m_pointsObjId;
    m_points.clear();
    m_redoPoints.clear();
    // The finished path or area is one action on the undo stack, whatever its number of clicks.
    if (stored)
        m_undo->objectStored(objId, true);
}

// Not while a press is held, since that click has no released run yet.
bool TMeasuring::canTakeBackPoint() const
{
    return m_tool->chains() && !FDrawing && !m_points.isEmpty();
}

bool TMeasuring::canRedoPoint() const
{
    return m_tool->chains() && !FDrawing && !m_redoPoints.isEmpty();
}

bool TMeasuring::takeBackPoint()
{
    if (!canTakeBackPoint())
        return false;
    // The click to take back, and the outline without the corner it added.
    const TPointRecord r = m_points.last();
    TAreaOutline corners;
    const int keep = m_areaPoints.count() - (r.cornerAdded ? 1 : 0);
    for (int i = 0; i < keep; ++i)
        corners.append(m_areaPoints.corners().at(i));
    if (r.segmentId != 0) {
        TdmPlan &dm = m_host.plan();
        // Whether any earlier click of the object stored a segment; if none did, the object's
        // group goes with the last segment.
        const bool others = std::any_of(m_points.cbegin(), m_points.cend() - 1,
                                        [](const TPointRecord &p) { return p.segmentId != 0; });
        // The segment goes as a delete takes it, and the object's quantity is what is left:
        // all in one action. The last segment takes the object's group with it (a cut-out's
        // area gets its quantity back).
        dm.WriteAction([&] {
            dm.DeletePlanItem(r.segmentId, QStringLiteral("ID"));
            if (!others) {
                dm.DeletePlanGroupItems(r.objId, QStringLiteral("ObjID"));
            } else if (tool() == TTool::Area) {
                const TAreaResult area = areaOf(corners);
                dm.WriteObjectQuantity(r.objId, toolControlName(TTool::Area), &area);
            } else {
                dm.WriteObjectQuantity(r.objId, toolControlName(TTool::Path));
            }
        }, tool() == TTool::Area ? cutParent(m_host.removeArea()) : 0);
        // The group list is refreshed so it shows the quantity just written.
        if (dm.qryItemGroup.isOpen())
            dm.qryItemGroup.refresh();
        TPlanObjects &objects = m_host.objects();
        if (TVexaLine *line = objects.FindLineByItemID(r.segmentId))
            objects.FLines.Remove(line);
    }
    // The state before the click is restored and the click waits on the redo list.
    m_points.removeLast();
    m_areaPoints = corners;
    m_start = r.start;
    m_end = r.end;
    m_areaStart = r.areaStart;
    m_areaLast = r.areaLast;
    m_redoPoints.append(r);
    m_host.repaintPlan();
    return true;
}

// Replays the click at its stored plan positions; m_replaying keeps IPlanMouseDown from clearing
// the rest of the redo list.
bool TMeasuring::redoPoint()
{
    if (!canRedoPoint())
        return false;
    const TPointRecord r = m_redoPoints.takeLast();
    m_replaying = true;
    const auto done = qScopeGuard([this] { m_replaying = false; });
    // As the click was made: pressed and released where they were on the plan.
    const TViewTransform t = m_host.viewTransform();
    IPlanMouseDown(Qt::LeftButton, r.press.toView(t));
    // A click with no recorded release replays as a zero-length run at the press point.
    IPlanMouseUp(Qt::LeftButton, (r.release ? *r.release : r.press).toView(t));
    return true;
}

// The caption uses the description of the object's latest stored segment, e.g. "Point of Area:
// Slab".
QString TMeasuring::pointCaption() const
{
    QString description;
    for (const TPointRecord &r : m_points)
        if (!r.description.isEmpty())
            description = r.description;
    return QStringLiteral("Point of ") + (tool() == TTool::Area ? QStringLiteral("Area") : QStringLiteral("Path")) +
           (description.isEmpty() ? QString() : QStringLiteral(": ") + description);
}

void TMeasuring::escape()
{
    if (!m_host.projectOpen())
        return;
    // A held run is dropped; a run of a chaining tool is undone from its record, corner included,
    // when nothing was stored for it.
    if (FDrawing) {
        // The run held down is dropped: nothing of it was stored yet.
        FDrawing = false;
        if (m_tool->chains() && !m_points.isEmpty() && m_points.last().segmentId == 0) {
            const TPointRecord r = m_points.takeLast();
            if (r.cornerAdded) {
                TAreaOutline corners;
                for (int i = 0; i + 1 < m_areaPoints.count(); ++i)
                    corners.append(m_areaPoints.corners().at(i));
                m_areaPoints = corners;
            }
            m_start = r.start;
            m_end = r.end;
            m_areaStart = r.areaStart;
            m_areaLast = r.areaLast;
        } else if (!m_tool->chains()) {
            m_end.reset();
        }
        m_host.repaintPlan();
    }
    // Escape then ends the object for Path and Area, as a right press does.
    if (m_tool->chains())
        finishAndRestart();
}

// Nothing is shown until the cursor has been over the plan.
TMeasurePreview TMeasuring::preview() const
{
    return m_cursor ? preview(*m_cursor) : TMeasurePreview();
}

TMeasurePreview TMeasuring::preview(QPointF cursor) const
{
    TMeasurePreview pv;
    const TTool kind = tool();
    // No preview without a project, without a start, or while calibrating.
    if (!m_host.projectOpen() || !m_start || m_host.calibration().isCalibrating())
        return pv;
    // A Line shows while its press is held; a Path or Area shows between clicks, once a run has
    // ended.
    if (kind == TTool::Line ? !FDrawing : !(m_tool->chains() && m_end))
        return pv;
    const TViewTransform t = m_host.viewTransform();
    const TItemEntry e = m_host.itemEntry();
    const TPlanCalibration cal = calibrationNow(t);
    const int penWidth = std::max(e.pen.width(), 0);
    const QPointF from = m_start->toView(t);
    pv.visible = true;
    pv.tool = kind;
    pv.uom = e.uom;
    // An unknown plan unit leaves lengthUnit empty, and text() falls back to the item's unit of
    // measure.
    switch (cal.planUnit()) {
    case TLengthUnit::Metre:
        pv.lengthUnit = QStringLiteral("m");
        break;
    case TLengthUnit::Foot:
        pv.lengthUnit = QStringLiteral("ft");
        break;
    case TLengthUnit::Unknown:
        break;
    }
    pv.depth = e.depth;
    pv.pen = shapePen(e.pen.color(), penWidth);
    QRectF bounds(from, from);

    // The segment as a release here stores it: snapped the same way, its quantity the run
    // before snapping.
    QPointF next = from;
    const double pixels = GetLengthFromCoOrdinates(from, cursor);
    if (pixels > 0) {
        const TLineGeometry g = MakeLineGeometry(from, cursor, e.snap, e.snapAngle, penWidth, t.zoomPercent(), t.origin());
        const QPointF o = g.box.topLeft();
        pv.hasSegment = true;
        pv.segment = QLineF(o + QPointF(g.localStart), o + QPointF(g.localEnd));
        pv.segmentQty = Decimal::fromDouble(cal.PixelsToLength(pixels, GetAngleFromCoOrdinates(from, cursor)));
        // A closing edge starts from the snapped end, as the next segment would.
        next = g.end;
        bounds |= QRectF(g.box);
        bounds |= QRectF(pv.segment.p1(), pv.segment.p2()).normalized();
    }

    switch (kind) {
    case TTool::Line:
        pv.objectQty = pv.segmentQty;
        break;
    case TTool::Path:
        pv.objectQty = pv.segmentQty;
        // The path so far is the sum of the stored clicks' quantities plus the pending segment.
        for (const TPointRecord &r : m_points)
            pv.objectQty += r.qty;
        break;
    case TTool::Area: {
        // The corners so far and the cursor as the next one, as a click here adds it.
        TAreaOutline outline = m_areaPoints;
        const TPlanPoint c = TPlanPoint::fromView(cursor, t);
        outline.append(TAreaCorner{qRound(c.zoomed.x()), qRound(c.zoomed.y()), c.zoomPercent});
        pv.objectQty = AreaQuantity(outline, cal, e.depth);
        // The bare surface is worked out only when a depth other than 1 multiplies it, for the
        // label's breakdown.
        if (e.depth != 1)
            pv.surface = AreaQuantity(outline, cal, 1);
        for (const TAreaCorner &corner : outline.corners())
            pv.outline << TPlanPoint{QPointF(corner.x, corner.y), corner.zoomPercent}.toView(t);
        bounds |= pv.outline.boundingRect();
        if (m_areaStart) {
            const QPointF first = m_areaStart->toView(t);
            if (GetLengthFromCoOrdinates(next, first) > 0) {
                const TLineGeometry g =
                    MakeLineGeometry(next, first, e.snap, e.snapAngle, penWidth, t.zoomPercent(), t.origin());
                const QPointF o = g.box.topLeft();
                pv.hasClosing = true;
                pv.closing = QLineF(o + QPointF(g.localStart), o + QPointF(g.localEnd));
                bounds |= QRectF(g.box);
                bounds |= QRectF(pv.closing.p1(), pv.closing.p2()).normalized();
            }
        }
        break;
    }
    default:
        break;
    }
    // The repaint area is grown by half the pen plus 3 pixels on each side, e.g. a pen of 4 grows
    // it by 5.
    const int grow = penWidth / 2 + 3;
    pv.bounds = bounds.toAlignedRect().adjusted(-grow, -grow, grow, grow);
    return pv;
}

// Empty when the preview is hidden; other tools give no text either.
QString TMeasurePreview::text() const
{
    if (!visible)
        return QString();
    // Lengths and areas in the plan's unit; without one known, the item's unit as before.
    const QString item = uom.isEmpty() ? QString() : QLatin1Char(' ') + uom;
    const QString length = lengthUnit.isEmpty() ? QString() : QLatin1Char(' ') + lengthUnit;
    const QString segment = QStringLiteral("Segment ") + segmentQty.toString(3) + length;
    switch (tool) {
    case TTool::Line:
        return QStringLiteral("Line ") + objectQty.toString(3) + (lengthUnit.isEmpty() ? item : length);
    case TTool::Path:
        return segment + QStringLiteral("  Path ") + objectQty.toString(3) + (lengthUnit.isEmpty() ? item : length);
    // With a known unit and a depth other than 1 the area shows as the quantity followed by the
    // surface times the depth, e.g. "Segment 1.5 m  Area 12 (6 m² × 2)" with toString(3)
    // formatting each figure.
    case TTool::Area: {
        if (lengthUnit.isEmpty())
            return segment + QStringLiteral("  Area ") + objectQty.toString(3) + item;
        const QString squared = QLatin1Char(' ') + lengthUnit + QChar(0x00B2);
        if (depth == 1)
            return segment + QStringLiteral("  Area ") + objectQty.toString(3) + squared;
        return segment + QStringLiteral("  Area ") + objectQty.toString(3) + QStringLiteral(" (") +
               surface.toString(3) + squared + QStringLiteral(" \u00D7 ") +
               Decimal::fromDouble(depth).toString(3) + QLatin1Char(')');
    }
    default:
        return QString();
    }
}

// The label sits 14 pixels right of and below the cursor, its text box padded by 4 pixels across
// and 2 down.
QRect TMeasurePreview::labelRect(const QFontMetrics &metrics, QPointF cursor) const
{
    constexpr int gap = 14; // from the cursor, clear of its cross
    const QRect r = metrics.boundingRect(text()).adjusted(-4, -2, 4, 2);
    return QRect(QPoint(qRound(cursor.x()) + gap, qRound(cursor.y()) + gap), r.size());
}

// Painter state is saved and restored so the plan's own painting is not affected.
void TMeasurePreview::paint(QPainter &painter, QPointF cursor) const
{
    if (!visible)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The outline is filled faintly only once it has at least three corners and so encloses
    // something.
    if (tool == TTool::Area && outline.size() >= 3) {
        QColor fill = pen.color();
        fill.setAlpha(40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(outline);
    }
    painter.setBrush(Qt::NoBrush);
    if (hasClosing) {
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        painter.drawLine(closing);
    }
    if (hasSegment) {
        painter.setPen(pen);
        painter.drawLine(segment);
    }
    const QString figure = text();
    const QRect label = labelRect(painter.fontMetrics(), cursor);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(QColor(255, 255, 225, 235));
    // The rectangle is shrunk by one pixel so its outline stays inside the label area.
    painter.drawRect(label.adjusted(0, 0, -1, -1));
    painter.drawText(label, Qt::AlignCenter, figure);
    painter.restore();
}
