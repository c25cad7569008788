// The measure preview's cost against the plan view's frame: 1920x1080 frames of a 9,900 x
// 7,000 drawing with 10,000 objects painted with and without an area being drawn (40 corners
// across the view, its rubber band, dashed closing edge, light fill and running figure), and the
// part a mouse move repaints (the preview's old and new area). Median and best of 30.
#include "Measuring.h"
#include "PlanFixture.h"
#include "PlanView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// An area of 40 corners over most of the view, the cursor at `cursor`.
TMeasurePreview areaPreview(QPointF cursor)
{
    TMeasurePreview pv;
    pv.visible = true;
    pv.tool = TTool::Area;
    pv.pen = QPen(QColor(0, 0, 255), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    for (int i = 0; i < 40; ++i) {
        const double a = i * 2 * M_PI / 40;
        pv.outline << QPointF(960 + 800 * std::cos(a) * (i % 2 ? 0.8 : 1.0), 540 + 450 * std::sin(a));
    }
    pv.outline << cursor;
    pv.hasSegment = true;
    pv.segment = QLineF(pv.outline.at(39), cursor);
    pv.hasClosing = true;
    pv.closing = QLineF(cursor, pv.outline.first());
    pv.segmentQty = Decimal::fromString(QStringLiteral("12.3456"));
    pv.objectQty = Decimal::fromString(QStringLiteral("4321.987"));
    pv.uom = QStringLiteral("Sq");
    pv.lengthUnit = QStringLiteral("m");
    pv.bounds = pv.outline.boundingRect().toAlignedRect().adjusted(-5, -5, 5, 5);
    return pv;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int W = 9900, H = 7000, N = 10000;
    const QImage drawing = makeDrawing(W, H);
    QList<TPlanItemRow> rows = makeTakeoff(N, W, H);

    PlanView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    view.show();
    view.setImage(drawing);
    view.CreatePlanObjects(1, 1, rows);
    view.setZoomPercent(37);
    view.prepareReducedCopies();
    while (!view.reducedCopiesReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QImage frame(1920, 1080, QImage::Format_RGB32);
    const QRect all = frame.rect();
    QPointF cursor(700, 300);
    std::printf("%-6s %16s %16s %20s %12s\n", "zoom", "frame ms", "with preview", "move repaint ms", "preview only");
    double worst = 0;
    int worstZoom = 0;
    for (int zoom : {5, 15, 37, 100, 300, 800}) {
        view.setZoomPercent(zoom);
        const QSize content = view.contentSize();
        view.setScrollPosition(QPoint(content.width() / 2 - 960, content.height() / 2 - 540));
        view.setPreview({});
        const Figures plain = timeIt(30, [&] {
            QPainter p(&frame);
            view.paintView(p, all);
        });
        view.setPreview([&](QPainter &p, const QRect &) { areaPreview(cursor).paint(p, cursor); });
        const Figures with = timeIt(30, [&] {
            QPainter p(&frame);
            view.paintView(p, all);
        });
        // A mouse move: the cursor goes on by a few pixels; what the preview covered before and
        // covers now is painted again.
        int step = 0;
        const Figures move = timeIt(30, [&] {
            const TMeasurePreview before = areaPreview(cursor);
            cursor = QPointF(700 + (step % 50) * 3, 300 + (step % 30) * 2);
            ++step;
            QPainter p(&frame);
            const TMeasurePreview now = areaPreview(cursor);
            const QRect dirty = before.bounds.united(before.labelRect(p.fontMetrics(), cursor))
                                    .united(now.bounds.united(now.labelRect(p.fontMetrics(), cursor)));
            view.paintView(p, dirty);
        });
        const Figures only = timeIt(30, [&] {
            QPainter p(&frame);
            areaPreview(cursor).paint(p, cursor);
        });
        if (with.median > worst) {
            worst = with.median;
            worstZoom = zoom;
        }
        std::printf("%4d %%  %7.2f (%5.2f)  %7.2f (%5.2f)  %9.2f (%5.2f)  %6.3f\n", zoom, plain.median, plain.best,
                    with.median, with.best, move.median, move.best, only.median);
        if (zoom == 100)
            frame.save(QStringLiteral("/tmp/measurepreview_bench_100.png"));
    }
    std::printf("\n(median (best) of 30 frames of 1920 x 1080 with %d objects; at an unchanged place the plan and "
                "its objects are copied from the frame the view keeps, the preview drawn over them; the first frame "
                "after a zoom or scroll, which draws them, is in bench_planview)\n",
                N);
    std::printf("Summary: with an area being drawn the slowest zoom paints a frame in %.2f ms (at %d %%); "
                "a 60 Hz frame is 16.7 ms\n",
                worst, worstZoom);
    return 0;
}
