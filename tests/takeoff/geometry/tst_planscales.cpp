/*
 * Pins down the fixed tables of drawing scales, units of measure and sheet sizes, and two small
 * calculations: the marker circle size picked from an image's long side, and the zoom percent
 * after typing or turning the wheel. Scale rows are generated from one expected table, so row i
 * checks entry i of the scale list, of its text list and of its denominator together.
 */
#include "PlanScales.h"

#include <QTest>

class TestPlanScales : public QObject
{
    Q_OBJECT
private slots:
    void scales_data();
    void scales();
    void scaleListAndUnknownPositions();
    void sizes();
    void findSheet();
    void circleSize_data();
    void circleSize();
    void zoom_data();
    void zoom();
};

void TestPlanScales::scales_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("denominator");
    // Order matters, because the index is the scale position. Ratio scales give their second
    // number. Inch-per-foot scales give real inches per drawn inch: 1/8"=1' is 12 × 8 = 96, 3/32″
    // is 12 × 32 / 3 = 128, and 1"=10' is 120.
    const QList<QPair<QString, int>> table = {
        {"1:5", 5},         {"1:10", 10},
        {"1:20", 20},       {"1:40", 40},
        {"1:50", 50},       {"1:80", 80},
        {"1:100", 100},     {"1:200", 200},
        {"1:500", 500},     {"1:1000", 1000},
        {"1:1250", 1250},   {"1:2500", 2500},
        {"1:1", 1},         {QString::fromUtf8("3/32″=1"), 128},
        {"1/8\"=1'", 96},   {QString::fromUtf8("3/16″=1′"), 64},
        {"1/4\"=1'", 48},   {"3/8\"=1'", 32},
        {"1/2\"=1'", 24},   {"3/4\"=1'", 16},
        {"1\"=1'", 12},     {"1\"=10'", 120},
        {"1\"=20'", 240},   {"1\"=30'", 360},
        {"1\"=40'", 480},   {"1\"=50'", 600},
        {"1\"=60'", 720},   {"1\"=70'", 840},
        {"1\"=80'", 960},   {"1\"=90'", 1080},
        {"1\"=100'", 1200},
    };
    for (int i = 0; i < table.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(table[i].first)) << i << table[i].first << table[i].second;
}

void TestPlanScales::scales()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(int, denominator);
    QCOMPARE(drawingScales().at(position).text, text);
    QCOMPARE(drawingScaleTexts().at(position), text);
    QCOMPARE(drawingScaleDenominator(position), denominator);
}

void TestPlanScales::scaleListAndUnknownPositions()
{
    QCOMPARE(drawingScales().size(), 31);
    // Positions just outside 0..30, on both sides, give a denominator of 0 rather than failing.
    QCOMPARE(drawingScaleDenominator(-1), 0);
    QCOMPARE(drawingScaleDenominator(31), 0);
    // The two typographic entries: double prime U+2033 and prime U+2032, nowhere else.
    const QStringList texts = drawingScaleTexts();
    for (int i = 0; i < texts.size(); ++i) {
        // Entries 0 to 12 are ratios with no inch mark. From 13 on, each entry uses the ASCII
        // quote except 13 and 15, which use the typographic marks instead.
        const bool typographic = i == 13 || i == 15;
        QCOMPARE(texts[i].contains(QChar(0x2033)), typographic);
        QCOMPARE(texts[i].contains(QChar(0x2032)), i == 15);
        QCOMPARE(texts[i].contains(QLatin1Char('"')), i > 12 && !typographic);
    }
    // The unit list is compared whole, so both order and spelling are fixed.
    QCOMPARE(unitsOfMeasure(), QStringList({"Each", "Metre", "Yard", "Feet", "Length", "Sq", "Cu", "Pack", "Reel"}));
}

void TestPlanScales::sizes()
{
    QCOMPARE(drawingSizes(),
             QStringList({"ISO A0", "ISO A1", "ISO A2", "ISO A3", "ISO A4", "Arch A", "Arch B", "Arch C", "Arch D",
                          "Arch E", "ANSI A", "ANSI B", "ANSI C", "ANSI D", "ANSI E"}));
    QCOMPARE(drawingSizeText(1), QString("ISO A1"));
    // Size indexes outside 0..14 give empty text.
    QVERIFY(drawingSizeText(-1).isEmpty());
    QVERIFY(drawingSizeText(15).isEmpty());
    // The family is the text before the space and the letter is the text after it. With no space,
    // the whole text is the family and the letter is empty.
    QCOMPARE(sheetFamily("ANSI E"), QString("ANSI"));
    QCOMPARE(sheetLetter("ANSI E"), QString("E"));
    QCOMPARE(sheetFamily("Odd"), QString("Odd"));
    QVERIFY(sheetLetter("Odd").isEmpty());

    // Every entry of the list has a reference row, longer side first.
    const QList<TPlanSize> rows = defaultPlanSizes();
    QCOMPARE(rows.size(), drawingSizes().size());
    for (const QString &size : drawingSizes()) {
        // Each size is split back into family and letter to find its row, so the names in both
        // tables must agree.
        const auto row = findPlanSize(rows, sheetFamily(size), sheetLetter(size));
        QVERIFY2(row, qPrintable(size));
        QVERIFY(row->I_Length > row->I_Width && row->M_Length > row->M_Width);
        // Metric sides over inch sides must be about 0.0254, the metres in an inch. The 0.0002
        // tolerance allows rounded table values, for example A1's 0.841 / 33.11 ≈ 0.025400.
        QVERIFY(qAbs(row->M_Length / row->I_Length - 0.0254) < 0.0002);
    }
}

void TestPlanScales::findSheet()
{
    const QList<TPlanSize> rows = {{"iso", "a1", 0.841, 0.594, 33.11, 23.39}, {"Arch", "D", 0.9144, 0.6096, 36, 24}};
    // Matching ignores case: the row stored as iso / a1 is found by ISO / A1. The result tests
    // false when no row matches both family and letter.
    const auto a1 = findPlanSize(rows, "ISO", "A1");
    QVERIFY(a1);
    QCOMPARE(a1->I_Length, 33.11);
    QVERIFY(!findPlanSize(rows, "ISO", "A2"));
    QVERIFY(!findPlanSize(rows, "ANSI", "D"));
}

void TestPlanScales::circleSize_data()
{
    QTest::addColumn<int>("longSide");
    QTest::addColumn<int>("size");
    // Boundaries: up to 4000 gives 10, up to 6500 gives 15, up to 9000 gives 20, up to 12000 gives
    // 25, and above that 35. Each limit is paired with the next integer to pin which side it falls
    // on, and a long side of 0 gets the smallest size.
    QTest::newRow("no image") << 0 << 10;
    QTest::newRow("4000") << 4000 << 10;
    QTest::newRow("4001") << 4001 << 15;
    QTest::newRow("5000") << 5000 << 15;
    QTest::newRow("6500") << 6500 << 15;
    QTest::newRow("6501") << 6501 << 20;
    QTest::newRow("9000") << 9000 << 20;
    QTest::newRow("9001") << 9001 << 25;
    QTest::newRow("12000") << 12000 << 25;
    QTest::newRow("12001") << 12001 << 35;
}

void TestPlanScales::circleSize()
{
    QFETCH(int, longSide);
    QFETCH(int, size);
    QCOMPARE(circleSizeForImage(longSide), size);
}

void TestPlanScales::zoom_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("expected");
    // A typed zoom below 1 percent becomes 1, and there is no upper limit. Each wheel notch moves
    // the zoom by one percent, and turning down at 1 stays at 1.
    QTest::newRow("typed 0") << 0 << 0 << 1;
    QTest::newRow("typed negative") << -40 << 0 << 1;
    QTest::newRow("kept") << 250 << 0 << 250;
    QTest::newRow("wheel up") << 100 << 1 << 101;
    QTest::newRow("wheel down") << 100 << -1 << 99;
    QTest::newRow("wheel down at 1") << 1 << -1 << 1;
    QTest::newRow("no upper bound") << 100000 << 1 << 100001;
}

void TestPlanScales::zoom()
{
    QFETCH(int, percent);
    QFETCH(int, notches);
    QFETCH(int, expected);
    QCOMPARE(wheelZoom(percent, notches), expected);
    // With no notches the wheel adds nothing, so both functions must agree.
    if (notches == 0)
        QCOMPARE(normalisedZoom(percent), expected);
}

QTEST_GUILESS_MAIN(TestPlanScales)
#include "tst_planscales.moc"
