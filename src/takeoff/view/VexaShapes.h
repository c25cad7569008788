#pragma once

#include "ShapeMath.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;
class TVexaControl;

// Kind of a take-off item as the ShapeType columns store it.
enum class TShapeType : quint8 { Line = 0, Path = 1, Area = 2, Count = 3, Drop = 4 };

inline bool isSegmentShapeCode(int code)
{
    return code >= 0 && code <= 2;
}
inline bool isMarkerShapeCode(int code)
{
    return code == 3 || code == 4;
}

// What a drawn object knows about its take-off item. Positions are image pixels at 100 %.
struct TVexaShapeData {
    qint32 ID = 0;
    QString Job;
    qint32 SectionID = 0;
    TShapeType ShapeType = TShapeType::Line;
    qint32 MultiLineID = 0;
    bool Kit = false;
    QString UN;
    QPointF MidPoint;
    QString Description;
    float Scale = 1.0f; // zoom factor the view geometry was last computed for
    qint32 OrgLeft = 0;
    qint32 OrgTop = 0;
    qint32 OrgWidth = 0;
    qint32 OrgHeight = 0;
    float RotationAngle = 0;
    QPointF RotationCenter;
    QPointF OrgSP; // segment-local start at 100 %
    QPointF OrgEP; // segment-local end at 100 %
    bool RemovedArea = false; // a segment of a cut-out (drawn hatched)

    bool isSegment() const { return isSegmentShapeCode(int(ShapeType)); }
    bool isMultiLine() const { return ShapeType == TShapeType::Path || ShapeType == TShapeType::Area; }
};

// The label every shape owns; nothing ever gives it a text, so it never shows. Its position
// is what an item's caption columns receive.
struct TVexaCaption {
    int Left = 0;
    int Top = 0;
    QString Text;
    bool AutoSize = true;
    bool Visible = true;
};

// Told by the shapes when something on screen has to be repainted or a shape goes away.
class TShapeHost
{
public:
    virtual ~TShapeHost() = default;
    // A null rectangle means "everything".
    virtual void shapeAreaChanged(const QRect &viewArea) = 0;
    virtual void shapeRemoved(const TVexaControl *shape) = 0;
};

// A windowless object laid over the plan view: bounds in view pixels, a pen and a brush.
// Not a widget: the plan view paints it and routes the mouse to it.
class TVexaControl
{
public:
    virtual ~TVexaControl() = default;
    TVexaControl(const TVexaControl &) = delete;
    TVexaControl &operator=(const TVexaControl &) = delete;

    QString Name; // component name; only for telling objects apart when debugging

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    QRect BoundsRect() const { return QRect(m_left, m_top, m_width, m_height); }
    void SetBounds(int left, int top, int width, int height);
    void SetLeftTop(int left, int top) { SetBounds(left, top, m_width, m_height); }

    const QPen &Pen() const { return m_pen; }
    const QBrush &Brush() const { return m_brush; }
    // Copies the attributes; the object keeps its own pen and brush.
    void SetPen(const QPen &pen);
    void SetBrush(const QBrush &brush);
    int PenWidth() const { return m_pen.width(); }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // Item data; null for objects that are not take-off items.
    virtual TVexaShapeData *ShapeData() { return nullptr; }
    virtual const TVexaShapeData *ShapeData() const { return nullptr; }

    // Paints in view coordinates, without antialiasing (the caller sets the hints).
    virtual void Paint(QPainter &painter) const = 0;
    // The view area painting may touch: the bounds grown by the pen.
    virtual QRect PaintRect() const;
    // Whether the view pixel at viewPos is on the object.
    virtual bool HitTest(const QPointF &viewPos) const = 0;

    // Paint order among all objects of the plan (bigger is on top); set when listed.
    quint64 ZOrder() const { return m_zorder; }

protected:
    TVexaControl(int width, int height) : m_width(width), m_height(height) {}
    // Repaint what the object covered before and covers now.
    void Changed(const QRect &oldPaintRect);

private:
    friend class TPlanObjects;
    int m_left = 0;
    int m_top = 0;
    int m_width = 1; // may be 0 right after loading a degenerate item
    int m_height = 1;
    QPen m_pen{QColor(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin};
    QBrush m_brush{Qt::white};
    bool m_visible = true;
    quint64 m_zorder = 0;
    TShapeHost *m_host = nullptr;
};

// One straight pen stroke from sp to ep, both local to the object's top-left.
class TVexaLineBase : public TVexaControl
{
public:
    TVexaLineBase() : TVexaControl(1, 1) {}

    QPointF sp() const { return m_sp; }
    QPointF ep() const { return m_ep; }
    // Stores the point and repaints only when it differs from the one held.
    void SetSp(const QPointF &p);
    void SetEp(const QPointF &p);

    // The stroke in view coordinates.
    QPointF StartView() const { return QPointF(Left() + m_sp.x(), Top() + m_sp.y()); }
    QPointF EndView() const { return QPointF(Left() + m_ep.x(), Top() + m_ep.y()); }

    void Paint(QPainter &painter) const override;
    QRect PaintRect() const override;
    // On the stroke, or within a few pixels of it.
    bool HitTest(const QPointF &viewPos) const override;

private:
    QPointF m_sp;
    QPointF m_ep;
};

// A segment of a take-off item (Line, Path or Area).
class TVexaLine : public TVexaLineBase
{
public:
    TVexaLine() = default;

    TVexaCaption Caption;
    TVexaShapeData Data; // MultiLineID 0 and Scale 1 to begin with

    TVexaShapeData *ShapeData() override { return &Data; }
    const TVexaShapeData *ShapeData() const override { return &Data; }
};

// The smallest marker drawn on screen, in view pixels: a marker stored smaller (a small sheet
// size, a low zoom) is drawn this wide about its own centre, so what was counted can be seen.
inline constexpr int kMinMarkerDiameter = 12;

// The disc a marker with bounds `box` is drawn as: the box itself, or a disc of at least
// `minDiameter` about the box's centre.
QRect markerDiscRect(const QRect &box, int minDiameter);

// A round marker of a Count or Drop item: a disc in its brush, outlined with its pen. Its bounds
// keep the stored size; it is drawn and hit at kMinMarkerDiameter at least.
class TVexaCircle : public TVexaControl
{
public:
    TVexaCircle() : TVexaControl(10, 10) {}

    TVexaCaption Caption;
    TVexaShapeData Data;

    TVexaShapeData *ShapeData() override { return &Data; }
    const TVexaShapeData *ShapeData() const override { return &Data; }

    // The disc as drawn, in view pixels.
    QRect DrawnRect() const { return markerDiscRect(BoundsRect(), kMinMarkerDiameter); }
    void Paint(QPainter &painter) const override;
    QRect PaintRect() const override;
    // Inside the disc as drawn.
    bool HitTest(const QPointF &viewPos) const override;
};
