/*
 * Drives a shown PlanView through its public calls and synthetic input events, checking zoom
 * limits, wheel zooming, scroll clamping, coordinate conversions, painting, mouse signals and the
 * locator marker. init gives every test a fresh 420 x 320 view on a white 1000 x 800 plan with one
 * black pixel at (10, 20), and cleanup deletes it, so no state carries between tests. Frames are
 * rendered through paintView into images. The last test changes the objects, image, zoom or scroll
 * and compares frames drawn with the shape layer against frames drawn with it switched off.
 */
#include "PlanRowFixture.h"
#include "PlanView.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Every helper row gets the same pen colour, thickness 2 and a description naming its id. The
// shape is 0 unless a marker shape such as 3 is passed.
TPlanItemRow segment(int id, QRect box, QPointF sp, QPointF ep, int shape = 0)
{
    TPlanItemRow r = placedRow(id, shape, box, sp, ep);
    r.STROKEBRUSHCOLOR = r.STROKEFILLCOLOR = 0x0000FF; // red
    r.STROKEBRUSHTHICKNESS = 2;
    r.DESCRIPTION = QStringLiteral("item %1").arg(id);
    return r;
}

QImage plan()
{
    QImage img(1000, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(10, 20, qRgb(0, 0, 0)); // one pixel to find again
    return img;
}

void wheel(PlanView &v, QPoint at, int delta)
{
    // Only a vertical angle delta, with no pixel delta, buttons or modifiers; 120 is one wheel
    // notch.
    QWheelEvent e(at, v.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Sent straight to the viewport and handled before sendEvent returns.
    QCoreApplication::sendEvent(v.viewport(), &e);
}

QImage frame(const PlanView &v)
{
    // The image is not cleared first, so the frame relies on paintView covering the whole
    // rectangle, as everyPixelPainted checks.
    QImage img(v.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    v.paintView(p, img.rect());
    return img;
}
} // namespace

class TestPlanView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zoomRules_data();
    void zoomRules();
    void wheelZoom_data();
    void wheelZoom();
    void wheelKeepsThePointUnderTheCursor();
    void shapesFollowZoomAndScroll_data();
    void shapesFollowZoomAndScroll();
    void originNeverPositive();
    void paintsNearestNeighbourAndShapes();
    void everyPixelPainted_data();
    void everyPixelPainted();
    void conversionsRoundTrip_data();
    void conversionsRoundTrip();
    void mouseOnObjectsAndPlan();
    void removingTheObjectUnderTheMouse();
    void markerStaysOnItsPoint();
    void layerFramesEqualFreshFrames_data();
    void layerFramesEqualFreshFrames();

private:
    PlanView *view = nullptr;
};

void TestPlanView::init()
{
    view = new PlanView;
    view->setImage(plan());
    view->resize(420, 320);
    view->show();
    // Geometry and synthetic events need the window mapped first.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestPlanView::cleanup()
{
    delete view;
    view = nullptr;
}

void TestPlanView::zoomRules_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("emitted");
    // Asked values below 1 become 1, and there is no upper limit. Asking for the current zoom
    // emits nothing; the last row shows the view starts at 100 %.
    QTest::newRow("step up") << 125 << 125 << 1;
    QTest::newRow("zero becomes 1") << 0 << 1 << 1;
    QTest::newRow("negative becomes 1") << -25 << 1 << 1;
    QTest::newRow("no upper bound") << 5000 << 5000 << 1;
    QTest::newRow("same value is quiet") << 100 << 100 << 0;
}

void TestPlanView::zoomRules()
{
    QFETCH(int, asked);
    QFETCH(int, applied);
    QFETCH(int, emitted);
    QSignalSpy zoom(view, &PlanView::zoomChanged);
    view->setZoomPercent(asked);
    QCOMPARE(view->zoomPercent(), applied);
    QCOMPARE(view->zoomFactor(), applied / 100.0);
    QCOMPARE(zoom.size(), emitted);
    if (emitted)
        QCOMPARE(zoom.last().at(0).toInt(), applied);
    const QSize content = view->contentSize();
    // The content width is the plan's 1000 pixels scaled and rounded up: 125 % gives (125000 + 99)
    // / 100 = 1250, and 1 % gives 10.
    QCOMPARE(content.width(), int((1000LL * applied + 99) / 100));
}

void TestPlanView::wheelZoom_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("expected");
    // One notch of 120 moves the zoom by one percent. Partial deltas add up until they make a
    // notch (60 + 30 + 30). With wheel zoom off, the deltas scroll and the zoom stays.
    QTest::newRow("up one notch") << 100 << QList<int>{120} << true << 101;
    QTest::newRow("down two notches") << 100 << QList<int>{-120, -120} << true << 98;
    QTest::newRow("one event of three notches") << 100 << QList<int>{360} << true << 103;
    QTest::newRow("half notches add up") << 100 << QList<int>{60, 30, 30} << true << 101;
    QTest::newRow("never below 1") << 1 << QList<int>{-120} << true << 1;
    QTest::newRow("off: the wheel scrolls") << 100 << QList<int>{120, -240} << false << 100;
}

void TestPlanView::wheelZoom()
{
    QFETCH(int, start);
    QFETCH(QList<int>, deltas);
    QFETCH(bool, enabled);
    QFETCH(int, expected);
    view->setZoomPercent(start);
    view->setWheelZoomEnabled(enabled);
    // The spy starts after the starting zoom is set, so it sees only the wheel's changes.
    QSignalSpy zoom(view, &PlanView::zoomChanged);
    for (int d : deltas)
        wheel(*view, QPoint(50, 50), d);
    QCOMPARE(view->zoomPercent(), expected);
    if (expected != start)
        QCOMPARE(zoom.last().at(0).toInt(), expected);
}

void TestPlanView::wheelKeepsThePointUnderTheCursor()
{
    view->setZoomPercent(300);
    view->setScrollPosition(QPoint(400, 300));
    const QPoint cursor(200, 150);
    // The image point under the cursor before zooming, to be found there again afterwards.
    const QPointF before = view->viewToImage(cursor);
    for (int i = 0; i < 20; ++i)
        wheel(*view, cursor, -120);
    // Twenty notches down from 300 % give 280 %. The scroll must follow each step so that the same
    // image point stays under the cursor, within one image pixel.
    QCOMPARE(view->zoomPercent(), 280);
    QVERIFY(QLineF(view->viewToImage(cursor), before).length() < 1.0);
}

void TestPlanView::shapesFollowZoomAndScroll_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("100 %") << 100 << QPoint();
    QTest::newRow("200 %") << 200 << QPoint();
    QTest::newRow("200 %, scrolled") << 200 << QPoint(30, 50);
    QTest::newRow("57 %, scrolled") << 57 << QPoint(11, 3);
    QTest::newRow("300 %, scrolled") << 300 << QPoint(1001, 777);
}

void TestPlanView::shapesFollowZoomAndScroll()
{
    QFETCH(int, percent);
    QFETCH(QPoint, scroll);
    // A segment from (10, 20) across its 30 x 40 box, and a marker at (400, 300).
    QList<TPlanItemRow> rows{segment(1, QRect(10, 20, 30, 40), {}, QPointF(30, 40))};
    TPlanItemRow marker = segment(2, QRect(400, 300, 10, 10), {}, {}, 3);
    rows << marker;
    view->objects().FCircleSize = 16;
    view->CreatePlanObjects(1, 1, rows);
    // The spy is attached after the objects exist, so only the zoom and scroll below count.
    QSignalSpy moved(view, &PlanView::viewTransformChanged);
    view->setZoomPercent(percent);
    view->setScrollPosition(scroll);
    QCOMPARE(view->scrollPosition(), scroll);
    // While the scroll is inside the content, the bitmap origin is the negated scroll position. At
    // 300 % the plan is 3000 x 2400, so (1001, 777) is still reachable.
    const QPoint o = view->bitmapOrigin();
    QCOMPARE(o, -scroll);
    if (percent != 100 || !scroll.isNull())
        QVERIFY(!moved.isEmpty());

    const double z = percent / 100.0;
    const TVexaLine *line = view->objects().FLines[0];
    // Positions and sizes are the image values scaled with round-half-to-even, and positions are
    // then shifted by the origin. Example: at 57 % with scroll (11, 3), Left is round(5.7) - 11 =
    // -5.
    QCOMPARE(line->Left(), roundHalfEven(z * 10) + o.x());
    QCOMPARE(line->Top(), roundHalfEven(z * 20) + o.y());
    QCOMPARE(line->Width(), roundHalfEven(z * 30));
    QCOMPARE(line->Height(), roundHalfEven(z * 40));
    QCOMPARE(line->ep(), QPointF(roundHalfEven(z * 30), roundHalfEven(z * 40)));
    const TVexaCircle *c = view->objects().FCircles[0];
    QCOMPARE(c->Left(), roundHalfEven(z * 400) + o.x());
    QCOMPARE(c->Top(), roundHalfEven(z * 300) + o.y());
    if (percent != 100) // after a zoom change the plan's marker size applies
        QCOMPARE(c->Width(), roundHalfEven(z * 16));
}

void TestPlanView::originNeverPositive()
{
    // At 200 % the plan is 2000 x 1600.
    view->setZoomPercent(200);
    view->setScrollPosition(QPoint(-50, -50));
    // A negative scroll clamps to zero.
    QCOMPARE(view->bitmapOrigin(), QPoint(0, 0));
    view->setScrollPosition(QPoint(1'000'000, 1'000'000));
    const QSize vp = view->viewport()->size();
    // A far scroll clamps to the content's end, which puts the origin at the viewport size minus
    // the content size, a negative value.
    QCOMPARE(view->bitmapOrigin(), QPoint(vp.width() - 2000, vp.height() - 1600));
    // A plan smaller than the view stays at the top-left.
    view->setZoomPercent(10);
    QCOMPARE(view->bitmapOrigin(), QPoint(0, 0));
    // At 10 % the content is 100 x 80, smaller than the view, so nothing can scroll.
    QCOMPARE(view->contentSize(), QSize(100, 80));
}

void TestPlanView::paintsNearestNeighbourAndShapes()
{
    // A horizontal segment from image (30, 60) to (70, 60).
    QList<TPlanItemRow> rows{segment(1, QRect(30, 60, 40, 2), {}, QPointF(40, 0))};
    view->CreatePlanObjects(1, 1, rows);
    view->setZoomPercent(300);
    view->setScrollPosition(QPoint(7, 41));
    const QImage f = frame(*view);
    // Image pixel (10, 20) covers view pixels 3*10-7 .. +2 and 3*20-41 .. +2.
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            QCOMPARE(QColor(f.pixel(23 + dx, 19 + dy)), QColor(Qt::black));
    // Just outside the 3 x 3 block, on the left, right and bottom, the plan's white shows. Each
    // image pixel therefore maps to exactly three view pixels each way, with no blending into its
    // neighbours.
    QCOMPARE(QColor(f.pixel(22, 19)), QColor(Qt::white));
    QCOMPARE(QColor(f.pixel(26, 19)), QColor(Qt::white));
    QCOMPARE(QColor(f.pixel(23, 22)), QColor(Qt::white));
    // The segment: view (90 - 7, 180 - 41) to (210 - 7, 139), red, not smoothed.
    QCOMPARE(QColor(f.pixel(150, 139)), QColor(Qt::red));
    QCOMPARE(QColor(f.pixel(150, 145)), QColor(Qt::white));
    // Past the image the background shows.
    view->setZoomPercent(10);
    const QImage small = frame(*view);
    // At 10 % the plan covers view pixels 0 to 99 across and 0 to 79 down. So (50, 50) lies on it
    // and (150, 50) on the view's Dark background.
    QCOMPARE(QColor(small.pixel(50, 50)), QColor(Qt::white));
    QCOMPARE(QColor(small.pixel(150, 50)).rgb(), view->palette().color(QPalette::Dark).rgb());
}

void TestPlanView::everyPixelPainted_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("percent");
    // Zooms at which the plan's last row and column end part-way into a view pixel.
    QTest::newRow("45 %, A4 at 200 dpi") << QSize(1654, 2339) << 45;
    QTest::newRow("37 %") << QSize(1001, 799) << 37;
    QTest::newRow("10 %") << QSize(1009, 807) << 10;
    QTest::newRow("150 %") << QSize(201, 151) << 150;
    QTest::newRow("whole pixels") << QSize(1000, 800) << 50;
}

// Whatever the view showed before, every pixel of a new frame is painted: the plan's last,
// partly covered row and column too (they kept the previous zoom's pixels).
void TestPlanView::everyPixelPainted()
{
    QFETCH(QSize, image);
    QFETCH(int, percent);
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::white);
    view->setImage(picture);
    view->setZoomPercent(percent);
    // To the end, so that the plan's last row and column are in view.
    view->setScrollPosition(QPoint(1 << 20, 1 << 20));
    QImage f(view->viewport()->size(), QImage::Format_RGB32);
    // Magenta marks the pixels paintView leaves untouched; the plan itself is white.
    f.fill(Qt::magenta);
    {
        QPainter p(&f);
        view->paintView(p, f.rect());
    }
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            if (f.pixel(x, y) == QColor(Qt::magenta).rgb())
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) not painted").arg(x).arg(y)));
}

void TestPlanView::conversionsRoundTrip_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("100 %") << 100 << QPoint(13, 0);
    QTest::newRow("250 %") << 250 << QPoint(333, 101);
    QTest::newRow("37 %") << 37 << QPoint(5, 2);
}

void TestPlanView::conversionsRoundTrip()
{
    QFETCH(int, percent);
    QFETCH(QPoint, scroll);
    view->setZoomPercent(percent);
    view->setScrollPosition(scroll);
    // The plan's corners and one fractional point.
    for (const QPointF p : {QPointF(0, 0), QPointF(123, 456), QPointF(999, 799), QPointF(17.25, 3.5)}) {
        const QPointF v = view->imageToView(p);
        // The floating conversions are exact inverses up to rounding error.
        QVERIFY(QLineF(view->viewToImage(v), p).length() < 1e-9);
        // Below 100 % several image pixels share one view pixel, so the whole-pixel round trip
        // could land on a neighbour.
        if (percent >= 100) // every image pixel has a view pixel of its own
            QCOMPARE(view->viewToImagePoint(view->imageToViewPoint(p.toPoint())), p.toPoint());
    }
}

void TestPlanView::mouseOnObjectsAndPlan()
{
    // A diagonal (id 1), then a marker drawn over its middle (id 2).
    QList<TPlanItemRow> rows{segment(1, QRect(100, 100, 100, 100), {}, QPointF(100, 100)),
                             segment(2, QRect(145, 145, 10, 10), {}, {}, 3)};
    // At the starting 100 % with no scroll, view and image coordinates coincide, so the mouse
    // positions below are image positions too.
    view->CreatePlanObjects(1, 1, rows);
    QSignalSpy entered(view, &PlanView::objectEntered);
    QSignalSpy left(view, &PlanView::objectLeft);
    QSignalSpy objPress(view, &PlanView::objectPressed);
    QSignalSpy objRelease(view, &PlanView::objectReleased);
    QSignalSpy planPress(view, &PlanView::planMousePressed);
    QSignalSpy planRelease(view, &PlanView::planMouseReleased);
    QWidget *vp = view->viewport();
    // Signals carry the object as a TVexaControl pointer, and its shape data gives the row's id.
    auto idOf = [](const QVariant &v) { return v.value<TVexaControl *>()->ShapeData()->ID; };

    // (120, 120) lies on the diagonal only.
    QTest::mouseMove(vp, QPoint(120, 120));
    QCOMPARE(entered.size(), 1);
    QCOMPARE(idOf(entered.last().at(0)), 1);
    QTest::mouseMove(vp, QPoint(150, 150)); // the marker is on top there
    // Moving from one object onto another emits a leave for the first and an enter for the second.
    QCOMPARE(left.size(), 1);
    QCOMPARE(idOf(entered.last().at(0)), 2);

    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(150, 150));
    QCOMPARE(objPress.size(), 1);
    QCOMPARE(idOf(objPress.last().at(0)), 2);
    // Argument 0 is the object, 1 the button and 3 the mouse position.
    QCOMPARE(objPress.last().at(1).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(objPress.last().at(3).toPoint(), QPoint(150, 150));
    // The release goes to the pressed object even away from it.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(300, 20));
    QCOMPARE(objRelease.size(), 1);
    QCOMPARE(idOf(objRelease.last().at(0)), 2);
    // Presses and releases that go to an object do not also reach the plan.
    QVERIFY(planPress.isEmpty() && planRelease.isEmpty());

    // Off the stroke, inside the segment's box: the plan gets it, with the image position.
    view->setZoomPercent(200);
    view->setScrollPosition(QPoint(100, 60));
    QTest::mousePress(vp, Qt::RightButton, {}, QPoint(300, 150));
    QCOMPARE(planPress.size(), 1);
    // planMousePressed carries the button first, the view position at index 2 and the image
    // position at index 3.
    QCOMPARE(planPress.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(planPress.last().at(2).toPoint(), QPoint(300, 150));
    // View (300, 150) at 200 % with scroll (100, 60) is image ((300 + 100) / 2, (150 + 60) / 2) =
    // (200, 105). That is off the diagonal, which at x = 200 is at y = 200.
    QCOMPARE(planPress.last().at(3).toPointF(), QPointF(200, 105));
    QTest::mouseRelease(vp, Qt::RightButton, {}, QPoint(300, 150));
    QCOMPARE(planRelease.size(), 1);

    // Both clicks of a quick pair are presses (the second one arrives as a double click).
    QTest::mouseDClick(view->windowHandle(), Qt::LeftButton, {}, vp->mapTo(view, QPoint(10, 10)));
    // View (10, 10) is image (55, 35) here, on no object. The pair adds two presses and two
    // releases to the earlier one of each.
    QCOMPARE(planPress.size(), 3);
    QCOMPARE(planRelease.size(), 3);
    QCOMPARE(objPress.size(), 1);
}

void TestPlanView::removingTheObjectUnderTheMouse()
{
    // A horizontal segment through view (100, 50) at the starting zoom.
    QList<TPlanItemRow> rows{segment(1, QRect(50, 50, 100, 2), {}, QPointF(100, 0))};
    view->CreatePlanObjects(1, 1, rows);
    // What the delete question does on Yes: the object goes while its press is handled.
    connect(view, &PlanView::objectPressed, view, [this](TVexaControl *s, Qt::MouseButton b) {
        // Only a right press removes the line. The cast holds because the view's only object is
        // this line.
        if (b == Qt::RightButton)
            view->objects().FLines.Remove(static_cast<TVexaLine *>(s));
    });
    QSignalSpy objRelease(view, &PlanView::objectReleased);
    QSignalSpy left(view, &PlanView::objectLeft);
    QTest::mouseMove(view->viewport(), QPoint(100, 50));
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(100, 50));
    // The line is gone before mousePress returns, while the view is still handling the press.
    QCOMPARE(view->objects().FLines.Count(), 0);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, QPoint(100, 50));
    QTest::mouseMove(view->viewport(), QPoint(10, 10));
    // No release or leave follows for the removed object, so the view must have dropped its
    // pressed and hovered references. The press's point then finds nothing.
    QVERIFY(objRelease.isEmpty());
    QVERIFY(left.isEmpty());
    QVERIFY(!view->shapeAt(QPoint(100, 50)));
}

void TestPlanView::markerStaysOnItsPoint()
{
    // A segment at image (200, 150). At 150 % with scroll (40, 20) its view corner is (260, 205).
    QList<TPlanItemRow> rows{segment(1, QRect(200, 150, 30, 2), {}, QPointF(30, 0))};
    view->CreatePlanObjects(1, 1, rows);
    view->setZoomPercent(150);
    view->setScrollPosition(QPoint(40, 20));
    const TVexaLine *line = view->objects().FindLineByItemID(1);
    // The marker is placed by a view position and kept as an image position.
    view->showMarkerAt(QPoint(line->Left(), line->Top()));
    QVERIFY(view->isMarkerVisible());
    QCOMPARE(view->markerImagePos(), QPointF(200, 150));
    view->setZoomPercent(400);
    view->setScrollPosition(QPoint(500, 300));
    // At 400 % with scroll (500, 300), the image point is view (300, 300), where the line's corner
    // has moved too.
    QCOMPARE(view->markerViewPos(), QPoint(line->Left(), line->Top()));
    // It takes no clicks: the segment under it still does.
    QCOMPARE(view->shapeAt(view->markerViewPos()), static_cast<const TVexaControl *>(line));
    // The marker is drawn into the frame and reaches at least 12 view pixels to the right of its
    // point.
    QCOMPARE(QColor(frame(*view).pixel(view->markerViewPos() + QPoint(12, 0))), QColor(230, 0, 0));
    view->hideMarker();
    QVERIFY(!view->isMarkerVisible());
}

namespace
{
// A drawing-like plan and a take-off over it: segments in several pens (paths among them), dots,
// markers of two sizes, and a hatched cut-out; every position a whole pixel, so at most zooms
// some land half-way between two view pixels.
QImage busyPlan()
{
    // 3000 x 2000 with the same varying pattern as the painting tests' background, so misplaced
    // pixels show.
    QImage img(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, ((x + y) * 7) % 256));
    return img;
}

QList<TPlanItemRow> busyTakeoff()
{
    // Seeded, so every row of the table sees the same 600 objects.
    QRandomGenerator rnd(5);
    const qint64 colours[] = {0x0000FF, 0xFF0000, 0x00A000, 0xFF00FF};
    QList<TPlanItemRow> rows;
    for (int id = 1; id <= 600; ++id) {
        const QPoint at(rnd.bounded(2900), rnd.bounded(1900));
        TPlanItemRow r;
        // Every fourth id is a marker of shape 3 or 4, 25 pixels when the id divides by eight,
        // else 9. The other ids are segments ending within 300 pixels of their start. A segment is
        // a dot when its id divides by 31 and a path piece (shape 1) when it divides by three.
        if (id % 4 == 0) {
            const int size = id % 8 == 0 ? 25 : 9;
            r = placedRow(id, 3 + id % 2, QRect(at, QSize(size, size)), {}, {});
        } else {
            const QPoint to = id % 31 == 0 ? at : at + QPoint(rnd.bounded(600) - 300, rnd.bounded(600) - 300);
            const QRect box = QRect(at, to).normalized();
            r = placedRow(id, id % 3 == 0 ? 1 : 0, QRect(box.topLeft(), box.size().expandedTo(QSize(1, 1))),
                          at - box.topLeft(), to - box.topLeft());
            // id / 9 + 1 groups path pieces into paths: ids 3 and 6 both get path 1, which
            // DeletePath relies on.
            r.MULTILINEID = id % 3 == 0 ? id / 9 + 1 : 0;
        }
        r.ITEMNO = id;
        r.STROKEBRUSHCOLOR = colours[id % 4];
        r.STROKEFILLCOLOR = colours[(id / 4) % 4];
        r.STROKEBRUSHTHICKNESS = id % 5; // 0: the thinnest pen
        rows.append(r);
    }
    // A cut-out of four corners in the middle of the plan.
    const QPoint corners[] = {{1200, 700}, {1700, 760}, {1650, 1200}, {1180, 1150}};
    // Each side runs from corner k to corner k + 1, and the last one closes back to the first. All
    // four share path 900 and are marked as a removed area.
    for (int k = 0; k < 4; ++k) {
        const QPoint a = corners[k], b = corners[(k + 1) % 4];
        const QRect box = QRect(a, b).normalized();
        TPlanItemRow r = placedRow(1000 + k, 2, box, a - box.topLeft(), b - box.topLeft());
        r.ITEMNO = 1000 + k;
        r.MULTILINEID = 900;
        r.ISREMOVEDAREA = 1;
        r.STROKEBRUSHCOLOR = r.STROKEFILLCOLOR = 0x00A000;
        r.STROKEBRUSHTHICKNESS = 2;
        rows.append(r);
    }
    return rows;
}

// The frame as drawn without the layer: every object on the plan.
QImage freshFrame(PlanView &v)
{
    // The layer is switched back on, so the view's state after the call is as it was before.
    v.setShapeLayerEnabled(false);
    const QImage f = frame(v);
    v.setShapeLayerEnabled(true);
    return f;
}

// One kind of change for each row of layerFramesEqualFreshFrames.
enum class Change {
    ScrollEven,
    ScrollOdd,
    ScrollFar,
    ZoomAndBack,
    Resize,
    AddSegment,
    AddMarker,
    AddCutOutCorner,
    DeleteSegment,
    DeleteMarker,
    DeletePath,
    Recolour,
    Hide,
    Move,
    SeeThrough,
    MarkerSize,
    Reload,
    NewImage,
    Locator,
};
} // namespace
Q_DECLARE_METATYPE(Change)

void TestPlanView::layerFramesEqualFreshFrames_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("partFirst");
    const std::pair<const char *, Change> changes[] = {
        {"scroll by an even step", Change::ScrollEven},
        {"scroll by an odd step", Change::ScrollOdd},
        {"scroll out of the layer", Change::ScrollFar},
        {"zoom and back", Change::ZoomAndBack},
        {"view resized", Change::Resize},
        {"segment added", Change::AddSegment},
        {"marker added", Change::AddMarker},
        {"cut-out corner added", Change::AddCutOutCorner},
        {"segment deleted", Change::DeleteSegment},
        {"marker deleted", Change::DeleteMarker},
        {"path deleted", Change::DeletePath},
        {"colour changed", Change::Recolour},
        {"object hidden", Change::Hide},
        {"object moved", Change::Move},
        {"see-through pen", Change::SeeThrough},
        {"marker size changed", Change::MarkerSize},
        {"section drawn again", Change::Reload},
        {"new plan image", Change::NewImage},
        {"locator marker", Change::Locator},
    };
    // Each change runs at five zooms with the partial repaint first. At 15 % and 100 % it also
    // runs with the layer drawn while idle and the whole frame compared first, 133 rows in all.
    for (int zoom : {15, 37, 50, 100, 150})
        for (const auto &[name, change] : changes) {
            QTest::addRow("%d %%, %s", zoom, name) << zoom << change << true;
            if (zoom == 15 || zoom == 100)
                QTest::addRow("%d %%, %s, drawn when idle, whole frame first", zoom, name)
                    << zoom << change << false;
        }
}

// The layer keeps what it has drawn and draws again what changed: after every kind of change the
// next frame, a repaint of part of it and the frames after scrolls are those drawn afresh.
void TestPlanView::layerFramesEqualFreshFrames()
{
    QFETCH(int, zoom);
    QFETCH(Change, change);
    QFETCH(bool, partFirst);
    view->setImage(busyPlan());
    view->resize(640, 480);
    QList<TPlanItemRow> rows = busyTakeoff();
    // The take-off is created before the zoom is set, so the zoom change places every object.
    view->CreatePlanObjects(1, 1, rows);
    view->setZoomPercent(zoom);
    view->setScrollPosition(QPoint(301, 203));
    QVERIFY(view->shapeLayerEnabled());
    QCOMPARE(frame(*view), freshFrame(*view)); // drawn on the plan
    if (partFirst)
        QCOMPARE(frame(*view), freshFrame(*view)); // the layer drawn whole and laid over
    else
        QTest::qWait(300); // the layer drawn while the view is left alone

    TPlanObjects &objects = view->objects();
    // The scroll before the change. Scroll changes move relative to it, and ZoomAndBack returns to
    // it.
    const QPoint at = view->scrollPosition();
    switch (change) {
    case Change::ScrollEven:
        view->setScrollPosition(at + QPoint(40, 20));
        break;
    case Change::ScrollOdd:
        view->setScrollPosition(at + QPoint(-7, 13));
        break;
    case Change::ScrollFar:
        // The jump of (900, 700) is larger than the 640 x 480 view, so nothing drawn before stays
        // in view.
        view->setScrollPosition(at + QPoint(900, 700));
        break;
    case Change::ZoomAndBack:
        view->setZoomPercent(zoom * 2);
        // The doubled zoom's frame is checked too before going back.
        QCOMPARE(frame(*view), freshFrame(*view));
        view->setZoomPercent(zoom);
        view->setScrollPosition(at);
        break;
    case Change::Resize:
        view->resize(500, 400);
        break;
    case Change::AddSegment: {
        // A new segment across the cut-out's area, added through DrawShape as a newly drawn item.
        TPlanItemRow r = placedRow(2000, 0, QRect(1300, 800, 301, 151), QPointF(0, 150), QPointF(300, 0));
        r.STROKEBRUSHCOLOR = 0xFF0000;
        r.STROKEBRUSHTHICKNESS = 3;
        view->DrawShape(r);
        break;
    }
    case Change::AddMarker: {
        TPlanItemRow r = placedRow(2001, 3, QRect(1400, 900, 25, 25), {}, {});
        r.STROKEBRUSHCOLOR = r.STROKEFILLCOLOR = 0x0000FF;
        r.STROKEBRUSHTHICKNESS = 2;
        view->DrawShape(r);
        break;
    }
    case Change::AddCutOutCorner: {
        // The outline gets a fifth corner: its hatch changes well away from the new segment.
        TPlanItemRow r = placedRow(2002, 2, QRect(1180, 1150, 1, 400), QPointF(0, 0), QPointF(0, 400));
        r.MULTILINEID = 900;
        r.ISREMOVEDAREA = 1;
        r.STROKEBRUSHCOLOR = 0x00A000;
        r.STROKEBRUSHTHICKNESS = 2;
        view->DrawShape(r);
        break;
    }
    case Change::DeleteSegment:
        // Ids 1, 2, 5 and 7 are segments, and 1000 is a side of the cut-out.
        for (int id : {1, 2, 5, 7, 1000})
            objects.FLines.Remove(objects.FindLineByItemID(id));
        break;
    case Change::DeleteMarker:
        // Ids 4, 8 and 12 are markers of both sizes.
        for (int id : {4, 8, 12})
            objects.FCircles.Remove(objects.FindCircleByItemID(id));
        break;
    case Change::DeletePath:
        // The path of id 3 also holds id 6, so more than one segment goes.
        QVERIFY(objects.RemoveLinesOfMultiLine(objects.FindLineByItemID(3)->Data.MultiLineID) > 0);
        break;
    case Change::Recolour:
        // Id 10 is a plain segment and 16 a large marker.
        objects.FindLineByItemID(10)->SetPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        objects.FindCircleByItemID(16)->SetBrush(Qt::yellow);
        break;
    case Change::Hide:
        // Id 11 is a segment and 20 a small marker.
        objects.FindLineByItemID(11)->SetVisible(false);
        objects.FindCircleByItemID(20)->SetVisible(false);
        break;
    case Change::Move: {
        TVexaLine *l = objects.FindLineByItemID(13);
        // A shift of (50, 31) in the coordinates Left and Top report, keeping the size.
        l->SetBounds(l->Left() + 50, l->Top() + 31, l->Width(), l->Height());
        break;
    }
    case Change::SeeThrough:
        objects.FindLineByItemID(14)->SetPen(QPen(QColor(255, 0, 0, 100), 3));
        break;
    case Change::MarkerSize:
        // UpdateObjects is called so that the new size reaches the markers already placed.
        objects.FCircleSize = 40;
        view->UpdateObjects();
        break;
    case Change::Reload:
        objects.Clear();
        // After the old objects are cleared, the same take-off returns less the row at index 17,
        // which is id 18.
        rows = busyTakeoff();
        rows.removeAt(17);
        view->CreatePlanObjects(1, 1, rows);
        break;
    case Change::NewImage:
        // A 1000 x 800 plan replaces the 3000 x 2000 one, and the zoom is set again after the
        // image.
        view->setImage(plan());
        view->setZoomPercent(zoom);
        break;
    case Change::Locator:
        // The locator is placed at a view position.
        view->showMarkerAt(QPoint(200, 150));
        break;
    }
    const QImage fresh = freshFrame(*view);
    if (!partFirst)
        QCOMPARE(frame(*view), fresh);
    // A repaint of part of the view (what a mouse move over the plan asks for): the part as the
    // whole frame has it. Then the whole frame.
    const QRect part(100, 80, 211, 173);
    // The part is painted over the fresh frame itself, so any pixel the part repaint gets wrong
    // differs from the whole frame.
    QImage partly = fresh.copy();
    {
        QPainter p(&partly);
        view->paintView(p, part);
    }
    QImage partExpected = fresh;
    if (change == Change::SeeThrough) {
        // No layer then: the part is drawn on its own, as every repaint was before there was one.
        partExpected = fresh.copy();
        view->setShapeLayerEnabled(false);
        QPainter p(&partExpected);
        view->paintView(p, part);
        p.end();
        view->setShapeLayerEnabled(true);
    }
    QCOMPARE(partly, partExpected);
    QCOMPARE(frame(*view), fresh);
    // Repaints while nothing changes: the first makes the frame of plan and layer, the next
    // copy from it.
    for (int round = 0; round < 2; ++round) {
        QImage again = fresh.copy();
        QPainter p(&again);
        // Blackening the part first reveals any pixel the repaint leaves out.
        p.fillRect(part, Qt::black);
        view->paintView(p, part);
        p.end();
        QCOMPARE(again, partExpected);
    }
    // And the scrolls after it still follow.
    for (const QPoint step : {QPoint(33, -21), QPoint(0, 60), QPoint(-1, 1), QPoint(-64, -32)}) {
        view->setScrollPosition(view->scrollPosition() + step);
        QCOMPARE(frame(*view), freshFrame(*view));
    }
}

QTEST_MAIN(TestPlanView)
#include "tst_planview.moc"
