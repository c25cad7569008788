#include "PlanView.h"

#include "ReducedCopies.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>

namespace
{
constexpr int kMarkerRadius = 12;
// Images at least this large on their shorter side get reduced copies for low zooms.
constexpr int kReduceFrom = 1024;
constexpr int kWheelNotch = 120;
// How long the view is left alone before the shape layer is drawn for the zoom and place shown.
constexpr int kLayerIdleMs = 150;
} // namespace

PlanView::PlanView(QWidget *parent) : QAbstractScrollArea(parent)
{
    m_objects.setHost(this);
    viewport()->setMouseTracking(true);
    // Everything is painted by paintView; nothing has to be cleared first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Dark);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    updateScrollBars();
    m_layerTimer = new QTimer(this);
    m_layerTimer->setSingleShot(true);
    m_layerTimer->setInterval(kLayerIdleMs);
    connect(m_layerTimer, &QTimer::timeout, this, &PlanView::drawLayerWhenIdle);
}

PlanView::~PlanView()
{
    if (m_stopReducing)
        *m_stopReducing = true;
    m_objects.setHost(nullptr);
}

void PlanView::dropReducedCopies()
{
    if (m_stopReducing)
        *m_stopReducing = true;
    m_stopReducing.reset();
    m_reduced.clear();
}

void PlanView::prepareReducedCopies()
{
    // Already made or on their way; small images paint fast enough as they are.
    if (m_stopReducing || m_image.isNull() || std::min(m_image.width(), m_image.height()) < kReduceFrom)
        return;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopReducing = stop;
    QPointer<PlanView> view(this);
    const QImage image = m_image; // shared, never written while shared: the copy stays valid
    QThreadPool::globalInstance()->start([view, image, stop] {
        std::vector<QImage> levels = ReducedCopies::build(image, stop.get());
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            qApp,
            [view, stop, levels = std::move(levels)]() mutable {
                // Still the image they were made from?
                if (!view || stop->load() || view->m_stopReducing != stop)
                    return;
                view->m_reduced = std::move(levels);
                view->viewport()->update();
            },
            Qt::QueuedConnection);
    });
}

void PlanView::setImage(const QImage &image)
{
    m_image =
        image.isNull() || image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    dropReducedCopies();
    layerChanged(QRect());
    m_adjusting = true;
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_adjusting = false;
    transformChanged();
}

QPoint PlanView::bitmapOrigin() const
{
    return QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void PlanView::setScrollPosition(const QPoint &pos)
{
    m_adjusting = true;
    horizontalScrollBar()->setValue(pos.x());
    verticalScrollBar()->setValue(pos.y());
    m_adjusting = false;
    if (bitmapOrigin() != m_lastOrigin)
        transformChanged();
}

QSize PlanView::contentSize() const
{
    // Kept inside the scroll bars' int range however far the zoom goes.
    auto side = [this](int pixels) {
        const qint64 v = (qint64(pixels) * m_percent + 99) / 100;
        return int(std::min<qint64>(v, INT_MAX / 2));
    };
    return QSize(side(m_image.width()), side(m_image.height()));
}

void PlanView::updateScrollBars()
{
    const QSize content = contentSize();
    // The view's room as it will be once the bars needed are shown, not as the bars shown now
    // leave it: bars left from a larger zoom would otherwise keep each other for a plan that
    // fits without them.
    const QSize full = maximumViewportSize();
    bool needH = content.width() > full.width();
    bool needV = content.height() > full.height();
    const int hBar = horizontalScrollBar()->sizeHint().height();
    const int vBar = verticalScrollBar()->sizeHint().width();
    if (needH && !needV)
        needV = content.height() > full.height() - hBar;
    if (needV && !needH)
        needH = content.width() > full.width() - vBar;
    const QSize vp(full.width() - (needV ? vBar : 0), full.height() - (needH ? hBar : 0));
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - vp.height()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
}

void PlanView::transformChanged()
{
    m_lastOrigin = bitmapOrigin();
    // The layer is drawn again for a new zoom or place (updateLayer sees them).
    m_followingView = true;
    m_objects.UpdateObjects(transform());
    m_followingView = false;
    m_objectsBoxKnown = false;
    viewport()->update();
    emit viewTransformChanged();
}

bool PlanView::applyZoom(int percent, const QPoint &viewAnchor)
{
    if (percent <= 0)
        percent = 1;
    if (percent == m_percent)
        return false;
    const QPointF anchorImage = viewToImage(viewAnchor);
    m_percent = percent;
    m_adjusting = true;
    updateScrollBars();
    const TViewTransform unscrolled(m_percent, QPoint());
    const QPointF shown = unscrolled.imageToView(anchorImage);
    horizontalScrollBar()->setValue(roundHalfEven(shown.x() - viewAnchor.x()));
    verticalScrollBar()->setValue(roundHalfEven(shown.y() - viewAnchor.y()));
    m_adjusting = false;
    transformChanged();
    return true;
}

void PlanView::setZoomPercent(int percent)
{
    zoomAt(percent, viewport()->rect().center());
}

void PlanView::zoomAt(int percent, const QPoint &viewAnchor)
{
    const bool changed = applyZoom(percent, viewAnchor);
    if (changed || percent != m_percent)
        emit zoomChanged(m_percent);
}

void PlanView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_adjusting = true;
    updateScrollBars();
    m_adjusting = false;
    if (bitmapOrigin() != m_lastOrigin)
        transformChanged();
}

void PlanView::scrollContentsBy(int, int)
{
    if (!m_adjusting)
        transformChanged();
}

void PlanView::CreatePlanObjects(int PlanID, int SectionID, QList<TPlanItemRow> &rows,
                                 const TPlanObjects::PostItemNo &post)
{
    m_objects.CreatePlanObjects(PlanID, SectionID, rows, transform(), post);
}

TVexaControl *PlanView::DrawShape(TPlanItemRow &row, const TPlanObjects::PostItemNo &post)
{
    return m_objects.DrawShape(row, transform(), post);
}

void PlanView::UpdateObjects()
{
    // Asked for when the objects' stored geometry changed, so nothing drawn is kept.
    m_objects.UpdateObjects(transform());
    layerChanged(QRect());
    viewport()->update();
}

// ---- painting

void PlanView::paintEvent(QPaintEvent *event)
{
    if (m_percent < 100)
        prepareReducedCopies();
    QPainter painter(viewport());
    for (const QRect &r : event->region())
        paintView(painter, r);
}

void PlanView::paintView(QPainter &painter, const QRect &exposed) const
{
    painter.save();
    // A plain rectangle clip keeps Qt on its fast scaled blit.
    painter.setClipRect(exposed, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    if (!paintFromFrameCache(painter, exposed)) {
        paintPlan(painter, exposed);
        if (!paintShapeLayer(painter, exposed))
            m_objects.Paint(painter, exposed);
    }
    if (m_preview)
        m_preview(painter, exposed);
    if (m_overlay)
        m_overlay(painter, exposed);

    if (m_markerShown && markerRect().intersects(exposed)) {
        const QPoint c = markerViewPos();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(230, 0, 0), 3));
        painter.drawEllipse(c, kMarkerRadius, kMarkerRadius);
        painter.setPen(QPen(QColor(230, 0, 0), 1));
        painter.drawLine(c.x() - kMarkerRadius - 6, c.y(), c.x() + kMarkerRadius + 6, c.y());
        painter.drawLine(c.x(), c.y() - kMarkerRadius - 6, c.x(), c.y() + kMarkerRadius + 6);
    }
    painter.restore();
}

PlanView::FrameKey PlanView::frameKey() const
{
    return FrameKey{m_percent,
                    bitmapOrigin(),
                    viewport()->size(),
                    m_image.cacheKey(),
                    ReducedCopies::levelFor(m_percent, int(m_reduced.size())),
                    palette().color(QPalette::Dark).rgba()};
}

bool PlanView::paintFromFrameCache(QPainter &painter, const QRect &exposed) const
{
    const QRect vp = viewport()->rect();
    if (!m_layerEnabled || !vp.contains(exposed) || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    const FrameKey key = frameKey();
    if (!m_frameCacheValid || !(m_frameKey == key)) {
        m_frameCacheValid = false;
        // Made once the layer holds every object shown: the plan as a whole frame draws it,
        // and the layer over it.
        if (!layerComplete())
            return false;
        if (m_frameCache.size() != vp.size())
            m_frameCache = QImage(vp.size(), QImage::Format_RGB32);
        QPainter cp(&m_frameCache);
        cp.setClipRect(vp);
        cp.setRenderHint(QPainter::Antialiasing, false);
        cp.setRenderHint(QPainter::SmoothPixmapTransform, false);
        paintPlan(cp, vp);
        if (!paintShapeLayer(cp, vp))
            return false;
        m_frameKey = key;
        m_frameCacheValid = true;
    }
    painter.drawImage(exposed.topLeft(), m_frameCache, exposed);
    return true;
}

bool PlanView::layerComplete() const
{
    if (m_layerPercent != m_percent || m_layerRect != viewport()->rect().translated(-bitmapOrigin()) ||
        !m_objectsBoxKnown)
        return false;
    // Every tile where objects are.
    const QRect need = tilesOf(m_objectsBox & m_layerRect) & m_tiles;
    for (int ty = need.top(); ty <= need.bottom(); ++ty)
        for (int tx = need.left(); tx <= need.right(); ++tx)
            if (!m_tileDrawn[size_t((ty - m_tiles.top()) * m_tiles.width() + tx - m_tiles.left())])
                return false;
    return true;
}

void PlanView::paintPlan(QPainter &painter, const QRect &exposed) const
{
    const TViewTransform t = transform();
    const QPoint o = t.origin();
    const QRect shown(o, contentSize());
    // The plan's last row and column may end part-way into a view pixel, which the scaled
    // image may leave unpainted: the background goes under them first.
    const auto whole = [this](int pixels) {
        return int(std::min<qint64>(qint64(pixels) * m_percent / 100, INT_MAX / 2));
    };
    const QRect covered(o, m_image.isNull() ? shown.size()
                                            : QSize(whole(m_image.width()), whole(m_image.height())));
    const QColor background = palette().color(QPalette::Dark);
    for (const QRect &r : QRegion(exposed).subtracted(QRegion(covered)))
        painter.fillRect(r, background);

    const QRect visible = exposed & shown;
    if (!visible.isEmpty() && !m_image.isNull()) {
        // Only the source pixels behind the exposed area are scaled.
        const int sx0 = std::clamp(int(std::floor(t.unscale(visible.left() - o.x()))), 0, m_image.width());
        const int sy0 = std::clamp(int(std::floor(t.unscale(visible.top() - o.y()))), 0, m_image.height());
        const int sx1 = std::clamp(int(std::ceil(t.unscale(visible.right() + 1 - o.x()))), 0, m_image.width());
        const int sy1 = std::clamp(int(std::ceil(t.unscale(visible.bottom() + 1 - o.y()))), 0, m_image.height());
        if (sx1 > sx0 && sy1 > sy0) {
            const QRectF source(sx0, sy0, sx1 - sx0, sy1 - sy0);
            // Below 100 % from the nearest reduced copy at least as large as the view: far fewer
            // pixels to pass over, and averaged rather than picked. At 100 % and above, the
            // plan's own pixels.
            const int level = ReducedCopies::levelFor(m_percent, int(m_reduced.size()));
            if (level == 0) {
                painter.drawImage(t.imageToView(source), m_image, source);
            } else {
                const double f = 1.0 / (1 << level);
                const QRectF reduced(source.x() * f, source.y() * f, source.width() * f, source.height() * f);
                painter.drawImage(t.imageToView(source), m_reduced[size_t(level - 1)], reduced);
            }
        }
    }

}

void PlanView::setShapeLayerEnabled(bool on)
{
    // What the layer holds stays, kept up to date by the changes told meanwhile.
    m_layerEnabled = on;
    m_frameCacheValid = false;
    viewport()->update();
}

namespace
{
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

QRect PlanView::tilesOf(const QRect &content)
{
    if (content.isEmpty())
        return QRect();
    const int x0 = floorDiv(content.left(), kLayerTile), y0 = floorDiv(content.top(), kLayerTile);
    const int x1 = floorDiv(content.right(), kLayerTile), y1 = floorDiv(content.bottom(), kLayerTile);
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void PlanView::forgetTiles(const QRect &content) const
{
    const QRect t = tilesOf(content) & m_tiles;
    for (int y = t.top(); y <= t.bottom(); ++y)
        std::fill_n(m_tileDrawn.begin() + (y - m_tiles.top()) * m_tiles.width() + (t.left() - m_tiles.left()),
                    t.width(), quint8(0));
}

void PlanView::layerChanged(const QRect &viewArea)
{
    m_objectsBoxKnown = false;
    m_frameCacheValid = false;
    if (viewArea.isNull()) {
        std::fill(m_tileDrawn.begin(), m_tileDrawn.end(), quint8(0));
        m_layerOpaque = -1;
        m_layerWanted = false;
    } else {
        forgetTiles(viewArea.translated(-bitmapOrigin()));
    }
}

bool PlanView::paintShapeLayer(QPainter &painter, const QRect &exposed) const
{
    // The layer is in device pixels of a plain screen: a scaled painter (a high-density
    // screen) draws the objects itself.
    if (painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    const std::optional<QRect> shown = updateLayer(exposed, true);
    if (!shown)
        return false;
    if (!shown->isEmpty())
        painter.drawImage(shown->topLeft(), m_layer, shown->translated(-bitmapOrigin() - m_layerRect.topLeft()));
    return true;
}

void PlanView::drawLayerWhenIdle()
{
    // Still wanted: nothing was drawn into it since the frame that started the wait.
    if (!m_layerWanted || std::any_of(m_tileDrawn.begin(), m_tileDrawn.end(), [](quint8 d) { return d; }))
        return;
    updateLayer(viewport()->rect(), false);
    // And the frame of plan and layer, which the next repaints copy.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    paintFromFrameCache(p, QRect(0, 0, 1, 1));
}

std::optional<QRect> PlanView::updateLayer(const QRect &exposed, bool forFrame) const
{
    if (!m_layerEnabled)
        return std::nullopt;
    if (m_layerOpaque < 0)
        m_layerOpaque = m_objects.paintsOpaque() ? 1 : 0;
    const QRect vp = viewport()->rect();
    // A layer blends what it holds: only whole opaque pixels come out as drawn. A frame larger
    // than the viewport (never on screen) is drawn directly too.
    if (!m_layerOpaque || !vp.contains(exposed))
        return std::nullopt;
    if (m_objects.FLines.isEmpty() && m_objects.FCircles.isEmpty())
        return QRect();
    const QPoint o = bitmapOrigin();
    const QRect want = vp.translated(-o); // content pixels
    if (m_percent != m_layerPercent || m_layer.size() != want.size()) {
        if (m_layer.size() != want.size()) {
            m_layer = QImage(want.size(), QImage::Format_ARGB32_Premultiplied);
            m_scratch = QImage();
        }
        m_layerRect = want;
        m_layerPercent = m_percent;
        m_tiles = tilesOf(want);
        m_tileDrawn.assign(size_t(m_tiles.width()) * size_t(m_tiles.height()), 0);
        m_layerWanted = false;
    } else if (m_layerRect != want) {
        // Scrolled: Qt cuts the lines crossing the edge of the view before drawing them, so
        // what was drawn for the last place is not what this one would draw.
        m_layerRect = want;
        m_tiles = tilesOf(want);
        m_tileDrawn.assign(size_t(m_tiles.width()) * size_t(m_tiles.height()), 0);
        m_layerWanted = false;
    }
    const bool noneDrawn = std::none_of(m_tileDrawn.begin(), m_tileDrawn.end(), [](quint8 d) { return d; });
    // A whole frame with nothing kept (after a zoom, a scroll or a change of everything) is
    // drawn on the plan: drawing the layer and laying it over would only add to it. The layer is
    // drawn once the view has been left alone for a moment, or by the next frame.
    if (forFrame && noneDrawn && exposed == vp && !m_layerWanted) {
        m_layerWanted = true;
        m_layerTimer->start();
        return std::nullopt;
    }
    // Only where objects are is the layer drawn, cleared and laid over.
    if (!m_objectsBoxKnown) {
        QRect box;
        m_objects.forEachInPaintOrder([&box](TVexaControl *s) {
            if (s->Visible())
                box |= s->PaintRect();
        });
        m_objectsBox = box.translated(-o);
        m_objectsBoxKnown = true;
    }
    const QRect box = m_objectsBox.translated(o) & vp;
    const QRect shown = exposed & box;
    if (shown.isEmpty())
        return QRect();

    // The tiles this frame needs that are not drawn.
    const QRect needTiles = tilesOf(shown.translated(-o)) & m_tiles;
    std::vector<quint8> redraw(m_tileDrawn.size(), 0);
    int missing = 0;
    for (int ty = needTiles.top(); ty <= needTiles.bottom(); ++ty)
        for (int tx = needTiles.left(); tx <= needTiles.right(); ++tx) {
            const size_t k = size_t((ty - m_tiles.top()) * m_tiles.width() + tx - m_tiles.left());
            if (!m_tileDrawn[k]) {
                redraw[k] = 1;
                ++missing;
            }
        }
    if (missing > 0) {
        // Nothing to keep: the objects go straight into the layer.
        QImage &target = noneDrawn ? m_layer : m_scratch;
        if (target.size() != m_layer.size())
            target = QImage(m_layer.size(), QImage::Format_ARGB32_Premultiplied);
        const QPoint layerTopLeft = m_layerRect.topLeft();
        // The tile's part of the layer, in layer pixels.
        const auto tileRect = [&](int tx, int ty) {
            return (QRect(tx * kLayerTile, ty * kLayerTile, kLayerTile, kLayerTile) & m_layerRect)
                .translated(-layerTopLeft);
        };
        const int bpl = int(target.bytesPerLine());
        for (int ty = needTiles.top(); ty <= needTiles.bottom(); ++ty)
            for (int tx = needTiles.left(); tx <= needTiles.right(); ++tx)
                if (redraw[size_t((ty - m_tiles.top()) * m_tiles.width() + tx - m_tiles.left())]) {
                    const QRect r = tileRect(tx, ty);
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        std::memset(target.bits() + qsizetype(y) * bpl + r.left() * 4, 0, size_t(r.width()) * 4);
                }
        const QPoint toLayer = -o - layerTopLeft; // view pixel + toLayer = layer pixel
        // Every object meeting a tile drawn again, whole.
        const auto wanted = [&](const QRect &viewArea) {
            const QRect t = tilesOf(viewArea.translated(-o)) & needTiles;
            for (int ty = t.top(); ty <= t.bottom(); ++ty) {
                const quint8 *row = redraw.data() + (ty - m_tiles.top()) * m_tiles.width();
                for (int tx = t.left(); tx <= t.right(); ++tx)
                    if (row[tx - m_tiles.left()])
                        return true;
            }
            return false;
        };
        {
            QPainter lp(&target);
            lp.setRenderHint(QPainter::Antialiasing, false);
            lp.translate(toLayer);
            // Every object meets a tile to draw when all of them are drawn afresh.
            if (noneDrawn && shown == box)
                m_objects.Paint(lp, vp);
            else
                m_objects.Paint(lp, vp, wanted);
        }
        for (int ty = needTiles.top(); ty <= needTiles.bottom(); ++ty)
            for (int tx = needTiles.left(); tx <= needTiles.right(); ++tx) {
                const size_t k = size_t((ty - m_tiles.top()) * m_tiles.width() + tx - m_tiles.left());
                if (!redraw[k])
                    continue;
                m_tileDrawn[k] = 1;
                if (&target == &m_layer)
                    continue;
                const QRect r = tileRect(tx, ty);
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(m_layer.bits() + qsizetype(y) * bpl + r.left() * 4,
                                m_scratch.constBits() + qsizetype(y) * bpl + r.left() * 4, size_t(r.width()) * 4);
            }
    }
    return shown;
}

void PlanView::setOverlay(std::function<void(QPainter &, const QRect &)> overlay)
{
    m_overlay = std::move(overlay);
    viewport()->update();
}

void PlanView::setPreview(std::function<void(QPainter &, const QRect &)> preview)
{
    m_preview = std::move(preview);
    viewport()->update();
}

void PlanView::shapeAreaChanged(const QRect &viewArea)
{
    // Following a zoom or scroll, what changed is told by transformChanged.
    if (!m_followingView) {
        layerChanged(viewArea);
        m_layerOpaque = -1;
    }
    if (viewArea.isNull())
        viewport()->update();
    else
        viewport()->update(viewArea);
}

void PlanView::shapeRemoved(const TVexaControl *shape)
{
    if (m_hover == shape)
        m_hover = nullptr;
    if (m_pressed == shape) {
        m_pressed = nullptr;
        m_pressLost = true;
    }
    // A marker pointing at a deleted item would point at nothing.
    if (m_markerShown && m_markerTarget == shape)
        hideMarker();
}

// ---- marker

QRect PlanView::markerRect() const
{
    const int r = kMarkerRadius + 8;
    const QPoint c = markerViewPos();
    return QRect(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1);
}

void PlanView::showMarkerAt(const QPoint &viewPos, const TVexaControl *target)
{
    if (m_markerShown)
        viewport()->update(markerRect());
    m_markerImagePos = viewToImage(viewPos);
    m_markerShown = true;
    m_markerTarget = target;
    viewport()->update(markerRect());
}

void PlanView::hideMarker()
{
    if (!m_markerShown)
        return;
    viewport()->update(markerRect());
    m_markerShown = false;
    m_markerTarget = nullptr;
}

// ---- mouse

int PlanView::fitPercent(bool widthOnly) const
{
    if (m_image.isNull())
        return m_percent;
    // The room the view has without scroll bars; Fit needs none.
    const QRect room = contentsRect();
    const qint64 iw = m_image.width(), ih = m_image.height();
    auto fitting = [&](qint64 w, qint64 h) {
        // The largest whole percent at which the zoomed side (rounded up, as contentSize
        // does) still fits.
        qint64 p = w * 100 / iw;
        if (!widthOnly)
            p = std::min(p, h * 100 / ih);
        return int(std::max<qint64>(p, 1));
    };
    const int p = fitting(room.width(), room.height());
    if (!widthOnly || (ih * p + 99) / 100 <= room.height())
        return p;
    // Taller than the view: either the vertical scroll bar takes its share of the width, or
    // the zoom stays low enough for the height to fit without it; the larger of the two.
    const int bar = verticalScrollBar()->sizeHint().width();
    const int withBar = fitting(std::max<qint64>(1, room.width() - bar), room.height());
    const int noBar = int(std::max<qint64>(1, std::min<qint64>(p, room.height() * 100 / ih)));
    return std::max(withBar, noBar);
}

void PlanView::fitToWindow()
{
    zoomAt(fitPercent(false), QPoint());
    setScrollPosition(QPoint(0, 0));
}

void PlanView::fitWidth()
{
    // The image row at the top of the view stays there.
    const double row = viewToImage(QPointF(0, 0)).y();
    zoomAt(fitPercent(true), QPoint());
    setScrollPosition(QPoint(0, roundHalfEven(transform().scale(row))));
}

int PlanView::ctrlWheelPercent(int percent, int angleDelta)
{
    const double factor = std::pow(kCtrlWheelStep, double(angleDelta) / kWheelNotch);
    int next = int(std::lround(percent * factor));
    // Low zooms still move by at least one percent.
    if (next == percent && angleDelta != 0)
        next = percent + (angleDelta > 0 ? 1 : -1);
    return std::max(next, 1);
}

void PlanView::wheelEvent(QWheelEvent *event)
{
    if (m_wheelZoom && (event->modifiers() & Qt::ControlModifier) && event->angleDelta().y() != 0) {
        // Ctrl+wheel: steps in proportion to the zoom, about the cursor.
        m_ctrlWheelRest += event->angleDelta().y();
        // A fine wheel's parts of a notch are taken in eighths, so it glides.
        const int step = kWheelNotch / 8;
        const int used = m_ctrlWheelRest / step * step;
        m_ctrlWheelRest -= used;
        if (used != 0)
            zoomAt(ctrlWheelPercent(m_percent, used), event->position().toPoint());
        event->accept();
        return;
    }
    if (!m_wheelZoom || event->angleDelta().y() == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Fine-grained wheels send parts of a notch; whole notches count.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / kWheelNotch;
    m_wheelRest -= notches * kWheelNotch;
    if (notches != 0)
        zoomAt(m_percent + notches, event->position().toPoint());
    event->accept();
}

void PlanView::setHover(TVexaControl *shape)
{
    if (shape == m_hover)
        return;
    TVexaControl *old = m_hover;
    m_hover = shape;
    if (old)
        emit objectLeft(old);
    // The handler of the leave may have removed the new one.
    if (m_hover == shape && shape)
        emit objectEntered(shape);
}

void PlanView::mousePressEvent(QMouseEvent *event)
{
    const QPoint v = event->position().toPoint();
    // A press with no other button held starts afresh: a release taken by a box that the last
    // press opened never came here, and must not send this press to the object of that one.
    if (event->buttons() == event->button()) {
        m_pressed = nullptr;
        m_pressedPlan = false;
        m_pressLost = false;
    }
    // A second button while one is held goes where the first went.
    if (!m_pressed && !m_pressedPlan && !m_pressLost) {
        TVexaControl *s = m_objects.ShapeAt(v);
        setHover(s);
        if (s && s == m_hover)
            m_pressed = s;
        else
            m_pressedPlan = true;
    }
    if (m_pressed)
        emit objectPressed(m_pressed, event->button(), event->modifiers(), v);
    else if (m_pressedPlan)
        emit planMousePressed(event->button(), event->modifiers(), v, viewToImage(v));
    event->accept();
}

void PlanView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a quick pair is a press like any other (path and area corners).
    mousePressEvent(event);
}

void PlanView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint v = event->position().toPoint();
    if (event->buttons() == Qt::NoButton)
        setHover(m_objects.ShapeAt(v));
    emit planMouseMoved(event->buttons(), event->modifiers(), v, viewToImage(v));
    event->accept();
}

void PlanView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint v = event->position().toPoint();
    TVexaControl *target = m_pressed;
    const bool plan = m_pressedPlan || (!m_pressed && !m_pressLost);
    if (event->buttons() == Qt::NoButton) {
        m_pressed = nullptr;
        m_pressedPlan = false;
        m_pressLost = false;
    }
    if (target)
        emit objectReleased(target, event->button(), event->modifiers(), v);
    else if (plan)
        emit planMouseReleased(event->button(), event->modifiers(), v, viewToImage(v));
    event->accept();
}

bool PlanView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave && !m_pressed)
        setHover(nullptr);
    return QAbstractScrollArea::viewportEvent(event);
}
