#include "SimilarSearch.h"
#include "SymbolSheet.h"

#include <QtTest>

#include <atomic>

using namespace SymbolSheet;

Q_DECLARE_METATYPE(SymbolSheet::Symbol)

namespace
{

struct Tally {
    int truth = 0, proposed = 0, right = 0, wrongTurn = 0;
    double precision() const { return proposed ? double(right) / proposed : 1.0; }
    double recall() const { return truth ? double(right) / truth : 1.0; }
};

// Proposals against the symbols that should have been found: each proposal may claim the one
// wanted symbol whose centre lies within a quarter of a symbol of its own.
Tally tally(const Sheet &sheet, const QList<Similar::Match> &shown, const QList<Symbol> &wanted, double scale)
{
    Tally t;
    t.proposed = int(shown.size());
    QList<bool> claimed(sheet.placed.size(), false);
    for (const Placed &p : sheet.placed)
        t.truth += wanted.contains(p.symbol);
    for (const Similar::Match &m : shown) {
        for (int i = 0; i < sheet.placed.size(); ++i) {
            const Placed &p = sheet.placed[i];
            const QPointF d = m.centre() - p.centre;
            if (claimed[i] || !wanted.contains(p.symbol) || std::hypot(d.x(), d.y()) > kHalf * scale / 2)
                continue;
            claimed[i] = true;
            ++t.right;
            const bool mirrored = p.symbol != sheet.placed[0].symbol;
            if (m.rotation != p.rotation || m.mirrored != mirrored)
                ++t.wrongTurn;
            break;
        }
    }
    return t;
}

// A small sheet with one socket at each edge and corner (their boxes stick out of the image)
// and one in the middle to box.
Sheet edgeSheet(double scale)
{
    Sheet sheet;
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    const double h = kHalf * scale - 1; // the symbol itself stays inside
    const QList<QPointF> at{{300, 200}, {h, 200},     {600 - h, 200}, {300, h},          {300, 400 - h},
                            {h, h},     {600 - h, h}, {h, 400 - h},   {600 - h, 400 - h}};
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (const QPointF &c : at) {
        draw(p, Symbol::SingleSocket, c, 0, scale);
        sheet.placed << Placed{Symbol::SingleSocket, c, 0, false};
    }
    p.end();
    sheet.image = img;
    sheet.templateBox = box(at[0], scale);
    return sheet;
}

} // namespace

class TestSimilarSearch : public QObject
{
    Q_OBJECT

private slots:
    // Generated sheets with a few hundred copies of the boxed symbol, a quarter of them turned,
    // look-alikes that must not be proposed, walls and labels across some copies, JPEG noise:
    // at the default threshold at least 98 % of the proposals are right and at least 98 % of
    // the copies are proposed, each with the turn it is drawn at.
    void precisionAndRecall_data()
    {
        QTest::addColumn<Symbol>("target");
        QTest::addColumn<Symbol>("lookAlike");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("rooms");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("one outlet among sockets with two")
            << Symbol::SingleSocket << Symbol::DoubleSocket << false << false << 1u;
        QTest::newRow("two outlets among sockets with one")
            << Symbol::DoubleSocket << Symbol::SingleSocket << false << false << 2u;
        QTest::newRow("one outlet, on a floor plan")
            << Symbol::SingleSocket << Symbol::DoubleSocket << false << true << 3u;
        QTest::newRow("switch, mirror images left out")
            << Symbol::Switch << Symbol::MirroredSwitch << false << false << 4u;
        QTest::newRow("switch, mirror images asked for")
            << Symbol::Switch << Symbol::MirroredSwitch << true << true << 5u;
    }
    void precisionAndRecall()
    {
        QFETCH(Symbol, target);
        QFETCH(Symbol, lookAlike);
        QFETCH(bool, mirrored);
        QFETCH(bool, rooms);
        QFETCH(quint32, seed);
        Layout layout;
        layout.target = target;
        layout.lookAlikes = {lookAlike};
        layout.rooms = rooms;
        layout.seed = seed;
        const Sheet sheet = make(layout);

        const auto pyramid = Similar::Pyramid::build(sheet.image);
        QVERIFY(pyramid);
        Similar::Options options;
        options.mirrored = mirrored;
        const Similar::Result result = Similar::find(*pyramid, sheet.templateBox, options);
        QVERIFY(result.error.isEmpty());
        QVERIFY(!result.cancelled);
        const QList<Similar::Match> shown = Similar::proposals(result.matches, Similar::kDefaultThreshold);

        QList<Symbol> wanted{target};
        if (mirrored)
            wanted << lookAlike;
        const Tally t = tally(sheet, shown, wanted, layout.scale);
        qInfo("%d symbols, %d proposed, %d right: precision %.3f, recall %.3f", t.truth, t.proposed, t.right,
              t.precision(), t.recall());
        QVERIFY2(t.precision() >= 0.98, qPrintable(QString::number(t.precision())));
        QVERIFY2(t.recall() >= 0.98, qPrintable(QString::number(t.recall())));
        QVERIFY2(t.wrongTurn <= t.right / 50, qPrintable(QString::number(t.wrongTurn)));
        // The boxed symbol is proposed too, as a perfect match.
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [&](const Similar::Match &m) { return m.box == sheet.templateBox && m.score > 0.99; }));
    }

    // Symbols at the sheet's edges, whose boxes stick out of the image, are found.
    void symbolsAtTheEdges()
    {
        const Sheet sheet = edgeSheet(1.25);
        const auto pyramid = Similar::Pyramid::build(sheet.image);
        const Similar::Result result = Similar::find(*pyramid, sheet.templateBox);
        const Tally t =
            tally(sheet, Similar::proposals(result.matches, Similar::kDefaultThreshold), {Symbol::SingleSocket}, 1.25);
        QCOMPARE(t.right, int(sheet.placed.size()));
        QCOMPARE(t.proposed, t.right);
    }

    // Searching part of the plan gives the matches of the whole search whose centre lies there,
    // at the same places (to a pixel) with the same scores.
    void visiblePartOnly_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("middle") << QRect(700, 400, 900, 600);
        QTest::newRow("top-left corner") << QRect(0, 0, 500, 350);
        QTest::newRow("bottom-right, beyond the sheet") << QRect(1900, 1300, 800, 800);
        QTest::newRow("a thin strip") << QRect(0, 800, 2400, 60);
    }
    void visiblePartOnly()
    {
        QFETCH(QRect, area);
        Layout layout;
        layout.seed = 7;
        const Sheet sheet = make(layout);
        const auto pyramid = Similar::Pyramid::build(sheet.image);
        const QList<Similar::Match> whole = Similar::find(*pyramid, sheet.templateBox).matches;
        Similar::Options options;
        options.area = area;
        const QList<Similar::Match> part = Similar::find(*pyramid, sheet.templateBox, options).matches;

        QList<Similar::Match> expected;
        for (const Similar::Match &m : whole)
            if (area.contains(m.centre().toPoint()))
                expected << m;
        QVERIFY(!expected.isEmpty());
        QCOMPARE(part.size(), expected.size());
        for (const Similar::Match &m : part) {
            QVERIFY(area.contains(m.centre().toPoint()));
            const auto same = std::find_if(expected.begin(), expected.end(), [&](const Similar::Match &e) {
                return (e.box.topLeft() - m.box.topLeft()).manhattanLength() <= 1 && e.box.size() == m.box.size();
            });
            QVERIFY2(same != expected.end(), qPrintable(QStringLiteral("%1,%2").arg(m.box.x()).arg(m.box.y())));
            QVERIFY(std::abs(m.score - same->score) < 0.02);
        }
    }

    // What the threshold and the symbols already counted leave of a search.
    void proposals_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QList<QRectF>>("markers");
        QTest::addColumn<QList<int>>("expected"); // indexes into the matches below
        QTest::newRow("default threshold") << 0.70 << QList<QRectF>{} << QList<int>{0, 1, 3};
        QTest::newRow("stricter") << 0.90 << QList<QRectF>{} << QList<int>{0};
        QTest::newRow("looser") << 0.50 << QList<QRectF>{} << QList<int>{0, 1, 2, 3};
        QTest::newRow("exactly at the threshold is kept") << 0.75 << QList<QRectF>{} << QList<int>{0, 1};
        QTest::newRow("counted: marker's press point on the symbol")
            << 0.70 << QList<QRectF>{{110, 110, 12, 12}} << QList<int>{1, 3};
        QTest::newRow("counted: marker's centre on the symbol")
            << 0.70 << QList<QRectF>{{190, 95, 20, 20}} << QList<int>{0, 3};
        QTest::newRow("marker beside the symbol does not count")
            << 0.70 << QList<QRectF>{{145, 100, 12, 12}, {400, 400, 12, 12}} << QList<int>{0, 1, 3};
        QTest::newRow("every one counted")
            << 0.50 << QList<QRectF>{{101, 101, 6, 6}, {201, 101, 6, 6}, {301, 101, 6, 6}, {101, 201, 6, 6}}
            << QList<int>{};
    }
    void proposals()
    {
        QFETCH(double, threshold);
        QFETCH(QList<QRectF>, markers);
        QFETCH(QList<int>, expected);
        QList<Similar::Match> matches;
        const QList<std::pair<QPoint, double>> at{
            {{100, 100}, 0.95}, {{200, 100}, 0.75}, {{300, 100}, 0.6}, {{100, 200}, 0.7}};
        for (const auto &[p, score] : at) {
            Similar::Match m;
            m.box = QRect(p, QSize(40, 40));
            m.score = score;
            matches << m;
        }
        const QList<Similar::Match> shown = Similar::proposals(matches, threshold, markers);
        QList<int> got;
        for (const Similar::Match &m : shown)
            for (int i = 0; i < matches.size(); ++i)
                if (matches[i].box == m.box)
                    got << i;
        QCOMPARE(got, expected);
    }

    // Boxes that cannot be searched for say why and find nothing.
    void unusableBox_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QString>("error");
        QTest::newRow("too small") << QRect(100, 100, 7, 30) << Similar::kBoxTooSmall;
        QTest::newRow("outside the image") << QRect(5000, 100, 40, 40) << Similar::kBoxTooSmall;
        QTest::newRow("mostly outside the image") << QRect(-35, 100, 40, 40) << Similar::kBoxTooSmall;
        QTest::newRow("too large") << QRect(0, 0, 1100, 300) << Similar::kBoxTooLarge;
        QTest::newRow("blank paper") << QRect(20, 20, 60, 60) << Similar::kBoxEmpty;
    }
    void unusableBox()
    {
        QFETCH(QRect, box);
        QFETCH(QString, error);
        QImage img(1200, 800, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        draw(p, Symbol::Downlight, QPointF(600, 400), 0, 1.25);
        p.end();
        const auto pyramid = Similar::Pyramid::build(img);
        const Similar::Result result = Similar::find(*pyramid, box);
        QCOMPARE(result.error, error);
        QVERIFY(result.matches.isEmpty());
    }

    // A round symbol is searched once, not four times over, and still found at every copy.
    void symmetricSymbolSearchedOnce()
    {
        Layout layout;
        layout.target = Symbol::Downlight;
        layout.lookAlikes = {Symbol::Fluorescent};
        layout.targets = 120;
        layout.lookAlikeCount = 40;
        layout.others = 30;
        const Sheet sheet = make(layout);
        const auto pyramid = Similar::Pyramid::build(sheet.image);
        const Similar::Result result = Similar::find(*pyramid, sheet.templateBox);
        QCOMPARE(result.variants, 1);
        const Tally t = tally(sheet, Similar::proposals(result.matches, Similar::kDefaultThreshold),
                              {Symbol::Downlight}, layout.scale);
        QVERIFY2(t.recall() >= 0.98 && t.precision() >= 0.98, qPrintable(QString::number(t.recall())));
    }

    // The plan's pixels are not copied: the pyramid shares them, and a second search on the same
    // image reuses its pyramid while a changed image gets a new one.
    void pyramidSharedAndCached()
    {
        const Sheet sheet = edgeSheet(1.25);
        Similar::PyramidCache cache;
        const auto first = cache.get(sheet.image);
        QVERIFY(first);
        QCOMPARE(first->image().constBits(), sheet.image.constBits());
        QCOMPARE(cache.get(sheet.image), first);
        QCOMPARE(cache.cached(sheet.image), first);

        QImage changed = sheet.image;
        changed.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(!cache.cached(changed));
        const auto second = cache.get(changed);
        QVERIFY(second && second != first);
        QCOMPARE(cache.cached(changed), second);
        QVERIFY(!cache.cached(sheet.image));
    }

    // Other pixel formats give the same matches as the plan's RGB32.
    void otherImageFormats_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("RGB888") << QImage::Format_RGB888;
        QTest::newRow("Grayscale8") << QImage::Format_Grayscale8;
    }
    void otherImageFormats()
    {
        QFETCH(QImage::Format, format);
        Layout layout;
        layout.size = QSize(900, 700);
        layout.targets = 40;
        layout.lookAlikeCount = 20;
        layout.others = 20;
        layout.jpegQuality = 0;
        const Sheet sheet = make(layout);
        // Grey pixels, so that a grey image holds the same drawing.
        const QImage plan =
            sheet.image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
        const auto reference = Similar::find(*Similar::Pyramid::build(plan), sheet.templateBox).matches;
        const auto other =
            Similar::find(*Similar::Pyramid::build(plan.convertToFormat(format)), sheet.templateBox).matches;
        QVERIFY(reference.size() >= 40);
        QCOMPARE(other.size(), reference.size());
        for (int i = 0; i < other.size(); ++i) {
            QCOMPARE(other[i].box, reference[i].box);
            QCOMPARE(other[i].score, reference[i].score);
        }
    }

    // Cancelling stops a search or the making of a pyramid and gives nothing.
    void cancel_data()
    {
        QTest::addColumn<bool>("inPyramid");
        QTest::addColumn<int>("at"); // cancel once the progress passes this
        QTest::newRow("making the pyramid") << true << 1;
        QTest::newRow("coarse search") << false << 1;
        QTest::newRow("going down the pyramid") << false << 300;
    }
    void cancel()
    {
        QFETCH(bool, inPyramid);
        QFETCH(int, at);
        Layout layout;
        layout.seed = 9;
        const Sheet sheet = make(layout);
        std::shared_ptr<const Similar::Pyramid> pyramid;
        if (!inPyramid)
            pyramid = Similar::Pyramid::build(sheet.image);
        Similar::Progress progress;
        progress.onAdvance = [&](int permille) {
            if (permille >= at)
                progress.cancel();
        };
        if (inPyramid) {
            QVERIFY(!Similar::Pyramid::build(sheet.image, &progress));
            return;
        }
        const Similar::Result result = Similar::find(*pyramid, sheet.templateBox, {}, &progress);
        QVERIFY(result.cancelled);
        QVERIFY(result.matches.isEmpty());
    }
};

QTEST_MAIN(TestSimilarSearch)
#include "tst_similarsearch.moc"
