/*
 * Checks the report engine end to end: a template is loaded from XML, datasets are bound by name
 * with setDataset, objects may be edited through the find methods, and prepare() lays the report
 * out into pages of positioned bands and items that prepared() exposes. The helpers build
 * bill-of-quantities rows, bind them in the Boq struct and look up prepared items by name. The
 * tests cover load and prepare errors, page breaks, exact totals and formats, variables,
 * stretching and shrinking memos, pictures from blobs and cancelling. Errors arrive as ReportError
 * exceptions, and a failed or cancelled prepare leaves the report unprepared.
 */
#include "Report.h"
#include "ReportFixtures.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Builds n rows whose numbers are exact decimal text, as the driver gives them. For row index 0
// the values are "1.5000", "Item 1", "m" and "10.2500", and for index 1 they are "2.5000", "Item
// 2", "m" and "20.2500".
QList<QVariantList> boqRows(int n)
{
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantList{QStringLiteral("%1.5000").arg(i + 1), QStringLiteral("Item %1").arg(i + 1), "m",
                             QStringLiteral("%1.2500").arg(10 * (i + 1))};
    return rows;
}

// The report only gets raw pointers from setDataset, so the two models are owned here and live as
// long as the report that reads them.
struct Boq {
    Report report;
    std::unique_ptr<QStandardItemModel> rows;
    std::unique_ptr<QStandardItemModel> header;

    explicit Boq(int n, const QByteArray &xml = boqTemplate())
    {
        // The template is loaded before the datasets are bound, and the bound names match the
        // dataset references in boqTemplate.
        report.loadFromData(xml);
        rows = makeDataset({"QTY", "DESCRIPTION", "UOM", "COST"}, boqRows(n));
        header = makeDataset({"CLIENT"}, {{"Acme Builders"}});
        report.setDataset("frdsReport", rows.get());
        report.setDataset("frdsHeader", header.get());
    }
};

// Counts the prepared bands of one type in a page's band list, for example the MasterData rows
// printed on that page.
int count(const std::vector<PreparedBand> &bands, BandType type)
{
    return int(std::count_if(bands.begin(), bands.end(), [&](const PreparedBand &b) { return b.type == type; }));
}

// Returns the first item with this name, scanning pages in order. A page of -1 searches every
// page. It returns nullptr when no item matches, which the tests use to show that a hidden memo is
// not printed.
const PreparedItem *item(const PreparedReport &r, const QString &name, int page = -1)
{
    for (int p = 0; p < r.pageCount(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const PreparedBand &b : r.pages[p].bands)
            for (const PreparedItem &it : b.items)
                if (it.name == name)
                    return &it;
    }
    return nullptr;
}

// A 32-bit bottom-up BMP as plan exports store it: top half red, bottom half blue.
QByteArray planBmp(int w, int h)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header. At 4 bytes a pixel the
    // rows need no padding, so planBmp(200, 100) is 54 + 80000 = 80054 bytes. Compression at
    // offset 30 stays zero.
    QByteArray b(54 + w * h * 4, '\0');
    auto *d = reinterpret_cast<uchar *>(b.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(b.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    // A positive height at offset 22 marks the rows as stored bottom-up.
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(32, d + 28);
    qToLittleEndian<quint32>(quint32(w * h * 4), d + 34);
    for (int row = 0; row < h; ++row) { // stored from the bottom row up
        // Storage runs from the bottom, so for h = 100 the stored rows 50 to 99 are image rows 49
        // to 0, which is the red top half.
        const bool top = row >= h / 2;
        for (int x = 0; x < w; ++x) {
            uchar *px = d + 54 + (row * w + x) * 4;
            // The pixel bytes are in blue, green, red order. The fourth byte stays zero.
            px[0] = top ? 0 : 255; // blue
            px[1] = 0;
            px[2] = top ? 255 : 0; // red
        }
    }
    return b;
}

// Builds a 100 by 100 mm page with no margins and a 40 by 40 mm picture at (10, 10). The expected
// rectangles in blobPicture are therefore measured from the paper's corner, and attrs is spliced
// into the picture element.
QByteArray pictureTemplate(const QString &attrs)
{
    return QStringLiteral(R"(<report><page width="100" height="100" left="0" top="0" right="0" bottom="0"/>
<band type="ReportTitle" name="T" height="60"><picture name="pic" x="10" y="10" width="40" height="40" %1/></band>
</report>)")
        .arg(attrs)
        .toUtf8();
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name.
class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void loadErrors_data();
    void loadErrors();
    void prepareErrors_data();
    void prepareErrors();
    void pageBreaks_data();
    void pageBreaks();
    void totalsAndFormats();
    void namedObjects();
    void variablesAreNotEvaluated();
    void stretchPushesDown();
    void shrinkToFit_data();
    void shrinkToFit();
    void blobPicture_data();
    void blobPicture();
    void cancel();
};

// Each row gives the bytes to load and a piece of text that the error message must contain.
void TestReport::loadErrors_data()
{
    QTest::addColumn<QByteArray>("xml"); // empty: load a file that is not there
    QTest::addColumn<QString>("expected");
    // QByteArray() is null and sends loadErrors to loadFromFile. QByteArray("") in the next row is
    // empty but not null, so it goes through loadFromData.
    QTest::newRow("missing file") << QByteArray() << "qvxNothing.qrt\" not found.";
    QTest::newRow("empty") << QByteArray("") << "is not valid (line";
    QTest::newRow("broken xml") << QByteArray("<report>\n<band type=\"PageHeader\">\n</report>") << "(line 3)";
    QTest::newRow("other root") << QByteArray("<html/>") << "root element must be <report>";
    QTest::newRow("unknown element") << QByteArray("<report><bnd/></report>") << "unknown element <bnd>";
    QTest::newRow("unknown attribute") << QByteArray("<report><band type=\"Summary\" hieght=\"5\"/></report>")
                                       << "unknown attribute \"hieght\" on <band>";
    QTest::newRow("unknown band") << QByteArray("<report><band type=\"Footer\"/></report>") << "unknown band type \"Footer\"";
    QTest::newRow("master without data") << QByteArray("<report><band type=\"MasterData\"/></report>")
                                         << "a MasterData band needs a dataset";
    QTest::newRow("bad number") << QByteArray("<report><band type=\"Summary\" height=\"5mm\"/></report>")
                                << "\"5mm\" is not a number in height";
    QTest::newRow("bad reference") << QByteArray("<report><band type=\"Summary\"><memo name=\"m1\">[ds.]</memo></band></report>")
                                   << "memo \"m1\": Cannot read the reference [ds.]";
    QTest::newRow("unclosed reference") << QByteArray("<report><band type=\"Summary\"><memo name=\"m2\">Total [SUM(a.\"B\")</memo></band></report>")
                                        << "memo \"m2\": A '[' has no closing ']'";
    QTest::newRow("mixed sumproduct") << QByteArray("<report><band type=\"Summary\"><memo name=\"m3\">[SUMPRODUCT(a.\"Q\", b.\"C\")]</memo></band></report>")
                                      << "must come from the same dataset";
    QTest::newRow("unknown paper") << QByteArray("<report><page paper=\"A19\"/></report>") << "unknown paper \"A19\"";
    // A4 is 210 mm wide, so margins of 150 mm on each side leave a negative width.
    QTest::newRow("no room") << QByteArray("<report><page paper=\"A4\" left=\"150\" right=\"150\"/></report>")
                             << "no room inside its margins";
}

// A good template is loaded first so that the final checks can show that a failed load clears its
// bands and memos.
void TestReport::loadErrors()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Report r;
    r.loadFromData(boqTemplate());
    QString message;
    try {
        if (xml.isNull())
            r.loadFromFile(Report::templatePath(dir.path(), "qvxNothing"));
        else
            r.loadFromData(xml, QString(), "bad.qrt");
        // QFAIL is reached only when the load did not throw.
        QFAIL("no error");
    } catch (const ReportError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(expected), qPrintable(message));
    // A failed load leaves nothing behind that could print as a blank page.
    QVERIFY(r.bands().empty());
    QVERIFY(!r.findMemo("mQty"));
}

// The change column names the one edit made to an otherwise valid Boq before prepare.
void TestReport::prepareErrors_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unbound dataset") << "unbind" << "uses the dataset \"frdsHeader\" (memo \"Client\"), which is not available";
    QTest::newRow("unknown field") << "field" << "has no field \"PRICE\" (memo \"mCost\")";
    QTest::newRow("unknown variable") << "variable" << "variable \"Estimator\" (memo \"Title\") is not defined";
    // The edit in prepareErrors writes to row index 1, and the message counts rows from 1, so it
    // reports row 2.
    QTest::newRow("text in a sum") << "text" << "\"COST\" of dataset \"frdsReport\" holds \"n/a\" in row 2, which is not a number";
    QTest::newRow("missing picture file") << "picture" << "nowhere.png\" (picture \"pOverlay\") cannot be read: the file does not exist";
}

void TestReport::prepareErrors()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // Three rows keep the report on one page.
    Boq b(3);
    if (change == "unbind")
        b.report.removeDataset("frdsHeader");
    else if (change == "field")
        b.report.findMemo("mCost")->setText("[frdsReport.\"PRICE\"]");
    else if (change == "variable")
        b.report.findMemo("Title")->setText("By [Estimator]");
    else if (change == "text")
        b.rows->setData(b.rows->index(1, 3), "n/a", Qt::EditRole);
    else if (change == "picture") {
        // The template has the overlay visible="false", so it is switched on along with the bad
        // path.
        b.report.findPicture("pOverlay")->file = "/nowhere/nowhere.png";
        b.report.findPicture("pOverlay")->visible = true;
    }
    try {
        b.report.prepare();
        QFAIL("no error");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
    }
    // A throwing prepare must not leave a prepared report behind.
    QVERIFY(!b.report.isPrepared());
}

void TestReport::pageBreaks_data()
{
    // Page one holds 26 rows, later pages 29; the 8 mm summary needs room of its own.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    // With no rows there is still one page, carrying the title, the column titles, the summary and
    // the footer.
    QTest::newRow("none") << 0 << QList<int>{0};
    // Rows start at 36 mm (10 margin + 20 title + 6 column titles). 24 rows end at 180, and the 8
    // mm summary ends at 188, within the footer's top at 192.
    QTest::newRow("summary fits") << 24 << QList<int>{24};
    // 25 rows end at 186. The summary would reach 194, past 192, so it moves to a second page with
    // no rows.
    QTest::newRow("summary pushed over") << 25 << QList<int>{25, 0};
    QTest::newRow("page full") << 26 << QList<int>{26, 0};
    QTest::newRow("one over") << 27 << QList<int>{26, 1};
    // The second page's rows run from 16 to 192 mm, which is 176 mm, so 29 rows fit. 26 + 29 = 55
    // fills both pages and the summary gets a third page.
    QTest::newRow("three pages") << 55 << QList<int>{26, 29, 0};
    // 100 - 26 - 29 - 29 = 16 rows on page four. They end at 16 + 96 = 112 mm, which leaves room
    // for the summary.
    QTest::newRow("many") << 100 << QList<int>{26, 29, 29, 16};
}

void TestReport::pageBreaks()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    Boq b(rows);
    QVERIFY(b.report.prepare());
    const PreparedReport &r = b.report.prepared();
    QCOMPARE(r.pageCount(), rowsPerPage.size());
    int next = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        const auto &bands = r.pages[p].bands;
        QCOMPARE(count(bands, BandType::MasterData), rowsPerPage[p]);
        QCOMPARE(count(bands, BandType::ReportTitle), p == 0 ? 1 : 0);
        QCOMPARE(count(bands, BandType::PageHeader), 1);
        QCOMPARE(count(bands, BandType::Summary), p == r.pageCount() - 1 ? 1 : 0);
        // The footer on every page shows the final page count, so TotalPages is filled only once
        // the layout is complete.
        QCOMPARE(item(r, "PageNo", p)->text, QStringLiteral("Page %1 of %2").arg(p + 1).arg(r.pageCount()));
        double y = 0;
        for (const PreparedBand &band : bands) {
            if (band.type == BandType::MasterData) {
                QCOMPARE(band.row, next++); // every row once, in order
                // y is the bottom of the previous row, so rows must not overlap. The small
                // tolerance absorbs floating-point error.
                QVERIFY(band.rect.top() >= y - 1e-9);
                // 192 is the 210 mm paper less the 10 mm bottom margin and the 8 mm footer.
                QVERIFY(band.rect.bottom() <= 192 + 1e-6); // above the footer
                y = band.rect.bottom();
            }
            if (band.type == BandType::PageFooter)
                QCOMPARE(band.rect.top(), 192.0);
        }
        const QStringList texts = r.pageTexts(p);
        // On page 0 the title and client lines come before the column titles, so "Qty" is the
        // third text. On later pages it is the first.
        QCOMPARE(texts.value(p == 0 ? 2 : 0), QStringLiteral("Qty")); // column titles under the title
    }
    QCOMPARE(next, rows);
}

void TestReport::totalsAndFormats()
{
    QByteArray xml = boqTemplate();
    // The replace inserts two extra summary memos, a quantity-times-cost total and a row count,
    // just before TotalCost.
    xml.replace(R"(<memo name="TotalCost")",
                R"(<memo name="Ext" x="0" y="2" width="20" height="6" format="#,##0.00">[SUMPRODUCT(frdsReport."QTY", frdsReport."COST")]</memo>
    <memo name="Rows" x="88" y="2" width="15" height="6">[COUNT(frdsReport)]</memo>
    <memo name="TotalCost")");
    Report r;
    r.loadFromData(xml);
    // Exact decimals as text, a double, an integer, a null and a value past a double's digits.
    auto rows = makeDataset({"Qty", "Description", "Uom", "Cost"},
                            {{"2.5000", "Cable", "m", "1.3333"},
                             {0.1, "Clips", "No", "3"},
                             {qint64(3), "Boxes", "No", QVariant()},
                             {"1", "Plant", "Item", "1234567890123.4567"},
                             {QVariant(), "Note", "", "0.0001"}});
    auto header = makeDataset({"CLIENT"}, {{"A"}});
    r.setDataset("FRDSREPORT", rows.get()); // names are case-insensitive on both sides
    r.setDataset("frdsHeader", header.get());
    // Four decimals show that the sum keeps every digit of the exact decimal inputs.
    r.findMemo("TotalCost")->format = "#,##0.0000";
    QVERIFY(r.prepare());
    const PreparedReport &p = r.prepared();
    // Texts 0 and 1 are the title and client lines and 2 to 5 are the column titles, so the first
    // row starts at index 6 with four texts a row.
    QCOMPARE(p.pageTexts(0).mid(6, 4), (QStringList{"2.50", "Cable", "m", "1.33"}));
    QCOMPARE(p.pageTexts(0).mid(10, 4), (QStringList{"0.10", "Clips", "No", "3.00"}));
    // The null cost drops a text, so this row has three entries, 14 to 16, and the next row starts
    // at 17.
    QCOMPARE(p.pageTexts(0).mid(14, 3), (QStringList{"3.00", "Boxes", "No"})); // a null prints nothing
    // 1234567890123.4567 rounded to the two decimals of "#,##0.00" gives .46.
    QCOMPARE(p.pageTexts(0).mid(17, 4), (QStringList{"1.00", "Plant", "Item", "1,234,567,890,123.46"}));
    // 1.3333 + 3 + 0 + 1234567890123.4567 + 0.0001
    QCOMPARE(item(p, "TotalCost")->text, QStringLiteral("1,234,567,890,127.7901"));
    // 2.5 * 1.3333 + 0.1 * 3 + 1 * 1234567890123.4567 = 3.33325 + 0.3 + ...
    QCOMPARE(item(p, "Ext")->text, QStringLiteral("1,234,567,890,127.09"));
    // COUNT counts all five rows, including those holding nulls.
    QCOMPARE(item(p, "Rows")->text, QStringLiteral("5"));
}

void TestReport::namedObjects()
{
    Boq b(60);
    Report &r = b.report;
    QVERIFY(r.findMemo("mPageHeader"));
    // The lookup matches "PageFooter1" despite the different case.
    QVERIFY(r.findBand("pagefooter1"));
    QVERIFY(!r.findMemo("pOverlay")); // a picture, not a memo
    QVERIFY(!r.findPicture("mPageTitle"));
    QVERIFY(!r.findMemo("NoSuchObject"));

    QImage overlay(20, 30, QImage::Format_RGB32);
    overlay.fill(Qt::green);
    ReportPicture *pic = r.findPicture("pOverlay");
    pic->image = overlay;
    pic->visible = true;
    pic->geometry = QRectF(5, 6, 100, 50);
    r.findMemo("mPageTitle")->geometry.setHeight(30);  // title band grows from 20 to 30 mm
    r.findMemo("mPageHeader")->geometry.setHeight(12); // column titles band from 6 to 12 mm
    r.findBand("PageFooter1")->height = 20;            // footer from 8 to 20 mm
    r.findMemo("hDesc")->setText("Item");
    r.findMemo("hUom")->visible = false;
    r.findMemo("mDesc")->font.setBold(true);
    QVERIFY(r.prepare());
    const PreparedReport &p = r.prepared();
    // Page one: 10 + 30 + 12 = 52 down to 200 - 20 = 180 gives 21 rows; then 158 / 6 = 26 a page.
    QCOMPARE(count(p.pages[0].bands, BandType::MasterData), 21);
    QCOMPARE(count(p.pages[1].bands, BandType::MasterData), 26);
    // The footer is 20 mm tall, so it starts at 210 - 10 - 20 = 180, and PageNo sits 2 mm inside
    // it.
    QCOMPARE(item(p, "PageNo", 0)->rect.top(), 182.0);
    QCOMPARE(item(p, "hDesc")->text, QStringLiteral("Item"));
    QVERIFY(!item(p, "hUom"));
    // Items point into a shared styles table by index, which is where the bold font is found.
    QVERIFY(p.styles[item(p, "mDesc")->style].font.bold());
    for (int i = 0; i < p.pageCount(); ++i) {
        const PreparedItem *o = item(p, "pOverlay", i);
        QVERIFY(o);
        QCOMPARE(o->imageRect, QRectF(5, 6, 100, 50)); // stretched, aspect not kept, from the paper's corner
        QCOMPARE(p.pages[i].bands.front().type, BandType::Overlay); // painted first, under the rest
    }
}

// Variable values are printed as plain text. Brackets, quotes and expressions inside a value are
// not resolved again.
void TestReport::variablesAreNotEvaluated()
{
    Boq b(1);
    const QString tricky = QStringLiteral("'Plan: [Page] 1+1 [frdsReport.\"QTY\"] [[x]' & \"y\"");
    b.report.setVariable("HeaderText", tricky);
    // Count is not declared in the template but can still be set and then referenced. Its numeric
    // value takes the memo's format, so 12.5 prints as "12.50".
    b.report.setVariable("Count", 12.5);
    b.report.findMemo("Client")->setText("[Count]");
    b.report.findMemo("Client")->format = "0.00";
    // "[[" prints a single "[" and the following "]" stays literal. The variable name also matches
    // regardless of case.
    b.report.findMemo("Title")->setText("[[Open] [[New] [HEADERTEXT]");
    QVERIFY(b.report.prepare());
    const PreparedReport &p = b.report.prepared();
    QCOMPARE(item(p, "Header")->text, tricky);
    QCOMPARE(item(p, "Client")->text, QStringLiteral("12.50"));
    QCOMPARE(item(p, "Title")->text, QStringLiteral("[Open] [New] ") + tricky);
}

void TestReport::stretchPushesDown()
{
    // Memo a stretches with its text. under lies below a and overlaps it horizontally (x 0 to 30),
    // side sits beside it, and apart lies below but spans x 40 to 80.
    const QByteArray xml = R"(<report><page width="100" height="200" left="10" top="10" right="10" bottom="10"/>
<band type="MasterData" name="M" dataset="d" height="5">
  <memo name="a" x="0" y="0" width="30" height="5" stretch="true" size="8">[d."T"]</memo>
  <memo name="side" x="30" y="0" width="50" height="5">beside</memo>
  <memo name="under" x="0" y="5" width="30" height="4">under</memo>
  <memo name="apart" x="40" y="5" width="40" height="4">apart</memo>
</band></report>)";
    Report r;
    r.loadFromData(xml);
    auto d = makeDataset({"T"}, {{"short"}, {"a much longer text that has to wrap over several lines of the memo"}});
    r.setDataset("d", d.get());
    QVERIFY(r.prepare());
    const auto &bands = r.prepared().pages[0].bands;
    QCOMPARE(bands.size(), size_t(2));
    // The band's 9 mm is the lowest memo bottom, 5 + 4.
    QCOMPARE(bands[0].rect.height(), 9.0); // nothing grew
    const auto byName = [&](const PreparedBand &b, const QString &n) {
        return *std::find_if(b.items.begin(), b.items.end(), [&](const PreparedItem &i) { return i.name == n; });
    };
    const PreparedItem a = byName(bands[1], "a");
    const double growth = a.rect.height() - 5;
    QVERIFY2(growth > 5, qPrintable(QString::number(growth)));
    // A memo that grew to hold its text is not marked as clipped.
    QVERIFY(!a.clip);
    // Only a memo that is below a and overlaps its columns moves down, by exactly a's growth.
    QCOMPARE(byName(bands[1], "under").rect.top(), bands[1].rect.top() + 5 + growth);
    QCOMPARE(byName(bands[1], "side").rect.top(), bands[1].rect.top());  // not below it
    QCOMPARE(byName(bands[1], "apart").rect.top(), bands[1].rect.top() + 5); // below, but not under it
    QCOMPARE(bands[1].rect.height(), 9 + growth);
    // The stretched band follows straight on from the first band with no gap.
    QCOMPARE(bands[1].rect.top(), bands[0].rect.bottom());
}

void TestReport::shrinkToFit_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<QString>("size"); // "same", "smaller" or "smallest"
    QTest::addColumn<bool>("cut");

    const QString total = QStringLiteral("6,420,901.95");
    QTest::newRow("fits as it is") << 40.0 << total << "wordWrap=\"false\" shrink=\"true\"" << "same" << false;
    QTest::newRow("seven-digit total in a narrow cell")
        << 14.0 << total << "wordWrap=\"false\" shrink=\"true\"" << "smaller" << false;
    QTest::newRow("wrapping would lose the second line")
        << 14.0 << total << "shrink=\"true\"" << "smaller" << false;
    QTest::newRow("text of several lines in a one-line memo")
        << 30.0 << "A long description that wraps over several lines" << "shrink=\"true\"" << "smaller" << false;
    // When a memo may both stretch and shrink it grows, so the font keeps its 9 pt.
    QTest::newRow("a stretching memo grows instead")
        << 30.0 << "A long description that wraps over several lines" << "stretch=\"true\" shrink=\"true\""
        << "same" << false;
    QTest::newRow("nothing fits: smallest size, marked as cut")
        << 2.0 << "99,999,999,999,999.99" << "wordWrap=\"false\" shrink=\"true\"" << "smallest" << true;
    QTest::newRow("without shrink the value is cut")
        << 14.0 << total << "wordWrap=\"false\"" << "same" << true;
}

// A memo that may shrink sets a text too big for it in the largest smaller font that fits, so
// no digit of a value is lost.
void TestReport::shrinkToFit()
{
    QFETCH(double, width);
    QFETCH(QString, text);
    QFETCH(QString, attrs);
    QFETCH(QString, size);
    QFETCH(bool, cut);

    const QByteArray xml = QStringLiteral(R"(<report><page width="100" height="100" left="0" top="0" right="0" bottom="0"/>
<font family="Arial" size="9"/>
<band type="MasterData" name="M" dataset="d" height="6">
  <memo name="m" x="0" y="0" width="%1" height="6" bold="true" align="right" %2>[d."T"]</memo>
</band></report>)")
                               .arg(width)
                               .arg(attrs)
                               .toUtf8();
    Report r;
    r.loadFromData(xml);
    auto d = makeDataset({"T"}, {{text}});
    r.setDataset("d", d.get());
    QVERIFY(r.prepare());
    const PreparedItem *m = item(r.prepared(), "m");
    QVERIFY(m);
    QCOMPARE(m->text, text);
    QCOMPARE(m->clip, cut);
    const PreparedStyle &st = r.prepared().styles[m->style];
    const double pt = st.font.pointSizeF();
    if (size == u"same")
        QCOMPARE(pt, 9.0);
    else if (size == u"smallest")
        QCOMPARE(pt, 2.0);
    else
        QVERIFY2(pt < 9.0 && pt > 4.0, qPrintable(QString::number(pt)));
    if (cut)
        return;

    // Measured as the printer sees it, the text sits inside the memo, and no smaller than needed.
    QImage ref(1, 1, QImage::Format_RGB32);
    // A 1200 dpi reference image lets the font metrics match printer units: 1200 / 0.0254 is about
    // 47244 dots a metre.
    ref.setDotsPerMeterX(qRound(1200 / 0.0254));
    ref.setDotsPerMeterY(qRound(1200 / 0.0254));
    const double unitsPerMm = 1200 / 25.4;
    // The padding is taken off both sides of the memo.
    const double inner = m->rect.width() - 2 * st.padding;
    // The huge height leaves the height unconstrained. The vertical alignment is masked out so the
    // measured box starts at the top.
    const QRectF need = QFontMetricsF(st.font, &ref).boundingRect(QRectF(0, 0, inner * unitsPerMm, 1e9),
                                                                  st.flags & ~Qt::AlignVertical_Mask, text);
    QVERIFY2(need.width() / unitsPerMm <= inner + 0.001, qPrintable(QString::number(need.width() / unitsPerMm)));
    QVERIFY(m->textDy + need.height() / unitsPerMm <= m->rect.height() - st.padding + 0.001); // top-aligned
    // The check that the size is the largest possible makes sense only for one-line text, where
    // width alone decides the fit.
    if (size == u"smaller" && !(st.flags & Qt::TextWordWrap)) {
        QFont larger = st.font;
        larger.setPointSizeF(pt + 0.2);
        // Growing by just 0.2 pt would overflow, so the chosen size is no smaller than needed.
        QVERIFY(QFontMetricsF(larger, &ref).horizontalAdvance(text) / unitsPerMm > inner);
        // On the baseline the text has at its own size, in line with its neighbours.
        QFont own = st.font;
        own.setPointSizeF(9);
        // textDy pushes the smaller text down until its baseline matches the 9 pt text's baseline.
        // Scaling by 1000 compares the two to a thousandth of a millimetre.
        QCOMPARE(qRound((m->textDy + QFontMetricsF(st.font, &ref).ascent() / unitsPerMm) * 1000),
                 qRound(QFontMetricsF(own, &ref).ascent() / unitsPerMm * 1000));
    } else {
        // Text at its own size, or text that wraps, gets no vertical offset.
        QCOMPARE(m->textDy, 0.0);
    }
}

void TestReport::blobPicture_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("attrs");
    // A null rectangle means no picture is drawn, and an empty error means prepare must succeed.
    QTest::addColumn<QRectF>("expected"); // null: no picture drawn
    QTest::addColumn<QString>("error");
    const QByteArray bmp = planBmp(200, 100);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // The PNG is re-encoded by Qt from the same bitmap, so it must give the same picture and
        // the same rectangle.
        QImage(QImage::fromData(bmp)).save(&buf, "PNG");
    }
    // A 200 by 100 image fitted into a 40 by 40 mm box becomes 40 by 20. Centring puts its top at
    // 10 + (40 - 20) / 2 = 20.
    QTest::newRow("fitted, centred") << bmp << "" << QRectF(10, 20, 40, 20) << "";
    QTest::newRow("fitted, at the top") << bmp << "center=\"false\"" << QRectF(10, 10, 40, 20) << "";
    QTest::newRow("stretched") << bmp << "keepAspect=\"false\"" << QRectF(10, 10, 40, 40) << "";
    QTest::newRow("png") << png << "" << QRectF(10, 20, 40, 20) << "";
    // An empty blob draws nothing and is not an error.
    QTest::newRow("empty blob") << QByteArray() << "" << QRectF() << "";
    QTest::newRow("not a picture") << QByteArray("plain text") << "" << QRectF() << "does not hold a picture (picture \"pic\")";
    // Only the first 1000 of the bitmap's 80054 bytes are kept.
    QTest::newRow("cut short") << bmp.left(1000) << "" << QRectF() << "the bitmap is cut short";
}

void TestReport::blobPicture()
{
    QFETCH(QByteArray, blob);
    QFETCH(QString, attrs);
    QFETCH(QRectF, expected);
    QFETCH(QString, error);
    Report r;
    // The field attribute takes the picture from the IMGEXPORT column, and attrs adds the
    // placement options.
    r.loadFromData(pictureTemplate("field='frxDBDataset1.\"IMGEXPORT\"' " + attrs));
    // Row 0 holds an empty blob, so the row under test must be chosen explicitly.
    auto plans = makeDataset({"ID", "IMGEXPORT"}, {{1, QByteArray()}, {2, blob}});
    r.setDataset("frxDBDataset1", plans.get(), 1); // the current plan
    // Either prepare succeeds and no error was expected, or it throws a message containing the
    // expected error.
    try {
        QVERIFY(r.prepare());
        QVERIFY2(error.isEmpty(), "no error");
    } catch (const ReportError &e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        return;
    }
    const PreparedItem *pic = item(r.prepared(), "pic");
    QVERIFY(pic);
    QCOMPARE(pic->image.isNull(), expected.isNull());
    if (expected.isNull())
        return;
    QCOMPARE(pic->imageRect, expected);
    QCOMPARE(pic->image.size(), QSize(200, 100));
    // Pixel row 5 is near the top of the 100-pixel image and must be red. Row 95 is near the
    // bottom and must be blue.
    QCOMPARE(pic->image.pixel(5, 5), qRgb(255, 0, 0)); // bottom-up rows come out the right way round
    QCOMPARE(pic->image.pixel(5, 95), qRgb(0, 0, 255));
}

void TestReport::cancel()
{
    Boq b(2000);
    QVERIFY(b.report.prepare());
    // 2000 rows fill page one with 26 and then 68 pages of 29, 1972 in all, which leaves 2 rows
    // and the summary for page 70.
    QCOMPARE(b.report.prepared().pageCount(), 70);
    int calls = 0;
    // The callback returns false once half the work is done, which stops prepare and makes it
    // return false.
    QVERIFY(!b.report.prepare([&](int done, int total) {
        ++calls;
        return done < total / 2;
    }));
    // More than two calls show that progress is reported while the layout is running.
    QVERIFY(calls > 2);
    // The cancelled prepare also discards the result of the earlier successful prepare.
    QVERIFY(!b.report.isPrepared());
}

// QTEST_MAIN supplies main and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
