#pragma once

#include "Area.h"
#include "Calibration.h"
#include "Decimal.h"
#include "ItemAttributes.h"
#include "ShapeMath.h"

#include <QPen>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

class TdmPlan;
struct TAreaResult;
class TMeasureTool;
class TPlanObjects;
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

    TMeasureHost &m_host;
    std::unique_ptr<TMeasureTool> m_tool;
    std::optional<TPlanPoint> m_start, m_end, m_areaStart, m_areaLast;
    TAreaOutline m_areaPoints;
};
