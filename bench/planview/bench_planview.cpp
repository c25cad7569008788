// Paints 1920x1080 frames of the plan view offscreen at zooms from 5 % to 800 % and prints how
// long they take (median and best of 30): the same frame again, the frame that draws the layer, a
// scroll, the first frame after a zoom change and every object drawn without the layer; the image and the shapes apart, and the
// worst zoom. Zooms given as arguments are timed alone (for profiling).
#include "PlanFixture.h"
#include "PlanView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// The machine is shared: its load goes with the figures.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int W = 9900, H = 7000, N = 10000;

    QElapsedTimer t;
    t.start();
    const QImage drawing = makeDrawing(W, H);
    QList<TPlanItemRow> rows = makeTakeoff(N, W, H);
    std::printf("fixture: %dx%d drawing, %lld items, made in %.0f ms\n", W, H, qlonglong(rows.size()),
                t.nsecsElapsed() / 1e6);

    PlanView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    view.show();
    view.setImage(drawing);
    t.restart();
    view.CreatePlanObjects(1, 1, rows);
    std::printf("CreatePlanObjects (%d items): %.2f ms\n", N, t.nsecsElapsed() / 1e6);
    std::printf("viewport %dx%d, frame rendered into a %s image\n\n", view.viewport()->width(),
                view.viewport()->height(), "Format_RGB32");

    QImage frame(1920, 1080, QImage::Format_RGB32);
    const QRect all = frame.rect();
    TPlanObjects none;
    PlanView bare;
    bare.setFrameShape(QFrame::NoFrame);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.resize(1920, 1080);
    bare.show();
    bare.setImage(drawing);
#if __has_include("ReducedCopies.h")
    // The reduced copies for low zooms are made in the background once the view is painted
    // below 100 %; the frames are timed once they are there.
    t.restart();
    view.setZoomPercent(37);
    view.prepareReducedCopies();
    bare.setZoomPercent(37);
    bare.prepareReducedCopies();
    while (!view.reducedCopiesReady() || !bare.reducedCopiesReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("reduced copies made in the background in %.0f ms\n", t.nsecsElapsed() / 1e6);
#endif
    // Zooms to time: those given on the command line, or the whole range.
    std::vector<int> zooms;
    for (int i = 1; i < argc; ++i)
        if (const int z = QByteArray(argv[i]).toInt(); z > 0)
            zooms.push_back(z);
    if (zooms.empty())
        zooms = {5, 10, 15, 25, 37, 50, 75, 100, 150, 200, 300, 400, 800};

    const QByteArray loadBefore = loadAverage();
    std::printf("%-6s %14s %14s %14s %14s %14s %14s %14s %14s %14s %14s %9s\n", "zoom", "again", "layer drawn",
                "scrolled", "scr. no layer", "new zoom", "zoom no layer", "no layer", "image only", "shapes only", "UpdateObjects",
                "hit us");
    auto paintFrame = [&](const PlanView &v) {
        QPainter p(&frame);
        v.paintView(p, all);
    };
    struct Worst {
        double ms = 0;
        int zoom = 0;
        void take(double m, int z)
        {
            if (m > ms) {
                ms = m;
                zoom = z;
            }
        }
    } worstAgain, worstLayerDrawn, worstScrolled, worstNewZoom, worstNoLayer;
    for (int zoom : zooms) {
        view.setZoomPercent(zoom);
        const QSize content = view.contentSize();
        const QPoint centre(content.width() / 2 - 960, content.height() / 2 - 540);
        view.setScrollPosition(centre);
        // The same frame again: copied from the frame of plan and layer made for this place.
        const Figures again = timeIt(30, [&] { paintFrame(view); });
        // A wheel notch's scroll (60 pixels down, and up again at the end of the plan) and its
        // frame: the objects follow, and are drawn on the plan.
        int dir = 60;
        const bool scrolls = view.verticalScrollBar()->maximum() > 0;
        const Figures scrolled = !scrolls ? Figures{} : timeIt(30, [&] {
            const int y = view.scrollPosition().y();
            if (y + dir > view.verticalScrollBar()->maximum() || y + dir < 0)
                dir = -dir;
            view.setScrollPosition(QPoint(view.scrollPosition().x(), y + dir));
            paintFrame(view);
        });
        // The first frame after a zoom change, and the frame after it, which draws the layer
        // where the first did not.
        const int other = zoom >= 400 ? zoom / 2 : zoom * 2;
        const auto zoomBack = [&] {
            view.setZoomPercent(other);
            paintFrame(view);
            view.setZoomPercent(zoom);
            view.setScrollPosition(centre);
        };
        const Figures layerDrawn = timeEach(
            30,
            [&] {
                zoomBack();
                paintFrame(view);
            },
            [&] { paintFrame(view); });
        const Figures newZoom = timeEach(30, zoomBack, [&] { paintFrame(view); });
        // Every object drawn on the plan, as each frame did before there was a layer.
        view.setShapeLayerEnabled(false);
        const Figures scrolledNoLayer = !scrolls ? Figures{} : timeIt(30, [&] {
            const int y = view.scrollPosition().y();
            if (y + dir > view.verticalScrollBar()->maximum() || y + dir < 0)
                dir = -dir;
            view.setScrollPosition(QPoint(view.scrollPosition().x(), y + dir));
            paintFrame(view);
        });
        view.setScrollPosition(centre);
        const Figures noLayer = timeIt(30, [&] { paintFrame(view); });
        const Figures newZoomNoLayer = timeEach(30, zoomBack, [&] { paintFrame(view); });
        const Figures shapes = timeIt(30, [&] {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing, false);
            view.objects().Paint(p, all);
        });
        view.setShapeLayerEnabled(true);
        // The image alone: the same frame of a view without objects.
        bare.setZoomPercent(zoom);
        bare.setScrollPosition(view.scrollPosition());
        const Figures image = timeIt(30, [&] { paintFrame(bare); });
        worstAgain.take(again.median, zoom);
        worstLayerDrawn.take(layerDrawn.median, zoom);
        if (scrolls)
            worstScrolled.take(scrolled.median, zoom);
        worstNewZoom.take(newZoom.median, zoom);
        worstNoLayer.take(noLayer.median, zoom);
        const Figures update = timeIt(20, [&] { view.UpdateObjects(); });
        int hits = 0;
        const Figures hit = timeIt(20, [&] {
            for (int i = 0; i < 100; ++i)
                hits += view.shapeAt(QPoint((i * 37) % 1920, (i * 53) % 1080)) != nullptr;
        });
        char scrolledText[48] = "     -              -        ";
        if (scrolls)
            std::snprintf(scrolledText, sizeof scrolledText, "%6.2f (%5.2f) %6.2f (%5.2f)", scrolled.median,
                          scrolled.best, scrolledNoLayer.median, scrolledNoLayer.best);
        std::printf("%4d %%  %6.2f (%5.2f) %6.2f (%5.2f) %s %6.2f (%5.2f) %6.2f (%5.2f) %6.2f (%5.2f) %6.2f (%5.2f) "
                    "%6.2f (%5.2f) %6.2f (%5.2f) %8.1f\n",
                    zoom, again.median, again.best, layerDrawn.median, layerDrawn.best, scrolledText, newZoom.median,
                    newZoom.best, newZoomNoLayer.median, newZoomNoLayer.best, noLayer.median,
                    noLayer.best, image.median, image.best, shapes.median, shapes.best, update.median, update.best,
                    hit.median * 1000 / 100);
        if (zoom == 100 || zoom == 15) {
            view.setScrollPosition(centre);
            paintFrame(view);
            frame.save(QStringLiteral("/tmp/planview_bench_%1.png").arg(zoom));
        }
    }
    std::printf("\n(median (best) of 30 frames in ms; again = the same frame painted again, copied from the "
                "frame of plan and layer kept while nothing changes; "
                "layer drawn = the second frame after a zoom change, which draws the layer whole and lays it over (the "
                "layer is drawn so once the view is left alone for 150 ms after a zoom or scroll, or by the next "
                "frame, whichever comes first); "
                "scrolled = a 60-pixel scroll with the objects following and its frame, with the layer and "
                "without, '-' where the plan fits; new zoom = the first frame after a zoom change; no layer = "
                "every object drawn on the plan each frame, as before the layer; hit us = one topmost-object "
                "look-up)\n");
    std::printf("Summary: slowest zoom for a 1920 x 1080 frame with %d shapes: again %.2f ms (%d %%), layer drawn "
                "%.2f ms (%d %%), scrolled %.2f ms (%d %%), new zoom %.2f ms (%d %%), no layer %.2f ms (%d %%)\n",
                N, worstAgain.ms, worstAgain.zoom, worstLayerDrawn.ms, worstLayerDrawn.zoom, worstScrolled.ms,
                worstScrolled.zoom, worstNewZoom.ms, worstNewZoom.zoom, worstNoLayer.ms, worstNoLayer.zoom);
    std::printf("load average (1, 5, 15 min) before the frames: %s, after: %s\n", loadBefore.constData(),
                loadAverage().constData());
    if (argc > 1)
        return 0;

    view.setZoomPercent(300);
    view.setScrollPosition(QPoint(5000, 3000));
    const Figures exp = timeIt(3, [&] { (void)view.renderExport(true, 5); });
    std::printf("export picture %dx%d with %d objects: %.0f ms (best %.0f)\n", W, H, N, exp.median, exp.best);
    return 0;
}
