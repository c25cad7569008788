#pragma once

#include "Area.h"
#include "Calibration.h"
#include "Decimal.h"
#include "ItemAttributes.h"
#include "ShapeMath.h"

#include <QLineF>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QFontMetrics;
class QPainter;
class TdmPlan;
struct TAreaResult;
class TMeasureTool;
class TPlanObjects;
class TTakeoffUndo;
class TVexaControl;

// The tools of the ribbon's "Measure" group.
enum class TTool { Off, Line, Path, Count, Drop, Area };

// A Drop takes its quantity from Depth: with Depth 0 it is refused before anything is stored.
inline const QString kDropWithoutDepthText =
    QStringLiteral("A Drop takes its quantity from Depth, which is 0.\rEnter the length of the drop in Depth, then "
                   "place the Drop.");

// The ShapeType code of a tool's items (0 Line ... 4 Drop); -1 for Off.
int toolShapeType(TTool tool);
// The tool's button name, as the group quantity routine is told which tool finished.
QString toolControlName(TTool tool);

// A clicked point kept where it lies on the plan: the view position less the bitmap origin,
// with the zoom of the moment. Scrolling never moves it and a zoom change is allowed for, while
// at the zoom it was taken it gives back the very view position it came from.
struct TPlanPoint {
    QPointF zoomed;
    int zoomPercent = 100;

    static TPlanPoint fromView(QPointF view, const TViewTransform &transform);
    QPointF toView(const TViewTransform &transform) const;
};

// What the next item takes from the Insert group and the catalogue selection.
struct TItemEntry {
    TItemSource source; // Use db Item, Desc, the picked grid and item
    Decimal cost;
    Decimal fit;
    QString uom = QStringLiteral("Each");
    double depth = 1;  // De&pth: a drop's quantity, an area's multiplier
    QPen pen;          // FStrokeBrush: width and colour of the next objects
    bool snap = false; // S&nap ticked
    int snapAngle = 0; // FSnap, whole degrees
};

// The measure being drawn as the cursor stands: the segment a release (or click) here would
// store, snapped as it will be, and the running figures worked out by the functions that
// compute the stored quantities. Points are view pixels.
struct TMeasurePreview {
    bool visible = false;
    TTool tool = TTool::Off;
    bool hasSegment = false;      // the cursor is off the last point
    QLineF segment;               // drawn as the stored segment will be
    bool hasClosing = false;      // area: the closing edge back to the first corner
    QLineF closing;
    QPolygonF outline;            // area: the corners so far and the cursor
    QPen pen;
    Decimal segmentQty;           // this segment's quantity
    Decimal objectQty;            // line: the segment; path: stored segments and this; area: with the cursor as a corner
    QString uom;                  // the item's unit, said when the plan's unit is not known
    QString lengthUnit;           // the plan's unit of length ("m", "ft"), empty when not known
    double depth = 1;             // an area's multiplier
    Decimal surface;              // area: before the depth, when the depth is not 1
    QRect bounds;                 // everything the preview paints but its label, in view pixels

    // "Segment 12.345 m  Path 45.678 m", "Segment 3.000 m  Area 12.500 m²" (with a depth:
    // "Area 18.750 (12.500 m² × 1.500)"), in the plan's unit; as the status bar shows it.
    QString text() const;
    // The running figure's box beside the cursor, in view pixels.
    QRect labelRect(const QFontMetrics &metrics, QPointF cursor) const;
    // Paints it: an area's outline lightly filled, its closing edge dashed, the segment in the
    // item's pen, and the running figure beside the cursor.
    void paint(QPainter &painter, QPointF cursor) const;
};

// What the measuring needs from the window that hosts it.
class TMeasureHost
{
public:
    virtual ~TMeasureHost();

    virtual TdmPlan &plan() = 0;
    virtual TPlanObjects &objects() = 0;
    // The plan view's zoom and bitmap origin at this moment.
    virtual TViewTransform viewTransform() const = 0;
    virtual const TPlanCalibration &calibration() const = 0;
    virtual TItemEntry itemEntry() const = 0;
    virtual bool projectOpen() const;

    // FMultiLineObjCount: the number of the path or area being drawn; 0 until its first segment
    // is stored, which takes a number no other seat gets.
    virtual int multiLineObjCount() const = 0;
    virtual void setMultiLineObjCount(int count) = 0;
    // The cut-out mode.
    virtual TRemoveArea removeArea() const = 0;
    virtual void setRemoveArea(const TRemoveArea &mode) = 0;

    // Stores the component rows of a kit item; returns how many.
    virtual int storeKitComponents(int kitId, int itemId, int objId, const Decimal &planQty);
    // A run measured while a calibration axis is armed.
    virtual void Calibrate(double pixels) = 0;
    // Selects a tool as the user does: its button, then what choosing it does (chooseTool).
    virtual void selectTool(TTool tool) = 0;
    virtual void setCrossCursor(bool cross);
    virtual void repaintPlan();
};

// The measuring on the plan: the tool chosen, the drawing state, and what a press, a move, a
// release and a finish do. Each finished run becomes a drawn object, a PlanItem row and (for
// the first element of an object) a PlanItemGroup row. Points are view pixels.
class TMeasuring
{
public:
    explicit TMeasuring(TMeasureHost &host);
    ~TMeasuring();
    TMeasuring(const TMeasuring &) = delete;
    TMeasuring &operator=(const TMeasuring &) = delete;

    TMeasureHost &host() const { return m_host; }
    TTool tool() const;

    // A tool became selected (its click handler): a path or an area starts a new object.
    void chooseTool(TTool tool);
    // The focus entered a tool button: a path or area in progress ends here.
    void toolEntered();

    // The plan's mouse.
    void IPlanMouseDown(Qt::MouseButton button, QPointF view);
    void IPlanMouseMove(QPointF view);
    void IPlanMouseUp(Qt::MouseButton button, QPointF view);

    // The mouse on a drawn object.
    void objectPressed(TVexaControl *shape, Qt::MouseButton button, QPointF view);
    void objectReleased(TVexaControl *shape, Qt::MouseButton button, QPointF view);
    void objectEntered(TVexaControl *shape);
    // The right press: asks, then deletes the object (a whole path or area). True when deleted.
    bool deleteObject(TVexaControl *shape);

    // Cut Area: starts a cut-out from the current row of the item grid, or says it is no area.
    void RemoveAreaWithinSelectedObjectClick();

    // --- While drawing ----------------------------------------------------------------------
    // The cursor moved over the plan (or left it: nothing).
    void setCursor(std::optional<QPointF> view) { m_cursor = view; }
    std::optional<QPointF> cursor() const { return m_cursor; }
    // The preview at the cursor (not visible when nothing is being drawn or no cursor is known).
    TMeasurePreview preview() const;
    TMeasurePreview preview(QPointF cursor) const;
    // Backspace: the last point of the path or area being drawn goes, with the segment it
    // made (through the delete path) and the object's quantity so far. False when none.
    bool takeBackPoint();
    // Puts back the point taken back last, as clicking there again does.
    bool redoPoint();
    bool canTakeBackPoint() const;
    bool canRedoPoint() const;
    // "Point of Path: <description>"
    QString pointCaption() const;
    // Esc: a run held down is dropped; a path or area ends as a right press ends it.
    void escape();
    // Undo and redo of the open section.
    TTakeoffUndo &undo() { return *m_undo; }

    // Drawing state. A point that is not set is (-1, -1), as the window's fields show it.
    bool FDrawing = false;
    QPointF startPoint() const { return viewOf(m_start); }
    QPointF endPoint() const { return viewOf(m_end); }
    QPointF areaStartPoint() const { return viewOf(m_areaStart); }
    QPointF areaLastPoint() const { return viewOf(m_areaLast); }
    const TAreaOutline &areaPoints() const { return m_areaPoints; }

    // The steps of a release and a finish.
    void DoDraw(QPointF start, QPointF end, double pixels);
    // One segment of `pixels` view pixels from start to end. Returns the end after snapping.
    QPointF MakeLine(QPointF start, QPointF end, double pixels);
    // One marker whose top-left corner is at the press point.
    void MakeCircle(QPointF start);
    // The closing edge of the area, then no point is set.
    void FinishAreaLine();

private:
    friend class TMeasureTool;
    friend class TPathTool;
    friend class TAreaTool;

    QPointF viewOf(const std::optional<TPlanPoint> &p) const;
    TPlanCalibration calibrationNow(const TViewTransform &t) const;
    // The area drawn so far (closed from its last corner back to its first), as its group and,
    // for a cut-out, the area it is cut from take it.
    TAreaResult areaSoFar() const;
    // The group quantity of the path or area just finished. Skipped when the last item stored
    // belongs to another path or area, whose quantity must not be overwritten.
    void populate(bool area);
    // The closing edge and the quantity of the area, in one action.
    void finishArea();
    void finishAndRestart();
    void clearRemoveArea();
    int nextItemNo() const;
    TAreaResult areaOf(const TAreaOutline &outline) const;
    // The path or area being drawn was ended (or left): it goes on the undo stack as one object.
    void closeObjectInProgress();

    // One click of the path or area being drawn, as Backspace takes it back.
    struct TPointRecord {
        TPlanPoint press;
        std::optional<TPlanPoint> release;
        std::optional<TPlanPoint> start, end, areaStart, areaLast; // the drawing state before it
        bool cornerAdded = false;
        int segmentId = 0; // the segment it stored, 0 for none
        int objId = 0;
        Decimal qty;
        QString description;
    };

    TMeasureHost &m_host;
    std::unique_ptr<TMeasureTool> m_tool;
    std::optional<TPlanPoint> m_start, m_end, m_areaStart, m_areaLast;
    TAreaOutline m_areaPoints;
    QList<TPointRecord> m_points;          // the clicks of the path or area being drawn
    QList<TPointRecord> m_redoPoints;      // taken back, last first out
    int m_pointsObjId = 0;
    bool m_replaying = false;
    bool m_closingEdge = false;
    std::optional<QPointF> m_cursor;
    std::unique_ptr<TTakeoffUndo> m_undo;
};
