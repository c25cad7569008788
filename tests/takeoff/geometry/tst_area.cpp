#include "Area.h"

#include <QTest>
#include <limits>

Q_DECLARE_METATYPE(TPlanCalibration)

static TPlanCalibration byHand(double xy)
{
    TPlanCalibration c;
    c.FCalibrationFactorX = c.FCalibrationFactorY = c.FCalibrationFactorXY = xy;
    c.FCalibratedX = c.FCalibratedY = c.FUseCalibration = true;
    return c;
}

// Calibrated by two runs of different lengths; XY is their mean, as calibrating gives it.
static TPlanCalibration byRuns(double x, double y)
{
    TPlanCalibration c = byHand((x + y) / 2);
    c.FCalibrationFactorX = x;
    c.FCalibrationFactorY = y;
    return c;
}

static TPlanCalibration bySheet(double factor)
{
    TPlanCalibration c;
    c.FCalibrationFactorAuto = factor;
    return c;
}

// The feature measured in the zoom tests: 400 x 200 image pixels, corners on multiples of
// 100, so they fall on whole view pixels at every whole zoom percentage.
static const QList<QPoint> kFeature = {{100, 200}, {500, 200}, {500, 400}, {100, 400}};

static QPoint toView(QPoint image, int zoom, QPoint origin)
{
    return QPoint(image.x() * zoom / 100 + origin.x(), image.y() * zoom / 100 + origin.y());
}

class TestArea : public QObject
{
    Q_OBJECT
private slots:
    void getArea_data();
    void getArea();
    void quantity_data();
    void quantity();
    void sameFeatureAnyZoom_data();
    void sameFeatureAnyZoom();
    void disturbedArea_data();
    void disturbedArea();
    void manyCorners();
    void cutOut_data();
    void cutOut();
    void cutOutOnlyFromAnArea();
};

void TestArea::getArea_data()
{
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<int>("vertices");
    QTest::addColumn<double>("expected");
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    QTest::newRow("rectangle clockwise") << QList<QPoint>{{0, 0}, {100, 0}, {100, 50}, {0, 50}} << 4 << 5000.0;
    QTest::newRow("rectangle anticlockwise") << QList<QPoint>{{0, 0}, {0, 50}, {100, 50}, {100, 0}} << 4 << 5000.0;
    QTest::newRow("triangle") << QList<QPoint>{{0, 0}, {3, 0}, {0, 4}} << 3 << 6.0;
    QTest::newRow("half pixel") << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}} << 3 << 0.5;
    QTest::newRow("negative coordinates") << QList<QPoint>{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}} << 4 << 400.0;
    // Two lobes of 360 and 160 drawn in opposite senses: accepted, |S| / 2 = 200.
    QTest::newRow("figure of eight") << QList<QPoint>{{0, 0}, {40, 20}, {40, 0}, {0, 30}} << 4 << 200.0;
    QTest::newRow("no corners") << QList<QPoint>{} << 0 << 0.0;
    QTest::newRow("one corner") << QList<QPoint>{{5, 5}} << 1 << 0.0;
    QTest::newRow("two corners") << QList<QPoint>{{5, 5}, {50, 80}} << 2 << 0.0;
    QTest::newRow("all in a row") << QList<QPoint>{{0, 0}, {5, 5}, {10, 10}} << 3 << 0.0;
    QTest::newRow("the same corner twice") << QList<QPoint>{{0, 0}, {3, 0}, {3, 0}, {0, 4}} << 4 << 6.0;
    QTest::newRow("only the corners in use") << QList<QPoint>{{0, 0}, {3, 0}, {0, 4}, {900, 900}} << 3 << 6.0;
    QTest::newRow("count beyond the corners") << QList<QPoint>{{0, 0}, {3, 0}, {0, 4}} << 501 << 6.0;
    QTest::newRow("negative count") << QList<QPoint>{{0, 0}, {3, 0}, {0, 4}} << -1 << 0.0;
    // (2^32 - 1)^2 overflows a 64-bit sum; it is held exactly and shown as the nearest double.
    QTest::newRow("whole 32-bit plane") << QList<QPoint>{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}} << 4
                                        << 18446744065119617024.0;
}

void TestArea::getArea()
{
    QFETCH(QList<QPoint>, points);
    QFETCH(int, vertices);
    QFETCH(double, expected);
    QCOMPARE(GetArea(points, vertices), expected);
}

void TestArea::quantity_data()
{
    QTest::addColumn<TPlanCalibration>("calibration");
    QTest::addColumn<QList<QPoint>>("corners"); // image pixels, drawn at 100 %
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("qty");
    const QList<QPoint> square250 = {{0, 0}, {250, 0}, {250, 250}, {0, 250}};
    QTest::newRow("XY 2500, 62500 px") << byHand(2500) << square250 << 1.0 << "100.0000";
    QTest::newRow("depth 0.2") << byHand(2500) << square250 << 0.2 << "20.0000";
    // X 1000 and Y 3000 give XY 2000: 300 x 100 pixels are 30000 / 2000^2 x 100^2 = 75 square
    // units; by X alone they would be 300, by Y alone 33.3333, by X times Y 100.
    QTest::newRow("X and Y factors differ") << byRuns(1000, 3000) << QList<QPoint>{{0, 0}, {300, 0}, {300, 100}, {0, 100}}
                                            << 1.0 << "75.0000";
    QTest::newRow("negative depth") << byHand(2500) << square250 << -1.0 << "-100.0000";
    QTest::newRow("automatic 0.01") << bySheet(0.01) << QList<QPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}} << 1.0
                                    << "1.0000";
    QTest::newRow("three decimals") << byHand(300) << QList<QPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}} << 1.0
                                    << "1111.1110";
    // 0.05^2 x 25 is 0.06250000000000001 in binary: its half is rounded to even.
    QTest::newRow("half to even") << bySheet(0.05) << QList<QPoint>{{0, 0}, {5, 0}, {5, 5}, {0, 5}} << 1.0 << "0.0620";
    QTest::newRow("no scale") << TPlanCalibration() << square250 << 1.0 << "0.0000";
    QTest::newRow("manual without XY") << byHand(0) << square250 << 1.0 << "0.0000";
    QTest::newRow("two corners") << byHand(2500) << QList<QPoint>{{0, 0}, {250, 250}} << 1.0 << "0.0000";
}

void TestArea::quantity()
{
    QFETCH(TPlanCalibration, calibration);
    QFETCH(QList<QPoint>, corners);
    QFETCH(double, depth);
    QFETCH(QString, qty);
    TAreaOutline outline;
    for (const QPoint &p : corners)
        outline.append(p, QPoint(0, 0), 100);
    QCOMPARE(AreaQuantity(outline, calibration, depth).toString(), qty);
    // Drawn at 100 % the outline's corners are the view pixels themselves.
    QCOMPARE(Decimal::fromDouble(AreaQuantityFromView(GetArea(corners, int(corners.size())), 100, calibration, depth))
                 .toString(),
             qty);
}

void TestArea::sameFeatureAnyZoom_data()
{
    QTest::addColumn<TPlanCalibration>("calibration");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QString>("qty"); // what the feature measures at 100 %
    const TPlanCalibration a1 = bySheet(0.841 / (33.11 * 300) * 50);
    const TPlanCalibration hand = byHand(2450);
    for (int zoom : {1, 3, 25, 37, 50, 100, 133, 200, 400, 1000}) {
        QTest::addRow("sheet %d%%", zoom) << a1 << zoom << QPoint(0, 0) << "1.4340";
        QTest::addRow("by hand %d%% scrolled", zoom) << hand << zoom << QPoint(-70, -30) << "133.2780";
    }
}

void TestArea::sameFeatureAnyZoom()
{
    QFETCH(TPlanCalibration, calibration);
    QFETCH(int, zoom);
    QFETCH(QPoint, origin);
    QFETCH(QString, qty);
    TAreaOutline outline;
    QList<QPoint> view;
    for (const QPoint &p : kFeature) {
        view << toView(p, zoom, origin);
        outline.append(view.last(), origin, zoom);
    }
    QCOMPARE(outline.imageArea(), 80000.0);
    const Decimal ours = AreaQuantity(outline, calibration, 1);
    QCOMPARE(ours.toString(), qty);
    // The same clicks worked out in view pixels and divided by the zoom squared give the
    // same number, so nothing changes for an area drawn without zooming or scrolling.
    const double viaView = AreaQuantityFromView(GetArea(view, 4), zoom, calibration, 1);
    QCOMPARE(Decimal::fromDouble(viaView), ours);
}

void TestArea::disturbedArea_data()
{
    // Each corner: zoom of the click and the origin at that moment; `finish` is the zoom when the
    // area is finished. The view-pixel reckoning mixes scales and offsets here and goes wrong.
    QTest::addColumn<QList<int>>("zooms");
    QTest::addColumn<QList<QPoint>>("origins");
    QTest::addColumn<int>("finish");
    QTest::addColumn<QString>("viewReckoning");
    const QPoint o(0, 0);
    QTest::newRow("scrolled between corners")
        << QList<int>{100, 100, 100, 100} << QList<QPoint>{o, o, {-300, -200}, {-300, -200}} << 100 << "0.0000";
    QTest::newRow("zoomed in between corners")
        << QList<int>{100, 100, 200, 200} << QList<QPoint>{o, o, o, o} << 200 << "900.0000";
    QTest::newRow("zoomed out after the last corner")
        << QList<int>{200, 200, 200, 200} << QList<QPoint>{o, o, o, o} << 100 << "3200.0000";
    QTest::newRow("37 % and 50 %") << QList<int>{37, 50, 37, 50} << QList<QPoint>{o, o, o, o} << 50 << "592.0000";
    // Zooms whose common multiple is too large for whole-pixel reckoning.
    QTest::newRow("four prime zooms") << QList<int>{997, 991, 983, 977} << QList<QPoint>{o, o, o, o} << 977
                                      << "799.1080";
}

void TestArea::disturbedArea()
{
    QFETCH(QList<int>, zooms);
    QFETCH(QList<QPoint>, origins);
    QFETCH(int, finish);
    QFETCH(QString, viewReckoning);
    const TPlanCalibration c = byHand(1000); // 80000 image px = 800 square units
    TAreaOutline outline;
    QList<QPoint> view;
    for (int i = 0; i < kFeature.size(); ++i) {
        view << toView(kFeature[i], zooms[i], origins[i]);
        outline.append(view.last(), origins[i], zooms[i]);
    }
    QCOMPARE(outline.imageArea(), 80000.0);
    QCOMPARE(AreaQuantity(outline, c, 1).toString(), QString("800.0000"));
    QCOMPARE(Decimal::fromDouble(AreaQuantityFromView(GetArea(view, 4), finish, c, 1)).toString(), viewReckoning);
}

void TestArea::manyCorners()
{
    // A 1000 x 500 rectangle with a corner on every pixel of its edges: 3000 corners.
    QList<QPoint> corners;
    for (int x = 0; x < 1000; ++x)
        corners << QPoint(x, 0);
    for (int y = 0; y < 500; ++y)
        corners << QPoint(1000, y);
    for (int x = 1000; x > 0; --x)
        corners << QPoint(x, 500);
    for (int y = 500; y > 0; --y)
        corners << QPoint(0, y);
    QCOMPARE(corners.size(), 3000);
    QCOMPARE(GetArea(corners, int(corners.size())), 500000.0);
    TAreaOutline outline;
    for (const QPoint &p : corners)
        outline.append(p * 2, QPoint(0, 0), 200);
    QCOMPARE(outline.count(), 3000);
    QCOMPARE(AreaQuantity(outline, byHand(1000), 1).toString(), QString("5000.0000"));
    outline.clear();
    QCOMPARE(AreaQuantity(outline, byHand(1000), 1).toString(), QString("0.0000"));
}

void TestArea::cutOut_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("left");
    QTest::newRow("12 of 100") << "100"
                               << "12"
                               << "88.0000";
    QTest::newRow("2.25 of 10.5") << "10.5"
                                  << "2.25"
                                  << "8.2500";
    QTest::newRow("0.1 of 0.3") << "0.3"
                                << "0.1"
                                << "0.2000";
    QTest::newRow("more than the area") << "1.5"
                                        << "2.125"
                                        << "-0.6250";
}

void TestArea::cutOut()
{
    QFETCH(QString, parent);
    QFETCH(QString, cut);
    QFETCH(QString, left);
    TRemoveArea mode;
    QVERIFY(mode.start(2, 17, Decimal::fromString(parent)));
    QVERIFY(mode.active());
    QCOMPARE(mode.FRemoveArea_ParentID, 17);
    const Decimal after = mode.parentQtyAfter(Decimal::fromString(cut));
    QCOMPARE(after.toString(), left);
    // Deleting the cut-out gives back exactly what it took.
    QCOMPARE(restoredParentQty(after, Decimal::fromString(cut)), Decimal::fromString(parent));
    mode.clear();
    QVERIFY(!mode.active());
    QCOMPARE(mode.FRemoveArea_ParentID, 0);
}

void TestArea::cutOutOnlyFromAnArea()
{
    // A 100-unit area with a 12-unit window cut out of it, all drawn at 100 %.
    const TPlanCalibration c = byHand(2500);
    TAreaOutline wall;
    for (const QPoint &p : QList<QPoint>{{0, 0}, {250, 0}, {250, 250}, {0, 250}})
        wall.append(p, QPoint(0, 0), 100);
    TAreaOutline window;
    for (const QPoint &p : QList<QPoint>{{10, 10}, {110, 10}, {110, 85}, {10, 85}})
        window.append(p, QPoint(0, 0), 100);
    TRemoveArea mode;
    QVERIFY(!mode.start(1, 3, Decimal::fromInt(5)));
    QVERIFY(!mode.active());
    QCOMPARE(kNotAnAreaText, QString("Selected object is not an Area"));
    QVERIFY(mode.start(2, 3, AreaQuantity(wall, c, 1)));
    const Decimal cut = AreaQuantity(window, c, 1);
    QCOMPARE(cut.toString(), QString("12.0000"));
    QCOMPARE(mode.parentQtyAfter(cut).toString(), QString("88.0000"));
    QCOMPARE(restoredParentQty(mode.parentQtyAfter(cut), cut).toString(), QString("100.0000"));
}

QTEST_GUILESS_MAIN(TestArea)
#include "tst_area.moc"
