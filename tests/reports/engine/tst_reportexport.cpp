/*
 * Checks each export format of a prepared bill of quantities at the byte or pixel level. CSV text
 * is compared exactly, HTML is parsed as XML into bands of cell texts, RTF is checked by brace
 * balance and control words, PDF by page objects and optional pdftotext output, and JPEG by image
 * size and sampled pixels. Fixture builds and prepares the report from two rows whose texts need
 * quoting and escaping plus n plain rows, so page counts follow from n. ReportExporter::run is
 * also tested for cancellation through its progress callback and for the errors it throws.
 */
#include "Report.h"
#include "ReportExport.h"
#include "ReportFixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// A bill of quantities of `n` rows after two rows whose texts need quoting and escaping.
struct Fixture {
    Report report;
    std::unique_ptr<QStandardItemModel> rows;
    std::unique_ptr<QStandardItemModel> header;

    // With n = 0 only the two special rows exist; 40 extra rows give two pages and 70 give three,
    // as the tests check. A failed prepare aborts the whole test run through qFatal.
    explicit Fixture(int n = 0)
    {
        report.loadFromData(boqTemplate());
        // The first description holds a comma and quotes; the second holds a leading space,
        // markup-like text and a non-ASCII euro sign.
        QList<QVariantList> data{{"1.0000", "Cable, 2.5mm \"twin\"", "m", "1000.0000"},
                                 {"2.5000", " Clips <b>&amp; €", "No", "0.5000"}};
        for (int i = 0; i < n; ++i)
            data << QVariantList{"1", QStringLiteral("Row %1").arg(i + 3), "m", "1"};
        rows = makeDataset({"QTY", "DESCRIPTION", "UOM", "COST"}, data);
        header = makeDataset({"CLIENT"}, {{"Acme"}});
        report.setDataset("frdsReport", rows.get());
        report.setDataset("frdsHeader", header.get());
        report.setVariable("HeaderText", "Plan: Ground floor   All Sections");
        if (!report.prepare())
            qFatal("not prepared");
    }
    const PreparedReport &prepared() const { return report.prepared(); }
};

struct HtmlBand {
    QString type;
    QList<QStringList> rows; // every cell's text
};

// Walks well-formed XHTML. Each div with class page adds one to *pages, each table starts a band
// typed by the word after the first in its class, each tr opens a row, and each td collects its
// character data; img sources anywhere are appended to *images. Any XML error makes it return an
// empty list, which callers treat as failure.
QList<HtmlBand> parseHtml(const QByteArray &html, int *pages, QStringList *images)
{
    QList<HtmlBand> bands;
    QXmlStreamReader x(html);
    *pages = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const QString cls = x.attributes().value("class").toString();
        if (x.name() == u"div" && cls.split(' ').contains("page"))
            ++*pages;
        else if (x.name() == u"table")
            bands << HtmlBand{cls.section(' ', 1), {}};
        else if (x.name() == u"tr")
            bands.last().rows << QStringList();
        else if (x.name() == u"img")
            *images << x.attributes().value("src").toString();
        else if (x.name() == u"td") {
            QString text;
            // Reads on until the cell's closing td, so nested markup contributes only its text and
            // any images.
            while (!(x.isEndElement() && x.name() == u"td")) {
                x.readNext();
                if (x.isCharacters())
                    text += x.text();
                if (x.isStartElement() && x.name() == u"img")
                    *images << x.attributes().value("src").toString();
            }
            bands.last().rows.last() << text;
        }
    }
    if (x.hasError())
        qWarning() << x.errorString() << x.lineNumber();
    return x.hasError() ? QList<HtmlBand>() : bands;
}

// Drops empty cells so that rows compare by their visible texts alone.
QStringList nonEmpty(const QStringList &cells)
{
    QStringList out;
    for (const QString &c : cells)
        if (!c.isEmpty())
            out << c;
    return out;
}

} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    void csv_data();
    void csv();
    void html_data();
    void html();
    void rtf_data();
    void rtf();
    void pdf();
    void jpeg();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void writeErrors();
};

void TestReportExport::csv_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("totals");
    QTest::addColumn<QString>("expected");
    // Numbers go out as numbers (no thousands separators, never quoted); texts as they print.
    QTest::newRow("default") << "," << true << true
                             << "Qty,Description,Uom,Cost\r\n"
                                "1.00,\"Cable, 2.5mm \"\"twin\"\"\",m,1000.00\r\n"
                                "2.50,\" Clips <b>&amp; €\",No,0.50\r\n"
                                ",Total,,1000.50\r\n";
    QTest::newRow("rows only") << "," << false << false
                               << "1.00,\"Cable, 2.5mm \"\"twin\"\"\",m,1000.00\r\n"
                                  "2.50,\" Clips <b>&amp; €\",No,0.50\r\n";
    // With ';' the comma in the first text no longer needs quoting, but its quotes still do.
    QTest::newRow("semicolon") << ";" << true << false
                               << "Qty;Description;Uom;Cost\r\n"
                                  "1.00;\"Cable, 2.5mm \"\"twin\"\"\";m;1000.00\r\n"
                                  "2.50;\" Clips <b>&amp; €\";No;0.50\r\n";
}

void TestReportExport::csv()
{
    QFETCH(QString, separator);
    QFETCH(bool, titles);
    QFETCH(bool, totals);
    QFETCH(QString, expected);
    Fixture f;
    CsvOptions o;
    // Only the first character of the separator string is used.
    o.separator = separator[0];
    o.columnTitles = titles;
    o.totals = totals;
    QCOMPARE(QString::fromUtf8(reportToCsv(f.prepared(), o)), expected);
}

void TestReportExport::html_data()
{
    QTest::addColumn<bool>("pageBreaks");
    QTest::newRow("paged") << true;
    QTest::newRow("continuous") << false;
}

void TestReportExport::html()
{
    QFETCH(bool, pageBreaks);
    Fixture f(40);
    QImage logo(30, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    f.report.findPicture("pOverlay")->image = logo; // the overlay is the paper's background: not exported
    f.report.findPicture("pOverlay")->visible = true;
    QVERIFY(f.report.prepare());
    QCOMPARE(f.prepared().pageCount(), 2);
    HtmlOptions o;
    o.pageBreaks = pageBreaks;
    int pages = 0;
    QStringList images;
    const QList<HtmlBand> bands = parseHtml(reportToHtml(f.prepared(), o), &pages, &images);
    QVERIFY(!bands.isEmpty());
    // Paged output has one page div per page; continuous output has a single div for everything.
    QCOMPARE(pages, pageBreaks ? 2 : 1);
    QVERIFY(images.isEmpty());

    QList<QStringList> rows, headers, footers;
    for (const HtmlBand &b : bands) {
        QVERIFY(!b.rows.isEmpty());
        for (const QStringList &r : b.rows)
            if (!nonEmpty(r).isEmpty())
                (b.type == "MasterData" ? rows : b.type == "PageHeader" ? headers : footers) << nonEmpty(r);
    }
    // 42 is the 2 fixture rows plus 40, and the last is Row 42 because extra rows are numbered
    // from 3. Unlike CSV, HTML shows costs with thousands separators.
    QCOMPARE(rows.size(), 42);
    QCOMPARE(rows[0], (QStringList{"1.00", "Cable, 2.5mm \"twin\"", "m", "1,000.00"}));
    QCOMPARE(rows[1], (QStringList{"2.50", " Clips <b>&amp; €", "No", "0.50"}));
    QCOMPARE(rows[41], (QStringList{"1.00", "Row 42", "m", "1.00"}));
    // Column titles repeat on each page only in paged mode.
    QCOMPARE(headers.size(), pageBreaks ? 2 : 1);
    QCOMPARE(headers[0], (QStringList{"Qty", "Description", "Uom", "Cost"}));
    // Title, page footers and summary, in page order.
    QStringList rest;
    for (const QStringList &r : footers)
        rest << r.join('|');
    // The total is 1000.00 + 0.50 + 40 × 1.00 = 1,040.50; continuous output drops the first page's
    // footer and keeps only the last one.
    const QStringList expected = pageBreaks ? QStringList{"Bill of Quantities", "Client: Acme", "Plan: Ground floor   All Sections",
                                                          "Page 1 of 2", "Total|1,040.50", "Page 2 of 2"}
                                            : QStringList{"Bill of Quantities", "Client: Acme", "Plan: Ground floor   All Sections",
                                                          "Total|1,040.50", "Page 2 of 2"};
    QCOMPARE(rest, expected);

    // A picture in a band travels inside the file.
    f.report.findBand("Overlay1")->visible = false;
    auto *title = f.report.findBand("ReportTitle1");
    auto pic = std::make_unique<ReportPicture>();
    pic->name = "Logo";
    pic->image = logo;
    pic->geometry = QRectF(100, 0, 28, 8);
    title->add(std::move(pic));
    QVERIFY(f.report.prepare());
    // images is still empty after the first parse, so the count covers this export alone.
    parseHtml(reportToHtml(f.prepared(), o), &pages, &images);
    QCOMPARE(images.size(), 1);
    QVERIFY(images[0].startsWith("data:image/png;base64,"));
    // mid(22) skips the 22 characters of the data:image/png;base64, prefix before decoding.
    const QImage back = QImage::fromData(QByteArray::fromBase64(images[0].mid(22).toLatin1()), "PNG");
    QVERIFY(!back.isNull());
    QCOMPARE(back.pixel(0, 0), qRgb(255, 0, 0));
}

void TestReportExport::rtf_data()
{
    QTest::addColumn<bool>("pageBreaks");
    QTest::newRow("paged") << true;
    QTest::newRow("continuous") << false;
}

void TestReportExport::rtf()
{
    QFETCH(bool, pageBreaks);
    Fixture f(70); // three pages
    QCOMPARE(f.prepared().pageCount(), 3);
    RtfOptions o;
    o.pageBreaks = pageBreaks;
    const QString rtf = QString::fromLatin1(reportToRtf(f.prepared(), o));
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
    // A backslash skips the next character so that escaped braces do not count; depth may reach
    // zero only within the last two characters, so one outer group encloses the whole document.
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i; // an escaped brace does not count
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        QVERIFY(depth >= 0 && (depth > 0 || i >= rtf.size() - 2)); // one group holds it all
    }
    QCOMPARE(depth, 0);
    // Three pages give two page breaks, and only paged output keeps the footers of pages before
    // the last.
    QCOMPARE(rtf.count("\\page\\par"), pageBreaks ? 2 : 0);
    QCOMPARE(rtf.count("Page 3 of 3"), 1);
    QCOMPARE(rtf.count("Page 1 of 3"), pageBreaks ? 1 : 0);
    // The bold column title row appears once per page when paged and once otherwise.
    QCOMPARE(rtf.count("\\b Qty\\cell"), pageBreaks ? 3 : 1);
    QVERIFY(rtf.contains("Cable, 2.5mm \"twin\"\\cell"));
    QVERIFY(rtf.contains(" Clips <b>&amp; \\u8364?\\cell")); // non-ASCII as Unicode escapes
    // In twips, 8391 × 11906 is A5 (148 × 210 mm); side and top margins of 567 are 10 mm, and the
    // bottom margin of 454 is about 8 mm.
    QVERIFY(rtf.contains("\\paperw8391\\paperh11906\\margl567\\margr567\\margt567\\margb454"));
    // One row per data line, each with the four columns as cells at their right edges.
    const QString cell = "\\clvertalt\\clpadl28\\clpadfl3\\clpadr28\\clpadfr3";
    // Right edges fall at about 20, 88, 103 and 128 mm, the last being 8391 − 2 × 567 = 7257, the
    // right margin. The 72 rows are 2 + 70, each given an exact height of 340 twips by the minus
    // sign.
    QCOMPARE(rtf.count("\\trrh-340" + cell + "\\cellx1134" + cell + "\\cellx4989" + cell + "\\cellx5839" + cell + "\\cellx7257\n"), 72);

    // A picture goes in as PNG at 150 dpi over the 24 x 8 mm it is fitted into, declared at the size it has.
    QImage logo(600, 200, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The 600 × 200 image keeps its 3:1 ratio inside the 28 × 8 mm frame, so it fills 24 × 8 mm.
    auto pic = std::make_unique<ReportPicture>();
    pic->name = "Logo";
    pic->image = logo;
    pic->geometry = QRectF(100, 0, 28, 8);
    f.report.findBand("ReportTitle1")->add(std::move(pic));
    QVERIFY(f.report.prepare());
    const QString withPicture = QString::fromLatin1(reportToRtf(f.prepared(), o));
    // picwgoal1361 and pichgoal454 are 24 mm and 8 mm in twips; the hex capture may span several
    // lines.
    const QRegularExpressionMatch m =
        QRegularExpression("\\{\\\\pict\\\\pngblip\\\\picw(\\d+)\\\\pich(\\d+)\\\\picwgoal1361\\\\pichgoal454\\n([0-9a-f\\n]+)\\}")
            .match(withPicture);
    QVERIFY(m.hasMatch());
    const QImage png = QImage::fromData(QByteArray::fromHex(m.captured(3).remove('\n').toLatin1()), "PNG");
    // 24 mm and 8 mm at 150 dpi are 141.7 and 47.2 pixels, rounded to 142 × 47; picw and pich must
    // equal the PNG's own size.
    QCOMPARE(png.size(), QSize(142, 47));
    QCOMPARE(QSize(m.captured(1).toInt(), m.captured(2).toInt()), png.size());
}

void TestReportExport::pdf()
{
    QTemporaryDir dir;
    Fixture f(40);
    ReportExporter e(ExportFormat::Pdf);
    e.fileName = dir.filePath(" All Plans - All Sections" + ReportExporter::extension(e.format));
    // run returns the files it wrote, here the single PDF with its leading-space name.
    QCOMPARE(e.run(f.prepared()), QStringList{e.fileName});
    QFile file(e.fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page[^s]")), 2);

    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // Without pdftotext the text checks are skipped rather than failed.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed: the text of the pages is not checked");
    for (int page = 1; page <= 2; ++page) {
        QProcess p;
        // -f and -l limit the extraction to one page, and -layout keeps each row on one line so
        // the regexes can match across the spacing.
        p.start(pdftotext, {"-layout", "-f", QString::number(page), "-l", QString::number(page), e.fileName, "-"});
        QVERIFY(p.waitForFinished());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Page %1 of 2").arg(page)), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("Qty\\s+Description\\s+Uom\\s+Cost")));
        // The title is on page 1 only; the total and Row 30 are on page 2 only.
        QCOMPARE(text.contains("Bill of Quantities"), page == 1);
        QCOMPARE(text.contains(QRegularExpression("Total\\s+1,040.50")), page == 2);
        QCOMPARE(text.contains(QRegularExpression("1.00\\s+Row 30\\s+m\\s+1.00")), page == 2);
    }
}

void TestReportExport::jpeg()
{
    QTemporaryDir dir;
    Fixture f(40);
    ReportExporter e(ExportFormat::Jpeg);
    e.fileName = dir.filePath("Project 1.jpg");
    e.jpeg.dpi = 100;
    const QStringList files = e.run(f.prepared());
    // The second page is written beside the first, with _2 added before the extension.
    QCOMPARE(files, (QStringList{dir.filePath("Project 1.jpg"), dir.filePath("Project 1_2.jpg")}));
    for (const QString &name : files) {
        QImage img(name);
        // 148 mm and 210 mm are 5.83 and 8.27 inches, so 583 × 827 pixels at 100 dpi.
        QCOMPARE(img.size(), QSize(583, 827)); // A5 at 100 dpi
        QCOMPARE(qGray(img.pixel(10, 10)), 255);  // the margin stays white
        // Column titles on every page: dark pixels along the "Qty" heading's line.
        const int y0 = name.endsWith("_2.jpg") ? 39 : 118, x0 = 39, x1 = 118;
        int dark = 0;
        for (int y = y0; y < y0 + 24; ++y)
            for (int x = x0; x < x1; ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        // More than 20 dark pixels in the 79 × 24 area counts as the heading being drawn.
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    }
}

void TestReportExport::cancelLeavesNoFile_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("pdf") << int(ExportFormat::Pdf);
    QTest::newRow("jpeg") << int(ExportFormat::Jpeg);
}

void TestReportExport::cancelLeavesNoFile()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    Fixture f(70);
    ReportExporter e{ExportFormat(format)};
    e.fileName = dir.filePath("out" + ReportExporter::extension(e.format));
    e.jpeg.dpi = 30;
    // The callback receives the count done and returns false once two are done, which cancels the
    // three-page export; no file may remain afterwards, not even those already written.
    const QStringList files = e.run(f.prepared(), [](int done, int) { return done < 2; });
    QVERIFY(files.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestReportExport::writeErrors()
{
    Fixture f;
    ReportExporter e(ExportFormat::Html);
    // HTML files use the .htm extension.
    QCOMPARE(ReportExporter::extension(e.format), QStringLiteral(".htm"));
    try {
        // An empty fileName makes run throw a ReportError that names the format.
        e.run(f.prepared());
        QFAIL("no error");
    } catch (const ReportError &err) {
        QCOMPARE(err.message(), QStringLiteral("No file name was given for the HTML export."));
    }
    for (ExportFormat fmt : {ExportFormat::Pdf, ExportFormat::Csv, ExportFormat::Jpeg}) {
        ReportExporter x(fmt);
        // A folder that does not exist makes each of these formats throw, with a message that
        // starts with the quoted path.
        x.fileName = "/nonexistent-folder/report" + ReportExporter::extension(fmt);
        try {
            x.run(f.prepared());
            QFAIL("no error");
        } catch (const ReportError &err) {
            QVERIFY2(err.message().startsWith("Unable to write \"/nonexistent-folder/report"), qPrintable(err.message()));
        }
    }
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
