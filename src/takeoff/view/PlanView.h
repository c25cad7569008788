#pragma once

#include "ExportRender.h"
#include "PlanObjects.h"
#include "ShapeMath.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// The plan image at the zoom of the Zoom% box, anchored at the top-left (so the bitmap origin
// is never positive), nearest-neighbour, with scroll bars, the drawn objects of the section on
// top and a marker that points at an item. It owns the view <-> image mapping; the objects
// follow every zoom and scroll by themselves (UpdateObjects).
//
// Mouse routing: a press on an object goes to the topmost object under the cursor
// (objectPressed) and that object also gets the release (objectReleased); anywhere else
// the plan gets them (planMousePressed / planMouseReleased). planMouseMoved comes for every
// move. Positions are view pixels (viewport coordinates); the plan signals also give the
// image position.
class PlanView : public QAbstractScrollArea, private TShapeHost
{
    Q_OBJECT
public:
    explicit PlanView(QWidget *parent = nullptr);
    ~PlanView() override;

    // The plan image; kept as Format_RGB32 (other formats are converted). Scrolls to the top-left.
    void setImage(const QImage &image);
    void clearImage() { setImage(QImage()); }
    const QImage &image() const { return m_image; }
    // Reduced copies of a large image for painting below 100 %: made in the background the first
    // time the view is painted below 100 % (or when asked here), and dropped with the image.
    // Until they are there, the image itself is painted.
    void prepareReducedCopies();
    bool reducedCopiesReady() const { return !m_reduced.empty(); }

    // Zoom percentage; a value <= 0 becomes 1. Keeps the image point at the centre of the
    // view where it was. Emits zoomChanged when the zoom differs from the value asked for
    // or from the previous one.
    void setZoomPercent(int percent);
    // The same, keeping the image point under a view position in place.
    void zoomAt(int percent, const QPoint &viewAnchor);
    int zoomPercent() const { return m_percent; }
    double zoomFactor() const { return m_percent / 100.0; }
    // Fit: the zoom that shows the whole image in the view (Fit), or its whole width (Fit
    // width), in whole percent and never more than fits; Fit also scrolls to the top-left,
    // Fit width keeps the image row at the top of the view.
    int fitPercent(bool widthOnly) const;
    void fitToWindow();
    void fitWidth();
    // Ctrl+wheel: one notch zooms by this factor about the cursor; finer wheels in proportion.
    static constexpr double kCtrlWheelStep = 1.189207115; // 2^(1/4): four notches double it
    static int ctrlWheelPercent(int percent, int angleDelta);

    // View position of the image's top-left pixel: (0, 0) unscrolled, negative when scrolled.
    QPoint bitmapOrigin() const;
    QPoint scrollPosition() const { return -bitmapOrigin(); }
    void setScrollPosition(const QPoint &pos);
    // Size of the zoomed image in view pixels.
    QSize contentSize() const;
    TViewTransform transform() const { return TViewTransform(m_percent, bitmapOrigin()); }

    QPointF viewToImage(const QPointF &v) const { return transform().viewToImage(v); }
    QPointF imageToView(const QPointF &p) const { return transform().imageToView(p); }
    QPoint viewToImagePoint(const QPointF &v) const { return transform().viewToImagePoint(v); }
    QPoint imageToViewPoint(const QPointF &p) const { return transform().imageToViewPoint(p); }

    // The drawn objects (FLines, FCircles, FObjCount, FCircleSize) painted by this view.
    TPlanObjects &objects() { return m_objects; }
    const TPlanObjects &objects() const { return m_objects; }
    // The object operations with this view's zoom and origin.
    void CreatePlanObjects(int PlanID, int SectionID, QList<TPlanItemRow> &rows,
                           const TPlanObjects::PostItemNo &post = {});
    TVexaControl *DrawShape(TPlanItemRow &row, const TPlanObjects::PostItemNo &post = {});
    void UpdateObjects();
    // Suspend and resume repainting while several objects change (nests).
    void beginUpdate() { m_objects.BeginUpdate(); }
    void endUpdate() { m_objects.EndUpdate(); }
    // The topmost object under a view pixel.
    TVexaControl *shapeAt(const QPoint &viewPos) const { return m_objects.ShapeAt(viewPos); }

    // The marker pointing at an item: placed at a view position (an object's Left, Top), it
    // stays on that image point through zoom and scroll, is drawn above everything and
    // takes no mouse events. Given the object it points at, it goes when that object goes.
    void showMarkerAt(const QPoint &viewPos, const TVexaControl *target = nullptr);
    void hideMarker();
    bool isMarkerVisible() const { return m_markerShown; }
    QPoint markerViewPos() const { return imageToViewPoint(m_markerImagePos); }
    QPointF markerImagePos() const { return m_markerImagePos; }

    // The mouse wheel changes the zoom by 1 per notch (on by default; the main window turns it
    // off while no project is open, and the wheel then scrolls).
    void setWheelZoomEnabled(bool on) { m_wheelZoom = on; }
    bool wheelZoomEnabled() const { return m_wheelZoom; }

    // The marked-up plan at the image's resolution (the export's picture).
    QImage renderExport(bool snap, int snapAngle) const
    {
        return RenderExportImage(m_image, m_objects, transform(), snap, snapAngle);
    }

    // Painted over the plan and its objects, in view pixels, and never exported: the passing
    // marks of a command at work (Count Similar's proposals). An empty function paints nothing.
    void setOverlay(std::function<void(QPainter &painter, const QRect &exposed)> overlay);
    // The measure being drawn (its rubber band and running figure), painted above the objects
    // and below the overlay, never exported. An empty function paints nothing.
    void setPreview(std::function<void(QPainter &painter, const QRect &exposed)> preview);

    // Paints the exposed part of the view (image, objects, marker) as the viewport shows it;
    // public so a frame can be rendered into an image offscreen.
    void paintView(QPainter &painter, const QRect &exposed) const;

    // The objects are kept drawn for the zoom and place shown in a see-through layer the size of
    // the viewport, laid over the plan: a frame draws again only what changed (every change of an
    // object tells the view), so repaints while measuring, hovering or pointing at an item cost
    // little. The first frame after a zoom or scroll draws the objects on the plan; the layer is
    // drawn once the view is left alone for a moment, or by the next frame. Objects in
    // see-through colours are drawn on the plan every frame, as a layer would blend them twice.
    // On by default; off, every frame draws every object afresh (the layer is kept for later).
    void setShapeLayerEnabled(bool on);
    bool shapeLayerEnabled() const { return m_layerEnabled; }

signals:
    void zoomChanged(int percent);
    // After any zoom or scroll, once the objects have followed.
    void viewTransformChanged();

    void planMousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewPos, QPointF imagePos);
    void planMouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint viewPos, QPointF imagePos);
    void planMouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewPos, QPointF imagePos);

    // The object pointers stay valid during the signal; a handler may remove the object.
    void objectEntered(TVexaControl *shape);
    void objectLeft(TVexaControl *shape);
    void objectPressed(TVexaControl *shape, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewPos);
    void objectReleased(TVexaControl *shape, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint viewPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void shapeAreaChanged(const QRect &viewArea) override;
    void shapeRemoved(const TVexaControl *shape) override;
    void updateScrollBars();
    void transformChanged();
    void setHover(TVexaControl *shape);
    QRect markerRect() const;
    bool applyZoom(int percent, const QPoint &viewAnchor);

    void dropReducedCopies();
    // Lays the shape layer over the exposed area, drawing in it first what is missing; false when
    // the objects must be drawn on the plan instead.
    bool paintShapeLayer(QPainter &painter, const QRect &exposed) const;
    // Draws what the layer lacks for a view area; gives the part of the area where objects are
    // (what to lay over), or nothing when the objects are to be drawn on the plan (for a frame:
    // the first whole frame at a zoom and place).
    std::optional<QRect> updateLayer(const QRect &exposed, bool forFrame) const;
    void drawLayerWhenIdle();
    // The plan image and the background around it, as the viewport shows them.
    void paintPlan(QPainter &painter, const QRect &exposed) const;
    // Copies the exposed area from the frame of plan and layer made for this zoom, place, image
    // and background, making it when the layer holds every object shown; false when there is
    // none.
    bool paintFromFrameCache(QPainter &painter, const QRect &exposed) const;
    bool layerComplete() const;
    // Marks a view area of the layer (everything for a null rectangle) to be drawn again.
    void layerChanged(const QRect &viewArea);

    QImage m_image;
    // Halves, quarters... of m_image for zooms below 100 %; empty until made.
    std::vector<QImage> m_reduced;
    std::shared_ptr<std::atomic<bool>> m_stopReducing; // tells the copies being made for the last image to stop
    int m_percent = 100;
    TPlanObjects m_objects;
    bool m_adjusting = false;
    QPoint m_lastOrigin;

    TVexaControl *m_hover = nullptr;
    TVexaControl *m_pressed = nullptr; // the object holding the mouse while a button is down
    bool m_pressedPlan = false;        // the plan holds it
    bool m_pressLost = false;          // the pressed object went away meanwhile

    bool m_wheelZoom = true;
    int m_wheelRest = 0;

    bool m_markerShown = false;
    QPointF m_markerImagePos;
    const TVexaControl *m_markerTarget = nullptr; // only compared, never followed

    // The shape layer: its pixels, the content area (view pixels less the origin) they cover at
    // m_layerPercent, which of its tiles (squares of the content, kLayerTile wide, numbered from
    // the content's origin) are drawn and up to date, and whether all objects are opaque (-1: not
    // known since the last change). Tiles are drawn again in m_scratch, with every object touching
    // them drawn whole: Qt cuts a line at the clip before drawing it, which moves its pixels, so
    // only a line drawn without a clip of its own comes out as in a frame drawn afresh.
    static constexpr int kLayerTile = 32;
    bool m_layerEnabled = true;
    bool m_followingView = false; // the objects are only following a zoom or scroll
    mutable QImage m_layer;
    mutable QImage m_scratch;
    mutable QRect m_layerRect;
    mutable int m_layerPercent = 0;
    mutable QRect m_tiles; // the tiles meeting m_layerRect
    mutable std::vector<quint8> m_tileDrawn;
    mutable int m_layerOpaque = -1;
    mutable bool m_layerWanted = false; // a whole frame was drawn here without it: the next draws it
    QTimer *m_layerTimer = nullptr;     // draws it when the view is left alone after such a frame
    // The whole frame of plan and layer (no preview, overlay or item marker) and what it was
    // made for; repaints while nothing changes copy from it.
    struct FrameKey {
        int percent = 0;
        QPoint origin;
        QSize size;
        qint64 image = 0;
        int level = 0;
        QRgb background = 0;
        bool operator==(const FrameKey &) const = default;
    };
    FrameKey frameKey() const;
    mutable QImage m_frameCache;
    mutable FrameKey m_frameKey;
    mutable bool m_frameCacheValid = false;
    mutable QRect m_objectsBox;          // where the visible objects paint, content pixels
    mutable bool m_objectsBoxKnown = false;
    // The tiles meeting a content area.
    static QRect tilesOf(const QRect &content);
    void forgetTiles(const QRect &content) const;

    std::function<void(QPainter &, const QRect &)> m_overlay;
    std::function<void(QPainter &, const QRect &)> m_preview;
    int m_ctrlWheelRest = 0;
};
