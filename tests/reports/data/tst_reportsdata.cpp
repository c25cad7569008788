#include "BoqExpected.h"
#include "Dataset.h"
#include "Db.h"
#include "IniFile.h"
#include "PlanExportImage.h"
#include "PlanImage.h"
#include "Report.h"
#include "ReportExport.h"
#include "ReportFixture.h"
#include "TDataModuleRptDb.h"
#include "TakeoffReport.h"
#include "TdmReport.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

using namespace BoqExpected;

namespace
{

// The project's PlanHeader row, as the main window's header query holds it.
void openHeader(Dataset &header, const QString &project)
{
    header.setSql(QStringLiteral("Select * From PlanHeader Where Project = :Project"));
    header.setParam(QStringLiteral("Project"), project);
    header.open();
}

// The number of characters of `text` drawn as the empty box: no installed font, the given one
// or those the system falls back to, has a glyph for them.
int boxedCharacters(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int boxes = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        boxes += int(std::count(glyphs.cbegin(), glyphs.cend(), 0u));
    }
    return boxes;
}

} // namespace

// The report data of the take-off on a real database: both consolidations for each scope, as
// the cost-and-time templates lay them out and write them to CSV; the layout values applied to
// a template; the installed templates; the catalogue's list datasets; the plan picture stored
// for a plan export and cleared again.
class TestReportsData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void billsForEachScope_data();
    void billsForEachScope();
    void planItemsQueryTotalsExactly();
    void materialsEdgeCases_data();
    void materialsEdgeCases();
    void failedConsolidationClosesItsData();
    void takeoffTemplates_data();
    void takeoffTemplates();
    void printedWhole_data();
    void printedWhole();
    void layoutApplied_data();
    void layoutApplied();
    void layoutReadFromSettings();
    void catalogueListReports_data();
    void catalogueListReports();
    void exportImageStoredAndCleared();
    void fitPlanPageTurnsThePage_data();
    void fitPlanPageTurnsThePage();

private:
    QString reportDir() const { return qEnvironmentVariable("QVX_SOURCE_DIR") + QStringLiteral("/resources/Reports"); }
    QByteArray csvOf(QAbstractItemModel *rows, const QString &stem, const QString &project = ReportFixture::kProject);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
};

void TestReportsData::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    ReportFixture::createBoqProject();
    ReportFixture::createWideProjects();
}

void TestReportsData::cleanupTestCase()
{
    m_db.reset();
}

QByteArray TestReportsData::csvOf(QAbstractItemModel *rows, const QString &stem, const QString &project)
{
    Dataset header(QStringLiteral("qryHeader"));
    openHeader(header, project);
    Report r;
    r.loadFromFile(Report::templatePath(reportDir(), stem));
    r.setDataset(QStringLiteral("frdsHeader"), &header);
    r.setDataset(QStringLiteral("frdsReport"), rows);
    if (!r.prepare())
        return QByteArray();
    return reportToCsv(r.prepared(), CsvOptions());
}

void TestReportsData::billsForEachScope_data()
{
    QTest::addColumn<bool>("planItems");
    QTest::addColumn<int>("planId");
    QTest::addColumn<int>("sectionId");
    QTest::addColumn<int>("scope");
    const int g = ReportFixture::kPlanGround, s = ReportFixture::kSectionPower;
    QTest::newRow("plan items, project") << true << 0 << 0 << int(Project);
    QTest::newRow("plan items, plan") << true << g << 0 << int(GroundPlan);
    QTest::newRow("plan items, section") << true << g << s << int(PowerSection);
    QTest::newRow("plan items, no plan chosen") << true << -1 << 0 << int(Project);
    QTest::newRow("plan items, no section chosen") << true << g << 0 << int(GroundPlan);
    QTest::newRow("materials, project") << false << 0 << 0 << int(Project);
    QTest::newRow("materials, plan") << false << g << 0 << int(GroundPlan);
    QTest::newRow("materials, section") << false << g << s << int(PowerSection);
    QTest::newRow("materials, no plan chosen") << false << -1 << 0 << int(Project);
}

// Hand-worked totals (BoqExpected.h): rows summed exactly, keys and first descriptions, parts
// gone from the catalogue, cut-outs, other projects' uses of the same assembly.
void TestReportsData::billsForEachScope()
{
    QFETCH(bool, planItems);
    QFETCH(int, planId);
    QFETCH(int, sectionId);
    QFETCH(int, scope);

    TdmReport dm;
    const TReportScope sc{ReportFixture::kProject, planId, sectionId};
    const Bill expected = planItems ? BoqExpected::planItems(Scope(scope)) : BoqExpected::materials(Scope(scope));
    QAbstractItemModel *rows = nullptr;
    if (planItems) {
        dm.ConsolidatePlanItems(sc);
        dm.qryReport.open();
        rows = dm.planItemsModel();
    } else {
        dm.ConsolidateMaterials(sc);
        QVERIFY(dm.mtblReport.isOpen());
        QVERIFY(!dm.qryMReport.isOpen());
        rows = &dm.mtblReport;
    }
    QCOMPARE(csvOf(rows, QStringLiteral("qvxMaterialsCostTime")), csv(expected));
    QCOMPARE(rows->rowCount(), int(expected.rows.size()));

    dm.CloseReportData();
    QVERIFY(!dm.qryReport.isOpen());
    QVERIFY(!dm.mtblReport.isOpen());
}

// The plan-items sums come from the database as exact decimals and reach the report in plain
// notation, however small: 3 x 0.3333 x 0.3333 and 3 x 0.3333 x 0.0001.
void TestReportsData::planItemsQueryTotalsExactly()
{
    const QString p = QStringLiteral("Exact job");
    Db::writeStep([&] {
        for (int i = 0; i < 3; ++i)
            ReportFixture::addGroup(p, 300 + i, 31, 41, 3000 + i, 0, 0, QStringLiteral("SP003"),
                                    QStringLiteral("Back box 35mm"), QStringLiteral("0.3333"), QStringLiteral("0.3333"),
                                    QStringLiteral("0.0001"), QStringLiteral("Each"));
    });
    TdmReport dm;
    dm.ConsolidatePlanItems({p, 0, 0});
    dm.qryReport.open();
    QAbstractItemModel *m = dm.planItemsModel();
    QCOMPARE(m->rowCount(), 1);
    const auto field = [m](const char *name) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, Qt::UserRole + 1)
                    .toString()
                    .compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return m->data(m->index(0, c), Qt::EditRole).toString();
        return QString();
    };
    QCOMPARE(Decimal::fromString(field("QTY")), Decimal::fromString(QStringLiteral("0.9999")));
    QCOMPARE(field("COST"), QStringLiteral("0.33326667"));
    QCOMPARE(field("FIT"), QStringLiteral("0.00009999"));
    QCOMPARE(field("DESCRIPTION"), QStringLiteral("Back box 35mm"));
    const QList<QByteArray> csv = csvOf(m, QStringLiteral("qvxTakeoffCostTime"), p).split('\n');
    // The CSV has the quantity as measured, and the unit rate.
    QCOMPARE(csv.value(1).trimmed(), QByteArray("0.9999,SP003,Back box 35mm,Each,0.3333,0.33,0.00"));
}

void TestReportsData::materialsEdgeCases_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("rows"); // "UN|Description|UOM|Qty|Cost|Fit", in report order

    // A single part and a component gone from the catalogue whose number differs only in case:
    // the component adds its quantity and time to the part's row and leaves its cost alone.
    Db::writeStep([] {
        ReportFixture::addGroup(QStringLiteral("Case job"), 400, 32, 42, 4000, 0, 0, QStringLiteral("SP003"),
                                QStringLiteral("Back box 35mm"), QStringLiteral("2"), QStringLiteral("0.75"),
                                QStringLiteral("0.1"), QStringLiteral("Each"));
        ReportFixture::addGroup(QStringLiteral("Case job"), 401, 32, 42, 4001, 0, 1, QString(),
                                QStringLiteral("Double socket kit"), QStringLiteral("1"), QStringLiteral("5"),
                                QStringLiteral("0.5"), QStringLiteral("Each"));
        ReportFixture::addComponent(QStringLiteral("Case job"), 32, 42, 4001, 0, 1, QStringLiteral("sp003"),
                                    QStringLiteral("2"), QStringLiteral("0.2"), QStringLiteral("1"));
        // An assembly object whose components were never stored, and one whose components were
        // stored for another item only.
        ReportFixture::addGroup(QStringLiteral("Bare job"), 410, 33, 43, 4100, 0, 1, QString(),
                                QStringLiteral("Double socket kit"), QStringLiteral("4"), QStringLiteral("8.85"),
                                QStringLiteral("0.5"), QStringLiteral("Each"));
        ReportFixture::addGroup(QStringLiteral("Bare job"), 411, 33, 43, 4101, 0, 2, QString(),
                                QStringLiteral("Lamp kit"), QStringLiteral("1"), QStringLiteral("3"),
                                QStringLiteral("0.5"), QStringLiteral("Each"));
        ReportFixture::addComponent(QStringLiteral("Bare job"), 33, 43, 4999, 0, 2, QStringLiteral("SP002"),
                                    QStringLiteral("1"), QStringLiteral("0.2"), QStringLiteral("1"));
        // Only a cut-out: nothing at all.
        ReportFixture::addGroup(QStringLiteral("Cut job"), 420, 34, 44, 4200, 9, 0, QStringLiteral("SP006"),
                                QStringLiteral("Floor tile 300x300"), QStringLiteral("3"), QStringLiteral("2"),
                                QStringLiteral("0.3"), QStringLiteral("Sq"), 1, 0);
    });
    // Values the driver hands over in exponent notation still count.
    Db::writeStep([] {
        ReportFixture::addGroup(QStringLiteral("Tiny job"), 430, 35, 45, 4300, 0, 0, QStringLiteral("SP003"),
                                QStringLiteral("Back box 35mm"), QStringLiteral("0.0005"), QStringLiteral("0.75"),
                                QStringLiteral("0.0001"), QStringLiteral("Each"));
        ReportFixture::addGroup(QStringLiteral("Tiny job"), 431, 35, 45, 4301, 0, 1, QString(),
                                QStringLiteral("Double socket kit"), QStringLiteral("2"), QStringLiteral("5"),
                                QStringLiteral("0.5"), QStringLiteral("Each"));
        ReportFixture::addComponent(QStringLiteral("Tiny job"), 35, 45, 4301, 0, 1, QStringLiteral("SP002"),
                                    QStringLiteral("0.0001"), QStringLiteral("0.0005"), QStringLiteral("2"));
    });
    // An assembly component's cost and time are the object's quantity times the quantity per
    // assembly unit times the price or time, rounded once: 12.5 x 0.3333 x 1999.99 = 8332.4583375
    // and 12.5 x 0.3333 x 0.75 = 3.1246875. Rounding the component quantity 4.16625 to 4.1662
    // first would give 8332.3583 (8,332.36 printed) and 3.1246.
    Db::writeStep([] {
        ReportFixture::addPart(QStringLiteral("SP010"), QStringLiteral("Distribution board"), QStringLiteral("1999.99"),
                               QStringLiteral("Each"));
        ReportFixture::addGroup(QStringLiteral("Board job"), 440, 36, 46, 4400, 0, 3, QString(),
                                QStringLiteral("Board kit"), QStringLiteral("12.5"), QStringLiteral("700"),
                                QStringLiteral("1"), QStringLiteral("Each"));
        ReportFixture::addComponent(QStringLiteral("Board job"), 36, 46, 4400, 0, 3, QStringLiteral("SP010"),
                                    QStringLiteral("0.3333"), QStringLiteral("0.75"), QStringLiteral("12.5"));
    });
    QTest::newRow("component values rounded once")
        << QStringLiteral("Board job")
        << QStringList{QStringLiteral("SP010|Distribution board|Each|4.1662|8332.4583|3.1247")};
    QTest::newRow("small values") << QStringLiteral("Tiny job")
                                  << QStringList{QStringLiteral("SP003|Back box 35mm|Each|0.0005|0.0004|0.0000"),
                                                 QStringLiteral("SP002|Socket outlet 13A|Each|0.0002|0.0009|0.0000")};
    QTest::newRow("component gone, number in another case")
        << QStringLiteral("Case job") << QStringList{QStringLiteral("SP003|Back box 35mm|Each|4.0000|1.5000|0.6000")};
    QTest::newRow("assembly without its components") << QStringLiteral("Bare job") << QStringList{};
    QTest::newRow("cut-out only") << QStringLiteral("Cut job") << QStringList{};
}

void TestReportsData::materialsEdgeCases()
{
    QFETCH(QString, project);
    QFETCH(QStringList, rows);

    TdmReport dm;
    dm.ConsolidateMaterials({project, 0, 0});
    QStringList got;
    for (const TReportRow &r : dm.mtblReport.rows())
        got << QStringList{r.UN, r.Description, r.UOM, r.Qty.toString(), r.Cost.toString(), r.Fit.toString()}.join(
            u'|');
    QCOMPARE(got, rows);

    dm.ConsolidatePlanItems({project, 0, 0});
    dm.qryReport.open();
    if (project == QLatin1String("Cut job"))
        QCOMPARE(dm.qryReport.recordCount(), 0);
}

// A consolidation that fails (here: the connection is gone) passes the failure on and leaves
// its queries closed.
void TestReportsData::failedConsolidationClosesItsData()
{
    TdmReport dm;
    dm.ConsolidatePlanItems({ReportFixture::kProject, 0, 0});
    dm.qryReport.open();
    QVERIFY(dm.qryReport.isOpen());
    Db::connection().close();
    QVERIFY_THROWS_EXCEPTION(AppError, dm.ConsolidateMaterials({ReportFixture::kProject, 0, 0}));
    QVERIFY(!dm.qryReport.isOpen());
    QVERIFY(!dm.qryMReport.isOpen());
    QVERIFY(Db::connection().open());
}

void TestReportsData::takeoffTemplates_data()
{
    QTest::addColumn<bool>("planItems");
    QTest::addColumn<bool>("cost");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("stem");
    for (bool p : {true, false})
        for (bool c : {true, false})
            for (bool t : {true, false}) {
                const QString stem = TakeoffTemplateStem(p, c, t);
                QTest::newRow(qPrintable(stem)) << p << c << t << stem;
            }
}

// Every take-off template is a bill of quantities over the project header and the report
// rows, with exactly the columns its name promises and the objects the program sets.
void TestReportsData::takeoffTemplates()
{
    QFETCH(bool, planItems);
    QFETCH(bool, cost);
    QFETCH(bool, time);
    QFETCH(QString, stem);

    static const QStringList stems{"qvxTakeoffCostTime",   "qvxTakeoffTime",   "qvxTakeoffCost",   "qvxTakeoff",
                                   "qvxMaterialsCostTime", "qvxMaterialsTime", "qvxMaterialsCost", "qvxMaterials"};
    QVERIFY(stems.contains(stem));

    TdmReport dm;
    const TReportScope sc{ReportFixture::kProject, ReportFixture::kPlanGround, 0};
    QAbstractItemModel *rows = nullptr;
    if (planItems) {
        dm.ConsolidatePlanItems(sc);
        dm.qryReport.open();
        rows = dm.planItemsModel();
    } else {
        dm.ConsolidateMaterials(sc);
        rows = &dm.mtblReport;
    }
    Dataset header(QStringLiteral("qryHeader"));
    openHeader(header, ReportFixture::kProject);

    Report r;
    r.loadFromFile(Report::templatePath(reportDir(), stem));
    QVERIFY(r.findPicture(QStringLiteral("pOverlay")));
    QVERIFY(r.findMemo(QStringLiteral("mPageTitle")));
    QVERIFY(r.findMemo(QStringLiteral("mPageHeader")));
    QVERIFY(r.findBand(QStringLiteral("PageFooter1")));
    QVERIFY(r.hasVariable(QStringLiteral("HeaderText")));
    r.setDataset(QStringLiteral("frdsHeader"), &header);
    r.setDataset(QStringLiteral("frdsReport"), rows);
    r.setVariable(QStringLiteral("HeaderText"), TakeoffHeaderText(TReportEntry::SelectedPlan, "Ground Floor", "Power"));
    QVERIFY(r.prepare());

    const QStringList page = r.prepared().pageTexts(0);
    for (const char *t :
         {"Bill of Quantities", "BOQ Test", "Harbour Homes Ltd", "12 Quay Street, Bristol", "02/03/2026", "17/04/2026",
          "J. Carter", "Plan: Ground Floor   All Sections", "Qty", "Description", "Uom", "Page 1 of 1"})
        QVERIFY2(page.contains(QString::fromUtf8(t)), t);
    QCOMPARE(page.contains(QStringLiteral("Cost")), cost);
    QCOMPARE(page.contains(QStringLiteral("Time (hrs)")), time);
    QVERIFY(page.contains(planItems ? QStringLiteral("Take-off Plan Items") : QStringLiteral("Detailed Materials")));

    // The CSV has the columns the name promises, each row and the totals.
    const QList<QByteArray> lines = reportToCsv(r.prepared(), CsvOptions()).split('\n');
    QStringList titles{"Qty", "Part No", "Description", "Uom"};
    if (cost)
        titles << "Rate" << "Cost";
    if (time)
        titles << "Time (hrs)";
    QCOMPARE(QString::fromUtf8(lines.first()).trimmed(), titles.join(u','));
    QCOMPARE(lines.size() - 3, rows->rowCount()); // titles, rows, totals and the empty tail
}

void TestReportsData::printedWhole_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("planItems");
    QTest::addColumn<bool>("cost");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QStringList>("printed"); // what the PDF's text layer holds, each piece whole

    for (const QString &project : {ReportFixture::kCjkProject, ReportFixture::kWideProject})
        for (bool p : {true, false})
            for (bool c : {true, false})
                for (bool t : {true, false}) {
                    QStringList printed;
                    if (project == ReportFixture::kCjkProject) {
                        printed << QStringLiteral("北京建筑工程有限公司") << QStringLiteral("Κατασκευή")
                                << QStringLiteral("Стройка") << QStringLiteral("上海市浦东新区") << QStringLiteral("李明")
                                << QStringLiteral("配电箱") << QStringLiteral("Ελληνικά") << QStringLiteral("Кириллица")
                                << QStringLiteral("1,000.00");
                        if (c)
                            printed << QStringLiteral("6,420,901.95");
                        if (t)
                            printed << QStringLiteral("125,500.25");
                    } else {
                        printed << QString(50, u'W') << QString(25, u'W') << QStringLiteral("WWWWWWWWWWWWW")
                                << QStringLiteral("MMMMMMMMMMMMM") << QStringLiteral("WWWWWWWWWW")
                                << QStringLiteral("10,000.00");
                        if (c || t)
                            printed << QStringLiteral("999,999,989.00") << QStringLiteral("1,999,999,978.00");
                    }
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(project, TakeoffTemplateStem(p, c, t))))
                        << project << p << c << t << printed;
                }
}

// Whatever the width of a value or the script of a name, every template prints it whole: no
// text is cut at its memo's edge or wrapped out of sight, none is drawn as empty boxes, and the
// PDF's text layer holds it.
void TestReportsData::printedWhole()
{
    QFETCH(QString, project);
    QFETCH(bool, planItems);
    QFETCH(bool, cost);
    QFETCH(bool, time);
    QFETCH(QStringList, printed);

    TdmReport dm;
    QAbstractItemModel *rows = nullptr;
    if (planItems) {
        dm.ConsolidatePlanItems({project, 0, 0});
        dm.qryReport.open();
        rows = dm.planItemsModel();
    } else {
        dm.ConsolidateMaterials({project, 0, 0});
        rows = &dm.mtblReport;
    }
    QCOMPARE(rows->rowCount(), 2);
    Dataset header(QStringLiteral("qryHeader"));
    openHeader(header, project);
    Report r;
    r.loadFromFile(Report::templatePath(reportDir(), TakeoffTemplateStem(planItems, cost, time)));
    r.setDataset(QStringLiteral("frdsHeader"), &header);
    r.setDataset(QStringLiteral("frdsReport"), rows);
    r.setVariable(QStringLiteral("HeaderText"), TakeoffHeaderText(TReportEntry::SelectedSection, "一层 Ground floor",
                                                                  "电力 Power"));
    QVERIFY(r.prepare());
    const PreparedReport &out = r.prepared();
    for (const PreparedPage &page : out.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedItem &it : band.items) {
                if (it.kind != PreparedItem::Text || it.text.isEmpty())
                    continue;
                QVERIFY2(!it.clip, qPrintable(it.name + ": " + it.text));
                QCOMPARE(boxedCharacters(out.styles[it.style].font, it.text), 0);
            }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(exportPdf(out, pdf, PdfOptions()));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils, in scripts/packages) is needed to read the PDF");
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &piece : printed)
        QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" not in:\n") + text));
}

void TestReportsData::layoutApplied_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<bool>("overlay");

    QTest::newRow("overlay and margins") << true << true << 30 << 20 << 25 << true;
    QTest::newRow("overlay not asked for") << false << true << 0 << 0 << 0 << false;
    QTest::newRow("overlay file missing") << true << false << 0 << 0 << 0 << false;
    QTest::newRow("margins of 0 keep the template's") << true << true << 0 << 0 << 0 << true;
    QTest::newRow("negative margins keep the template's") << false << true << -5 << -5 << -5 << false;
}

// The overlay lies where the layout says, stretched; the margins push the first page's title,
// every page's column titles and the page foot by their millimetres.
void TestReportsData::layoutApplied()
{
    QFETCH(bool, show);
    QFETCH(bool, fileExists);
    QFETCH(int, title);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(bool, overlay);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("letterhead.png"));
    if (fileExists) {
        QImage img(40, 60, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(picture));
    }

    TdmReport dm;
    dm.ConsolidateMaterials({ReportFixture::kProject, 0, 0});
    const auto prepare = [&](const TReportLayoutValues *layout) {
        auto r = std::make_unique<Report>();
        r->loadFromFile(Report::templatePath(reportDir(), QStringLiteral("qvxMaterialsCost")));
        Dataset header(QStringLiteral("qryHeader"));
        openHeader(header, ReportFixture::kProject);
        r->setDataset(QStringLiteral("frdsHeader"), &header);
        r->setDataset(QStringLiteral("frdsReport"), &dm.mtblReport);
        if (layout)
            ApplyReportLayout(*r, *layout);
        if (!r->prepare())
            qFatal("not prepared");
        // Where the title, the column titles and the footer stand on page 1.
        QRectF titleRect, headRect, footRect, overlayRect;
        for (const PreparedBand &b : r->prepared().pages[0].bands) {
            for (const PreparedItem &it : b.items) {
                if (it.name == QLatin1String("mTitle"))
                    titleRect = it.rect;
                else if (it.name == QLatin1String("hQty"))
                    headRect = it.rect;
                else if (it.name == QLatin1String("mPageNo"))
                    footRect = it.rect;
                else if (it.name == QLatin1String("pOverlay"))
                    overlayRect = it.rect;
            }
        }
        return std::array<QRectF, 4>{titleRect, headRect, footRect, overlayRect};
    };

    const auto plain = prepare(nullptr);
    TReportLayoutValues v;
    v.ShowOverlay = show;
    v.OverlayImage = picture;
    v.OverlayLeft = 5;
    v.OverlayTop = 7;
    v.OverlayWidth = 0; // applied as it is
    v.OverlayHeight = 250;
    v.MarginTitle = title;
    v.MarginTop = top;
    v.MarginBottom = bottom;
    const auto laid = prepare(&v);

    QCOMPARE(laid[0].top(), plain[0].top() + std::max(0, title));
    QCOMPARE(laid[1].top(), plain[1].top() + std::max(0, title) + std::max(0, top));
    // The footer band grows to the bottom margin; its texts keep their place at its top.
    const double footerHeight = 8;
    QCOMPARE(laid[2].top(), plain[2].top() - std::max(0.0, bottom - footerHeight));
    QCOMPARE(laid[3].isNull(), !overlay);
    if (overlay && v.OverlayWidth > 0)
        QCOMPARE(laid[3], QRectF(5, 7, 0, 250));
}

// The layout values come from [ReportSettings], with their defaults when missing; only "True"
// shows the overlay.
void TestReportsData::layoutReadFromSettings()
{
    const QString ini = m_env->path(QStringLiteral("layout.ini"));
    TReportLayoutValues v = ReadReportLayout(ini);
    QCOMPARE(v.ShowOverlay, false);
    QCOMPARE(v.OverlayHeight, 292);
    QCOMPARE(v.OverlayWidth, 210);
    QCOMPARE(v.MarginTop + v.MarginBottom + v.MarginTitle + v.OverlayTop + v.OverlayLeft, 0);

    IniFile f(ini);
    f.writeString(QStringLiteral("ReportSettings"), QStringLiteral("ShowOverlayImage"), QStringLiteral("1"));
    f.writeString(QStringLiteral("ReportSettings"), QStringLiteral("OverlayImageFile"), QStringLiteral("/x/a.png"));
    f.writeInteger(QStringLiteral("ReportSettings"), QStringLiteral("MarginTitle"), 12);
    f.writeInteger(QStringLiteral("ReportSettings"), QStringLiteral("OverlayWidth"), 200);
    v = ReadReportLayout(ini);
    QCOMPARE(v.ShowOverlay, false);
    QCOMPARE(v.OverlayImage, QStringLiteral("/x/a.png"));
    QCOMPARE(v.MarginTitle, 12);
    QCOMPARE(v.OverlayWidth, 200);
    f.writeString(QStringLiteral("ReportSettings"), QStringLiteral("ShowOverlayImage"), QStringLiteral("True"));
    QCOMPARE(ReadReportLayout(ini).ShowOverlay, true);
}

void TestReportsData::catalogueListReports_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QStringList>("texts"); // in the order printed
    Db::writeStep([] {
        Db::exec(QStringLiteral("Insert Into Customer (Name, Add1, Town, Phone, Email) Values "
                                "('Zeta Builders', '1 Long Road', 'Leeds', '0113 555', 'z@zeta.example')"));
        Db::exec(QStringLiteral("Insert Into Customer (Name, Town) Values ('Alpha Homes', 'York')"));
        Db::exec(QStringLiteral("Insert Into Site (Name, Add1, Town, Contract_Ref) Values "
                                "('Mill Lane', '4 Mill Lane', 'Hull', 'C-17')"));
        Db::exec(QStringLiteral("Insert Into SUPPLIER (Name, Town, Account) Values ('Brick & Co', 'Derby', 'BR01')"));
    });
    QTest::newRow("customers") << "Customers"
                               << "frxCustomer"
                               << QStringList{"Alpha Homes", "York",     "Zeta Builders",  "1 Long Road",
                                              "Leeds",       "0113 555", "z@zeta.example", "Customers: 2"};
    QTest::newRow("sites") << "Sites"
                           << "frxSite" << QStringList{"Mill Lane", "4 Mill Lane", "Hull", "C-17", "Sites: 1"};
    // The reserved supplier "Unspecified" is in every database.
    QTest::newRow("suppliers") << "Suppliers"
                               << "frxSupplier"
                               << QStringList{"Brick & Co", "Derby", "BR01", "Unspecified", "Suppliers: 2"};
}

// The three list reports run over the report data module's datasets; only the dataset the
// template uses is opened, and every statement of the module is valid.
void TestReportsData::catalogueListReports()
{
    QFETCH(QString, stem);
    QFETCH(QString, dataset);
    QFETCH(QStringList, texts);

    TDataModuleRptDb rpt;
    Report r;
    r.loadFromFile(Report::templatePath(reportDir(), stem));
    QVERIFY(r.findBand(QStringLiteral("ReportTitle1")));
    QCOMPARE(reportDatasetNames(r), QStringList{dataset});
    rpt.bindTo(r);
    for (auto &[name, ds] : rpt.reportDatasets())
        QCOMPARE(ds->isOpen(), name == dataset);
    QVERIFY(r.prepare());
    QStringList page = r.prepared().pageTexts(0);
    int at = 0;
    for (const QString &t : texts) {
        const int i = page.indexOf(t, at);
        QVERIFY2(i >= 0, qPrintable(t + QStringLiteral(" in ") + page.join(u'|')));
        at = i + 1;
    }
    for (auto &[name, ds] : rpt.reportDatasets()) {
        ds->close();
        ds->open(); // every statement runs
    }
}

// The picture is stored as a BMP while an export runs, and NULL again afterwards; a null
// picture is refused and leaves nothing behind.
void TestReportsData::exportImageStoredAndCleared()
{
    const QString p = ReportFixture::kProject;
    const int plan = ReportFixture::kPlanGround;
    const auto stored = [&] {
        return Db::scalar(QStringLiteral("Select IMGEXPORT From Plans Where Project = :P And ID = :ID"),
                          {{QStringLiteral("P"), p}, {QStringLiteral("ID"), plan}});
    };
    const QImage picture = ReportFixture::planPicture(300, 200);
    SaveExportImage(p, plan, picture);
    const QVariant blob = stored();
    QVERIFY(!blob.isNull());
    QCOMPARE(PlanImage::fromBmp(blob.toByteArray()), picture);
    // The other plan is untouched.
    QVERIFY(Db::scalar(QStringLiteral("Select IMGEXPORT From Plans Where ID = :ID"),
                       {{QStringLiteral("ID"), ReportFixture::kPlanFirst}})
                .isNull());

    Dataset ds(QStringLiteral("frxDBDataset1"));
    SelectExportPlan(ds, p, plan);
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Ground Floor"));
    QCOMPARE(ds.value(QStringLiteral("IMGEXPORT")).toByteArray().size(), blob.toByteArray().size());
    ds.close();

    DeleteExportImage(p, plan);
    QVERIFY(stored().isNull());
    QVERIFY_THROWS_EXCEPTION(AppError, SaveExportImage(p, plan, QImage()));
    QVERIFY(stored().isNull());
    QVERIFY(!Db::inTransaction());
}

void TestReportsData::fitPlanPageTurnsThePage_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSizeF>("sheet"); // the plan's sheet in mm, empty when it has none
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSizeF>("page");  // mm
    // Margins of 8 mm and the title's 6 mm around the picture at its resolution.
    QTest::newRow("landscape plan at 150 dpi") << QSize(3000, 2000) << QSizeF() << 0
                                               << QSizeF(3000 / 150.0 * 25.4 + 16, 2000 / 150.0 * 25.4 + 22);
    QTest::newRow("portrait plan at 300 dpi") << QSize(2000, 3000) << QSizeF() << 300
                                              << QSizeF(2000 / 300.0 * 25.4 + 16, 3000 / 300.0 * 25.4 + 22);
    QTest::newRow("square plan: the title makes the page taller")
        << QSize(2000, 2000) << QSizeF() << 200 << QSizeF(2000 / 200.0 * 25.4 + 16, 2000 / 200.0 * 25.4 + 22);
    QTest::newRow("A1 plan on its sheet") << QSize(9934, 7017) << QSizeF(841, 594) << 300 << QSizeF(841, 594);
    QTest::newRow("upright A1 plan on the sheet turned")
        << QSize(7017, 9934) << QSizeF(841, 594) << 300 << QSizeF(594, 841);
}

// The page follows the plan: its sheet, else the picture at its resolution; the picture fills
// the page inside the margins, below the title.
void TestReportsData::fitPlanPageTurnsThePage()
{
    QFETCH(QSize, picture);
    QFETCH(QSizeF, sheet);
    QFETCH(int, dpi);
    QFETCH(QSizeF, page);
    Report r;
    r.loadFromFile(Report::templatePath(reportDir(), QStringLiteral("JpgPdf")));
    FitPlanPage(r, picture, TPlanPaper{sheet, dpi});
    QVERIFY2(qAbs(r.page.size.width() - page.width()) < 0.01 && qAbs(r.page.size.height() - page.height()) < 0.01,
             qPrintable(QStringLiteral("%1 x %2").arg(r.page.size.width()).arg(r.page.size.height())));
    const bool portrait = page.height() > page.width();
    QCOMPARE(r.page.orientation, portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    const ReportPicture *p = r.findPicture(QStringLiteral("pPlan"));
    QVERIFY(p);
    const QRectF area = r.page.printable();
    QCOMPARE(p->geometry.right(), area.width());
    QVERIFY(p->geometry.bottom() <= area.height() + 0.001);
    QVERIFY(p->geometry.bottom() > area.height() - 1);
    // On a page of its own the picture stands at its resolution.
    if (sheet.isEmpty())
        QVERIFY(qAbs(PlanPictureDensity(r, picture) - (dpi > 0 ? dpi : 150)) < 0.01);
}

QTEST_MAIN(TestReportsData)
#include "tst_reportsdata.moc"
