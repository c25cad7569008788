// Paints 1920x1080 frames of the plan view offscreen at zooms from 5 % to 800 % and prints how
// long they take (median and best of 30), the image and the shapes apart, and the worst zoom.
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
    const QByteArray loadBefore = loadAverage();
    std::printf("%-6s %14s %14s %14s %16s %14s\n", "zoom", "frame ms", "image only", "shapes only", "UpdateObjects",
                "hit test us");
    double worst = 0;
    int worstZoom = 0;
    for (int zoom : {5, 10, 15, 25, 37, 50, 75, 100, 150, 200, 300, 400, 800}) {
        view.setZoomPercent(zoom);
        const QSize content = view.contentSize();
        view.setScrollPosition(QPoint(content.width() / 2 - 960, content.height() / 2 - 540));
        const Figures whole = timeIt(30, [&] {
            QPainter p(&frame);
            view.paintView(p, all);
        });
        // The image alone: the same blit the frame does, without the objects.
        // The image alone: the same frame of a view without objects.
        bare.setZoomPercent(zoom);
        bare.setScrollPosition(view.scrollPosition());
        const Figures image = timeIt(30, [&] {
            QPainter p(&frame);
            bare.paintView(p, all);
        });
        const Figures shapes = timeIt(30, [&] {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing, false);
            view.objects().Paint(p, all);
        });
        if (whole.median > worst) {
            worst = whole.median;
            worstZoom = zoom;
        }
        const Figures update = timeIt(20, [&] { view.UpdateObjects(); });
        int hits = 0;
        const Figures hit = timeIt(20, [&] {
            for (int i = 0; i < 100; ++i)
                hits += view.shapeAt(QPoint((i * 37) % 1920, (i * 53) % 1080)) != nullptr;
        });
        std::printf("%4d %%  %6.2f (%5.2f) %6.2f (%5.2f) %6.2f (%5.2f) %8.2f (%5.2f) %8.1f\n", zoom, whole.median,
                    whole.best, image.median, image.best, shapes.median, shapes.best, update.median, update.best,
                    hit.median * 1000 / 100);
        if (zoom == 100 || zoom == 15)
            frame.save(QStringLiteral("/tmp/planview_bench_%1.png").arg(zoom));
    }
    std::printf("\n(median (best) of 30 frames; hit test = one topmost-object look-up)\n");
    std::printf("Summary: the slowest zoom paints a 1920 x 1080 frame with %d shapes in %.2f ms (at %d %%)\n", N,
                worst, worstZoom);
    std::printf("load average (1, 5, 15 min) before the frames: %s, after: %s\n", loadBefore.constData(),
                loadAverage().constData());

    view.setZoomPercent(300);
    view.setScrollPosition(QPoint(5000, 3000));
    const Figures exp = timeIt(3, [&] { (void)view.renderExport(true, 5); });
    std::printf("export picture %dx%d with %d objects: %.0f ms (best %.0f)\n", W, H, N, exp.median, exp.best);
    return 0;
}
