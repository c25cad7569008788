/*
 * Drives the main window's plan screens against a real test database and checks both what the
 * window shows and what ends up in the Plans, PlanSection, PlanItem, PlanItemGroup and PlanAss
 * tables. Each test seeds rows with addPlan, addSection and addItem, opens a window with
 * openWindow, then triggers actions or emits the controls' signals the way a user's click would.
 * ScriptedPrompts holds the answers, queued before the action that asks for them, and records
 * every box shown; cleanup fails a test that left an answer unused or met a prompt nobody
 * scripted. storedPixels decodes stored image blobs without the program's own reader, and
 * whenModal answers real modal dialogs from a timer while the action's modal loop runs.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "ImageFileCheck.h"
#include "ImageFixtures.h"
#include "ImageResolution.h"
#include "Initialise.h"
#include "PdfExtractorSettings.h"
#include "PlanImage.h"
#include "PlanImport.h"
#include "PlanView.h"
#include "QtPrompts.h"
#include "ScriptedPrompts.h"
#include "TPlanCommands.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"
#include "TfrmMainReports.h"
#include "ReportExportDialog.h"
#include "TfrmResizeImg.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace fixtures;

namespace
{

// Project key that every seeded row and every opened window share; the export file names are built
// from it, as in "P1 - Plan.bmp".
const QString kProject = QStringLiteral("P1");

// A drawing-like picture: white with thin dark lines and a few coloured marks, so a misplaced
// row or column shows.
QImage drawing(int width, int height)
{
    // RGB32 so the picture compares pixel for pixel with storedPixels, rotatedByHand and the
    // view's image, all of which also produce RGB32.
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Horizontal lines every 17 rows and vertical lines every 23 columns. Because the two steps
    // differ, a transposed, flipped or shifted copy no longer matches; for 370 x 230 that is 14
    // horizontal and 17 vertical lines.
    for (int y = 0; y < height; y += 17)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, 0xFF202020);
    for (int x = 0; x < width; x += 23)
        for (int y = 0; y < height; ++y)
            img.setPixel(x, y, 0xFF303030);
    // Dots along the main diagonal every 5 pixels, red with i % 256 in the blue byte, so no two
    // dots in the first 256 pixels are alike and a mirrored copy moves them off the diagonal.
    for (int i = 0; i < std::min(width, height); i += 5)
        img.setPixel(i, i, 0xFFFF0000 | quint32(i % 256));
    return img;
}

// Encodes at quality 95 into memory. The density set afterwards is what the import tests later
// expect back in the Dpi box, so it has to go in after saving rather than through QImage.
QByteArray jpegOf(const QImage &img, int dpi)
{
    // JPEG is lossy, so callers compare against the decoded file, never against the QImage passed
    // in.
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 95);
    setJfifDpi(bytes, dpi);
    return bytes;
}

// The 32-bit bottom-up bitmap in a stored blob, read by hand after plain zlib.
QImage storedPixels(const QByteArray &blob)
{
    // Any blob that is not exactly the expected layout gives a null QImage, so a QCOMPARE with a
    // real picture fails instead of reading past the end.
    bool complete = false;
    const QByteArray bmp = zlibInflate(blob, &complete);
    // BMP header checks: 32 bits per pixel at offset 28, pixel data starting at 54 (14-byte file
    // header plus 40-byte info header), info header size 40 at offset 14, and compression 0 at
    // offset 30. The stream must also inflate completely.
    if (!complete || bmp.size() < 54 || bmp.left(2) != "BM" || get16(bmp, 28) != 32 || get32(bmp, 10) != 54 ||
        get32(bmp, 14) != 40 || get32(bmp, 30) != 0)
        return QImage();
    const int w = int(get32(bmp, 18));
    const int h = int(get32(bmp, 22)); // positive: bottom-up
    // No row padding exists at 4 bytes per pixel, so the size must be exact: 370 x 230 gives 54 +
    // 340,400 = 340,454 bytes. The product is formed in qsizetype.
    if (w <= 0 || h <= 0 || bmp.size() != 54 + qsizetype(w) * h * 4)
        return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Bottom-up order: image row y is stored row h - 1 - y, so with h = 230 the top row y = 0
        // is read from stored row 229.
        const char *row = bmp.constData() + 54 + qsizetype(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const uchar *p = reinterpret_cast<const uchar *>(row + 4 * x);
            // Pixels are stored blue, green, red, reserved; a nonzero reserved byte anywhere
            // rejects the whole blob, which also catches a wrongly ordered channel layout.
            if (p[3] != 0)
                return QImage();
            img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return img;
}

// Builds the expected turned picture with QTransform instead of the program's rotation, converted
// to RGB32 so it compares with the view's image and storedPixels.
QImage rotatedByHand(const QImage &src, int angle)
{
    QTransform t;
    t.rotate(angle);
    return src.transformed(t).convertToFormat(QImage::Format_RGB32);
}

// The extractor's settings naming `base` as the file it extracted last, as it leaves them.
bool extractedLast(const QString &base)
{
    // Creates the settings folder first because writeFile is handed only the file path.
    // ImportImages then reads the base name from this file and picks up base_1.jpg, base_2.jpg and
    // so on, as the tests write them.
    const QString xml = GetFolders().PdfExtractorXml;
    QDir().mkpath(QFileInfo(xml).absolutePath());
    return writeFile(
        xml, QStringLiteral("<settings><lastExtractedFile>%1</lastExtractedFile></settings>").arg(base).toUtf8());
}

QByteArray fileBytes(const QString &path)
{
    // An unreadable or missing file gives an empty array, which then fails the size and equality
    // checks of the export test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `act` on the first modal window of type T that shows up while the caller's modal loop
// runs (checked every 20 ms for up to 20 s).
template <class T> void whenModal(std::function<bool(T *)> act)
{
    // Must be called before the action that opens the window, because that action blocks in its
    // own modal loop. The timer is parented to qApp and the counter lives on the heap, so both
    // outlive the caller's frame; the lambda copies the pointer, not the count.
    auto *timer = new QTimer(qApp);
    auto *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        T *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // act may return false to wait for a later tick, as the resize case does until its image
        // has loaded. Either way the timer stops after act succeeds or after 1001 ticks, about 20
        // s. With no modal window of type T, qobject_cast gives null and only the counter moves.
        if ((w && act(w)) || ++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            delete tries;
        }
    });
    timer->start(20);
}

} // namespace

// The main window's plans on a real database: import, open and save, rotation, the BMP export,
// and the plan, section and item commands, each checked as the user sees it and as it is stored.
class tst_PlanWindow : public QObject
{
    Q_OBJECT
private slots:
    // Creates the environment, then checks the database is valid and connected before the
    // connection module is built on it.
    void initTestCase();
    // Runs before each test: empties the plan tables, seeds the header and resets the defaults.
    void init();
    // Runs after each test: fails it if a prompt was unexpected or a scripted answer was never
    // used.
    void cleanup();
    void cleanupTestCase();

    // Each data function fills the rows that QFETCH reads in the test of the same name.
    void importStoresTheImage_data();
    void importStoresTheImage();
    void sizeCheckAndResize_data();
    void sizeCheckAndResize();
    void importFailureLeavesNoPlan();
    void damagedImageFileIsRefused_data();
    void damagedImageFileIsRefused();
    void damagedStoredImageIsReportedOnce();
    void extractedPagesUpToTheFirstGap();
    void extractedPagesNamedSkippedOrStopped_data();
    void extractedPagesNamedSkippedOrStopped();
    void pdfPageGivesSizeAndDpi_data();
    void pdfPageGivesSizeAndDpi();
    void extractorLookup_data();
    void extractorLookup();
    void rotateAndStore();
    void reopenedCalibratedPlan_data();
    void reopenedCalibratedPlan();
    void reopenedSizedPlanSaysItsScale();
    void closingUnchangedKeepsTheStoredImage();
    void seatsKeepEachOthersPlanSettings_data();
    void seatsKeepEachOthersPlanSettings();
    void planAndSectionCommands_data();
    void planAndSectionCommands();
    void sectionLoadRenumbersItems();
    void deleteItem_data();
    void deleteItem();
    void closingTheDeleteQuestionKeepsTheItem();
    void locateAndCutAreaFromTheGrid_data();
    void locateAndCutAreaFromTheGrid();
    void bmpExportIsTheSameAtAnyZoom();
    void exportPageFollowsThePlan_data();
    void exportPageFollowsThePlan();
    void rightPressOnEmptyPlanAsksNothing_data();
    void rightPressOnEmptyPlanAsksNothing();
    void markerGoesWithItsItem_data();
    void markerGoesWithItsItem();
    void sizeWarningOnlyWhenSomethingChanged();

private:
    // Seeding helpers return the generated IDs so tests can query and locate exactly their own
    // rows.
    std::unique_ptr<TfrmMain> openWindow();
    int addPlan(const QString &name, const QImage &img, const QVariantMap &settings = {});
    int addSection(int plan, const QString &name);
    // A PlanItem row with its group (the group only for the first segment of a multi-line).
    int addItem(int plan, int section, int shape, int itemNo, int multiLine, const QRect &box, QPointF sp = {},
                QPointF ep = {}, bool group = true);
    static QString imageFile(const QString &name, const QByteArray &bytes);
    // Shared assertion that the window's plan, section, datasets and drawn shapes all agree.
    void checkConsistent(TfrmMain &w);
    int count(const QString &sql, const QVariantMap &params = {});

    // Environment, database and connection are created once in initTestCase and kept for the whole
    // run.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    // Replaced in init for every test so answers and recorded boxes never carry over; m_files
    // likewise gives each test a fresh temporary folder.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_files;
};

void tst_PlanWindow::initTestCase()
{
    // TestEnv comes first, before the database and the connection module that are built after it.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    // The connection module is created only after the database is known to be connected.
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void tst_PlanWindow::init()
{
    // Clears every plan table for the project, working from item rows up to the header, so each
    // test starts with no plans and IDs from earlier tests cannot match.
    for (const char *t : {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    // One header row for kProject, which OpenRecentProject then opens.
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client) Values (:P, 'Client')"), {{"P", kProject}});
    // MAX_IMG_SIZE 50 lies above the 24 Mb of the largest test image (3000 x 2000 x 4 bytes), so
    // the size question appears only where a test lowers it. An empty PDF_IMG_EXTRACTOR makes the
    // extractor lookup fall back to the program folder.
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = 0, MAX_IMG_SIZE = 50, TOLERANCE = 2, "
                            "PDF_IMG_EXTRACTOR = ''"));
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_files = std::make_unique<QTemporaryDir>();
}

void tst_PlanWindow::cleanup()
{
    if (m_prompts) {
        // The unexpected prompts are joined with '|' so the failure lists them all on one line.
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join(QLatin1Char('|'))));
        // A leftover answer means the code asked fewer questions than the test scripted;
        // damagedImageFileIsRefused clears its leftover answer for this reason.
        QCOMPARE(m_prompts->pending(), 0);
    }
    m_prompts.reset();
}

void tst_PlanWindow::cleanupTestCase()
{
    // The connection is released before the database it uses.
    m_conn.reset();
    m_db.reset();
}

std::unique_ptr<TfrmMain> tst_PlanWindow::openWindow()
{
    // The window is sized before the project opens, so the plan view lays out at 1000 x 700. The
    // tests rely on the first seeded plan and its first section being current once the project has
    // opened.
    auto w = std::make_unique<TfrmMain>();
    w->resize(1000, 700);
    w->OpenRecentProject(kProject);
    return w;
}

QString tst_PlanWindow::imageFile(const QString &name, const QByteArray &bytes)
{
    // Written to the system temp folder with the process ID in the name so parallel runs do not
    // collide. An empty path comes back when writing fails, and callers remove the file
    // themselves.
    const QString path =
        QDir::temp().filePath(QStringLiteral("qvx-planwindow-%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
    return writeFile(path, bytes) ? path : QString();
}

int tst_PlanWindow::addPlan(const QString &name, const QImage &img, const QVariantMap &settings)
{
    // A null image stores an empty IMG, so a row can be seeded with no picture and have a blob put
    // in afterwards.
    QVariantMap p{{"P", kProject}, {"D", name}, {"IMG", img.isNull() ? QByteArray() : PlanImage::encode(img)}};
    QString cols = "Project, Description, IMG, SectionID";
    QString vals = ":P, :D, :IMG, 0";
    // Each settings key is used both as a column name and as a parameter name: {"DPI", 200} adds
    // ", DPI" to the columns and ", :DPI" to the values.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        cols += ", " + it.key();
        vals += ", :" + it.key();
        p.insert(it.key(), it.value());
    }
    // Returning ID hands back the generated key in the same statement.
    return Db::scalar(QStringLiteral("Insert Into Plans (%1) Values (%2) Returning ID").arg(cols, vals), p).toInt();
}

int tst_PlanWindow::addSection(int plan, const QString &name)
{
    return Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :ID, :D) "
                                     "Returning ID"),
                      {{"P", kProject}, {"ID", plan}, {"D", name}})
        .toInt();
}

int tst_PlanWindow::addItem(int plan, int section, int shape, int itemNo, int multiLine, const QRect &box, QPointF sp,
                            QPointF ep, bool group)
{
    // The ID is drawn from the generator first so the group and PlanAss rows below can refer to it
    // in the same call.
    const int id = Db::scalar(QStringLiteral("SELECT NEXT VALUE FOR PlanItem_NO_GEN FROM RDB$DATABASE")).toInt();
    // Line type, colours, thickness, quantity and unit are fixed; only placement, shape, section,
    // item number and multi-line ID vary between tests.
    Db::exec(QStringLiteral(
                 "Insert Into PlanItem (ID, Project, PlanID, SectionID, ItemNo, MultiLineID, ShapeType, LineType, "
                 "Description, Qty, StrokeBrushColor, StrokeFillColor, StrokeBrushThickness, PositionX, PositionY, "
                 "Width, Height, StartPointX, StartPointY, EndPointX, EndPointY, IsRemovedArea, ParentID, UOM) "
                 "Values (:ID, :P, :PL, :S, :NO, :M, :T, 1, :D, 1, 255, 255, 3, :X, :Y, :W, :H, :SX, :SY, :EX, :EY, "
                 "0, 0, 'Each')"),
             {{"ID", id},
              {"P", kProject},
              {"PL", plan},
              {"S", section},
              {"NO", itemNo},
              {"M", multiLine},
              {"T", shape},
              {"D", QStringLiteral("Item %1").arg(id)},
              {"X", box.x()},
              {"Y", box.y()},
              {"W", box.width()},
              {"H", box.height()},
              {"SX", sp.x()},
              {"SY", sp.y()},
              {"EX", ep.x()},
              {"EY", ep.y()}});
    // Tests pass group = false for the second and later segments of a path or area, so each object
    // gets one group row and one PlanAss row whatever its segment count.
    if (group) {
        // ObjID carries the multi-line ID, and IsMultiline is 1 exactly when that ID is positive.
        Db::exec(QStringLiteral("Insert Into PlanItemGroup (Project, PlanID, SectionID, ItemID, ObjID, IsMultiline, "
                                "ShapeType, Description, Qty, Cost, Fit, IsRemovedArea, ParentID, UOM) Values (:P, "
                                ":PL, :S, :I, :O, :ML, :T, :D, 1, 0, 0, 0, 0, 'Each')"),
                 {{"P", kProject},
                  {"PL", plan},
                  {"S", section},
                  {"I", id},
                  {"O", multiLine},
                  {"ML", multiLine > 0 ? 1 : 0},
                  {"T", shape},
                  {"D", QStringLiteral("Item %1").arg(id)}});
        Db::exec(QStringLiteral("Insert Into PlanAss (Project, PlanID, SectionID, ItemID, ObjID, KitID, UN, Qty) "
                                "Values (:P, :PL, :S, :I, :O, 1, 'X1', 1)"),
                 {{"P", kProject}, {"PL", plan}, {"S", section}, {"I", id}, {"O", multiLine}});
    }
    return id;
}

int tst_PlanWindow::count(const QString &sql, const QVariantMap &params)
{
    // Returns any scalar as an int, so besides counts it also reads back IDs, DPI and DrawingSize
    // values; a null or empty result reads as 0.
    return Db::scalar(sql, params).toInt();
}

// The data module's context, the two selectors, the open datasets and the shapes on the plan
// all show the same plan and section.
void tst_PlanWindow::checkConsistent(TfrmMain &w)
{
    // Compares the data module's FPlanID and FPlanSectionID with the selectors' keys, the current
    // rows and the query parameters.
    TdmPlan &dm = *w.dmPlan();
    const TfrmMain::TControls &c = w.controls();
    QCOMPARE(c.dbluPlan->keyValue().toInt(), dm.FPlanID);
    QCOMPARE(dm.qryPlan.asInt("ID"), dm.FPlanID);
    QCOMPARE(c.dbluSection->keyValue().toInt(), dm.FPlanSectionID);
    QCOMPARE(dm.qrySection.asInt("ID"), dm.FPlanSectionID);
    QCOMPARE(dm.qrySection.param("PlanID").toInt(), dm.FPlanID);
    // The three detail datasets must be open and filtered on the current plan and section; the
    // dataset name is shown if one is closed.
    for (Dataset *ds : {&dm.qryDetail, &dm.qryItemGroup, &dm.qryDetailAss}) {
        QVERIFY2(ds->isOpen(), qPrintable(ds->name()));
        QCOMPARE(ds->param("PlanID").toInt(), dm.FPlanID);
        QCOMPARE(ds->param("SectionID").toInt(), dm.FPlanSectionID);
    }
    // The shape IDs are compared as a set and then counted, because the set alone would hide a
    // shape drawn twice for one item.
    QSet<int> items, shapes;
    for (int r = 0; r < dm.qryDetail.rowCount(); ++r)
        items << dm.qryDetail.index(r, dm.qryDetail.columnOfField("ID")).data(Qt::EditRole).toInt();
    const TPlanObjects &o = w.pages().planView->objects();
    for (const auto &l : o.FLines)
        shapes << l->Data.ID;
    for (const auto &m : o.FCircles)
        shapes << m->Data.ID;
    QCOMPARE(shapes, items);
    QCOMPARE(o.FLines.Count() + o.FCircles.Count(), dm.qryDetail.rowCount());
}

// --- Import ------------------------------------------------------------------------------------------

void tst_PlanWindow::importStoresTheImage_data()
{
    // dpi is the density the Dpi box should show after import; 0 for files that carry none here.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dpi");
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        pattern().save(&b, "PNG");
    }
    QTest::newRow("PNG") << "Ground floor.png" << png << 0;
    // A name with two dots checks that only the last extension is dropped from the proposed
    // description.
    QTest::newRow("JPEG with JFIF 300/300") << "Level 1.rev2.jpg" << jpegOf(drawing(61, 43), 300) << 300;
    QTest::newRow("BMP") << "Roof.BMP" << bmpOf(pattern(), {24}) << 0;
    QTest::newRow("GIF") << "Site.gif" << gifOf() << 0;
}

// An imported image is stored as one zlib stream of a 32-bit bottom-up bitmap whose pixels are
// the file's; the new plan is current with its "UnSpecified" section, and the Dpi comes from
// the file.
void tst_PlanWindow::importStoresTheImage()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, dpi);
    // An existing plan is open first, so the import has to switch away from it.
    const int existing = addPlan("Existing", pattern(10, 10));
    addSection(existing, "UnSpecified");
    const QString path = imageFile(file, bytes);
    // The reference is the file as Qt decodes it, which for JPEG differs from the drawing that was
    // encoded.
    QImage source;
    QVERIFY(source.load(path));
    source = source.convertToFormat(QImage::Format_RGB32);

    auto w = openWindow();
    QCOMPARE(w->dmPlan()->FPlanID, existing);
    // Answers are used in order: first the file dialog, then the description input.
    m_prompts->file(path).input(QStringLiteral("New drawing"));
    w->actions().acImportNonPdf->trigger();

    // shown[0] is the file dialog, shown[1] the description box, which proposes completeBaseName:
    // "Level 1.rev2.jpg" becomes "Level 1.rev2".
    const Prompts::FileDialog &dialog = m_prompts->shown.at(0).file;
    QCOMPARE(dialog.filter, PlanImport::imageFileFilter());
    QCOMPARE(m_prompts->shown.at(1).caption, QStringLiteral("Plan Description"));
    QCOMPARE(m_prompts->shown.at(1).text, QStringLiteral("Accept or Edit Filename:"));
    QCOMPARE(m_prompts->shown.at(1).file.fileName, QFileInfo(path).completeBaseName());
    QCOMPARE(m_prompts->messages(), QStringList());

    TdmPlan &dm = *w->dmPlan();
    // count returns the selected ID here, and 0 when no row matches.
    const int plan = count("Select ID From Plans Where Description = 'New drawing'");
    QVERIFY(plan > 0);
    QCOMPARE(dm.FPlanID, plan);
    QCOMPARE(w->controls().dbluPlan->currentText(), QStringLiteral("New drawing"));
    QCOMPARE(w->controls().dbluSection->currentText(), QStringLiteral("UnSpecified"));
    QCOMPARE(dm.FPlanSectionID,
             count("Select ID From PlanSection Where PlanID = :P And Description = 'UnSpecified'", {{"P", plan}}));
    checkConsistent(*w);
    QCOMPARE(w->controls().sbDpi->value(), dpi);
    QCOMPARE(w->pages().planView->image(), source);

    const QByteArray blob = Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray();
    QCOMPARE(storedPixels(blob), source);
    // Calibrated 0, rotation 0.00 and SectionID 0: the row keeps SectionID 0 even though an
    // "UnSpecified" section was created for it.
    QCOMPARE(
        Db::scalar("Select Calibrated || '/' || Rotation || '/' || SectionID From Plans Where ID = :ID", {{"ID", plan}})
            .toString(),
        QStringLiteral("0/0.00/0"));

    // The settings follow with the next save: the Dpi of the file, not reduced.
    w->CloseDetailSavePlan();
    QCOMPARE(count("Select DPI From Plans Where ID = :ID", {{"ID", plan}}), dpi);
    // RESIZED is 0 because no reduction took place.
    QCOMPARE(count("Select RESIZED From Plans Where ID = :ID", {{"ID", plan}}), 0);
    QFile::remove(path);
}

void tst_PlanWindow::sizeCheckAndResize_data()
{
    QTest::addColumn<int>("maxMb");
    QTest::addColumn<bool>("asked");
    // "" scripts no answer; "No" refuses resizing; the other two answer Yes and then deal with the
    // resize window.
    QTest::addColumn<QString>("answer"); // "", "No", "cancel window", "resize to 300"
    QTest::addColumn<QSize>("stored");
    // 3000 x 2000 x 4 bytes is 24,000,000, shown as 24.000Mb: under 25 nothing is asked, over 20
    // the question comes.
    QTest::newRow("24 Mb under 25: no question") << 25 << false << "" << QSize(3000, 2000);
    QTest::newRow("24 Mb over 20: No imports it whole") << 20 << true << "No" << QSize(3000, 2000);
    QTest::newRow("resize window cancelled: whole") << 20 << true << "cancel window" << QSize(3000, 2000);
    QTest::newRow("reduced in the resize window") << 20 << true << "resize to 300" << QSize(300, 200);
}

// A 3000 x 2000 image (24.000 Mb) asks only above the threshold; No or a cancelled resize
// window import it unreduced, a reduction imports the result and marks the plan resized.
void tst_PlanWindow::sizeCheckAndResize()
{
    QFETCH(int, maxMb);
    QFETCH(bool, asked);
    QFETCH(QString, answer);
    QFETCH(QSize, stored);
    // Only this test lowers the threshold from the 50 set in init.
    Db::exec("Update Defaults_Plan Set MAX_IMG_SIZE = :M", {{"M", maxMb}});
    const QImage big = drawing(3000, 2000);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        big.save(&b, "PNG");
    }
    const QString path = imageFile("big.png", png);
    auto w = openWindow();
    m_prompts->file(path);
    // Yes opens the resize window, which whenModal then cancels or uses.
    if (!answer.isEmpty())
        m_prompts->answer(answer == QLatin1String("No") ? Prompts::Answer::No : Prompts::Answer::Yes);
    m_prompts->input(QStringLiteral("Big"));
    bool autoLoaded = false;
    // whenModal is armed before the trigger because the resize window runs modally inside it.
    if (answer == QLatin1String("cancel window")) {
        whenModal<TfrmResizeImg>([](TfrmResizeImg *d) {
            d->reject();
            return true;
        });
    } else if (answer == QLatin1String("resize to 300")) {
        whenModal<TfrmResizeImg>([&autoLoaded](TfrmResizeImg *d) {
            if (d->source().isNull())
                return false; // the file loads on its own shortly after the window shows
            // Records that the window received the whole 3000 x 2000 image from the import and not
            // some other source.
            autoLoaded = d->source().size() == QSize(3000, 2000) && d->FCreator == QLatin1String("Import");
            // Width 300 gives 300 x 200; the stored size checked below shows the aspect ratio was
            // kept.
            d->edSetWidth->setText(QStringLiteral("300"));
            d->Resize();
            d->SaveChanges();
            return true;
        });
    }
    w->actions().acImportNonPdf->trigger();

    // Only message boxes count as questions; the file dialog and the description input are also in
    // shown.
    const QList<ScriptedPrompts::Shown> questions = [&] {
        QList<ScriptedPrompts::Shown> q;
        for (const auto &s : m_prompts->shown)
            if (s.what == QLatin1String("message"))
                q << s;
        return q;
    }();
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY(questions.at(0).text.startsWith(
            QStringLiteral("This Image is 3000 pixels Wide and 2000 pixels High. \rThe Uncompressed size of this "
                           "Image is 24.000Mb.\r\rReducing the size")));
        QCOMPARE(questions.at(0).kind, Prompts::Kind::Information);
        QCOMPARE(questions.at(0).buttons, Prompts::Buttons::YesNo);
    }
    if (answer == QLatin1String("resize to 300"))
        QVERIFY(autoLoaded);
    // A stored size other than the original means the reduction took effect.
    const bool resized = stored != QSize(3000, 2000);
    const int plan = w->dmPlan()->FPlanID;
    QVERIFY(plan > 0);
    const QImage shown = storedPixels(Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray());
    QCOMPARE(shown.size(), stored);
    // An unreduced import must be pixel-identical; PNG is lossless, so the drawing itself is the
    // reference.
    if (!resized)
        QCOMPARE(shown, big);
    // A reduced plan has its Size and Scale boxes disabled.
    QCOMPARE(w->controls().edDrawingSize->isEnabled(), !resized);
    QCOMPARE(w->controls().edDrawingScale->isEnabled(), !resized);
    // RESIZED reaches the row only at the save.
    w->CloseDetailSavePlan();
    QCOMPARE(count("Select RESIZED From Plans Where ID = :ID", {{"ID", plan}}), resized ? 1 : 0);
    QFile::remove(path);
}

// A plan whose image cannot be stored leaves no row, no section, no plan and an empty view
// behind, and says why.
void tst_PlanWindow::importFailureLeavesNoPlan()
{
    auto w = openWindow();
    // A valid PNG, so only the description makes the store fail.
    const QString path = imageFile("long.png", [] {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        pattern().save(&b, "PNG");
        return png;
    }());
    // Longer than a plan name can be: the database refuses the row.
    m_prompts->file(path).input(QString(80, QLatin1Char('x')));
    w->actions().acImportNonPdf->trigger();
    // Exactly one message, the storing error, with error kind.
    const QStringList shown = m_prompts->messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).startsWith(QStringLiteral("Error Storing Image. ")), qPrintable(shown.at(0)));
    QCOMPARE(m_prompts->shown.constLast().kind, Prompts::Kind::Error);
    // No Plans or PlanSection rows survive the failed store.
    QCOMPARE(count("Select Count(*) From Plans"), 0);
    QCOMPARE(count("Select Count(*) From PlanSection"), 0);
    // -1 means no plan is current.
    QCOMPARE(w->dmPlan()->FPlanID, -1);
    QVERIFY(w->pages().planView->image().isNull());
    // No transaction may be left open after the failure.
    QVERIFY(!Db::inTransaction());
    QFile::remove(path);
}

void tst_PlanWindow::damagedImageFileIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage picture = drawing(600, 400);
    for (const char *format : {"JPEG", "PNG"}) {
        QByteArray whole;
        QBuffer b(&whole);
        b.open(QIODevice::WriteOnly);
        // Each format is encoded whole, then only its first half is kept.
        QVERIFY(picture.save(&b, format));
        // The first half of a valid file, as a copy that broke off.
        QTest::addRow("%s cut in half", format)
            << QStringLiteral("half.%1").arg(QString::fromLatin1(format).toLower()) << whole.left(whole.size() / 2);
    }
}

// A file that was cut short is refused with a message naming it, and nothing is stored (no
// plan with its lower half grey); the plan that was open stays open.
void tst_PlanWindow::damagedImageFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // A plan of 300 x 200 is open before the import; it must still be current and drawn
    // afterwards.
    const int plan = addPlan("Open", drawing(300, 200));
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    QCOMPARE(w->dmPlan()->FPlanID, plan);
    const QString path = imageFile(name, bytes);
    m_prompts->file(path).input(QStringLiteral("Ground floor"));
    w->actions().acImportNonPdf->trigger();
    // The one message is exactly the damaged-file text for this path with the cut-short reason, of
    // error kind.
    QCOMPARE(m_prompts->messages(), QStringList{ImageFileCheck::damagedText(path, ImageFileCheck::kCutShort)});
    QCOMPARE(m_prompts->shown.constLast().kind, Prompts::Kind::Error);
    // Still only the seeded plan and its section exist.
    QCOMPARE(count("Select Count(*) From Plans"), 1);
    QCOMPARE(count("Select Count(*) From PlanSection"), 1);
    QCOMPARE(w->dmPlan()->FPlanID, plan);
    QCOMPARE(w->pages().planView->image().size(), QSize(300, 200));
    checkConsistent(*w);
    QVERIFY(!Db::inTransaction());
    // The name was never asked for.
    QCOMPARE(m_prompts->pending(), 1);
    // Cleared so cleanup's pending check passes; the leftover answer is expected here.
    m_prompts->clear();
    QFile::remove(path);
}

// A stored image that cannot be read says so once; no second box compares its (missing) size
// with the sheet the plan is set to.
void tst_PlanWindow::damagedStoredImageIsReportedOnce()
{
    // ISO A4 at 200 dpi, as a sound plan of this size opens without a word.
    const int plan = Db::scalar(QStringLiteral("Insert Into Plans (Project, Description, IMG, SectionID, DrawingSize, "
                                               "DrawingScale, Dpi) Values (:P, 'Damaged', :IMG, 0, 4, 4, 200) "
                                               "Returning ID"),
                                {{"P", kProject}, {"IMG", QByteArray("this was a plan image once")}})
                         .toInt();
    // Without a section row the window would have no section to open.
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    // One message only: the damage notice, and no size comparison against the A4 setting.
    const QStringList shown = m_prompts->messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("The plan image is damaged")), qPrintable(shown.first()));
    QCOMPARE(w->dmPlan()->FPlanID, plan);
    // The view shows no image for a blob that cannot be read.
    QVERIFY(w->pages().planView->image().isNull());
}

// The extractor runs (the window keeps repainting while it does) and its pages import one plan
// each, up to the first missing page.
void tst_PlanWindow::extractedPagesUpToTheFirstGap()
{
    const QString dir = m_files->path();
    const QString base = dir + QStringLiteral("/drawing");
    // Pages 1, 2 and 4 are prepared: page 3 is missing, so the import must stop after page 2.
    for (int n : {1, 2, 4})
        QVERIFY(writeFile(dir + QStringLiteral("/page%1.jpg").arg(n), jpegOf(drawing(40 + n, 30), 200)));
    const QString xml = GetFolders().PdfExtractorXml;
    // A stand-in extractor: takes a moment, writes the pages and records the base.
    const QString script = dir + QStringLiteral("/PDFExtractor");
    // The script sleeps 0.4 s, copies the pages to base_n.jpg and writes the settings file naming
    // base, which is what the import reads afterwards.
    QVERIFY(writeFile(script, QStringLiteral("#!/bin/sh\nsleep 0.4\n"
                                             "for n in 1 2 4; do cp '%1/page'$n'.jpg' '%2_'$n'.jpg'; done\n"
                                             "mkdir -p \"$(dirname '%3')\"\n"
                                             "printf '<settings><lastExtractedFile>%2</lastExtractedFile>"
                                             "</settings>' > '%3'\n")
                                  .arg(dir, base, xml)
                                  .toUtf8()));
    // Owner execute permission, so the script can be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Nothing set in the defaults: the one beside the program runs.
    auto w = openWindow();
    // An empty setting makes the lookup fall back to ProgDir, where the script is named
    // PDFExtractor.
    w->FPdfImgExtractor.clear();
    w->FFolders.ProgDir = dir;
    // Two names for the two pages before the gap.
    m_prompts->input(QStringLiteral("Sheet one")).input(QStringLiteral("Sheet two"));
    bool waitedVisibly = false;
    // Probes every 50 ms during the trigger; it can fire only if the event loop runs during the
    // 0.4 s wait, and it records whether the importProgress dialog was visible then.
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        auto *p = w->findChild<QProgressDialog *>(QStringLiteral("importProgress"));
        waitedVisibly = waitedVisibly || (p && p->isVisible());
    });
    probe.start(50);
    w->actions().acImportPdf->trigger();
    probe.stop();

    QVERIFY(waitedVisibly);
    QCOMPARE(m_prompts->messages(), QStringList());
    QStringList proposals;
    for (const auto &s : m_prompts->shown)
        proposals << s.file.fileName;
    // The proposals are the page files' base names; there is none for drawing_4 because the gap at
    // page 3 ends the import.
    QCOMPARE(proposals, (QStringList{"drawing_1", "drawing_2"}));
    QSqlQuery q = Db::exec("Select Description, DPI From Plans Order By ID");
    QStringList plans;
    while (q.next())
        plans << q.value(0).toString();
    QCOMPARE(plans, (QStringList{"Sheet one", "Sheet two"}));
    QCOMPARE(w->controls().dbluPlan->currentText(), QStringLiteral("Sheet two"));
    // The last page imported is page 2, drawn as drawing(40 + 2, 30).
    QCOMPARE(w->pages().planView->image().size(), QSize(42, 30));
    // 200 is the density jpegOf wrote into every page.
    QCOMPARE(w->controls().sbDpi->value(), 200);
    checkConsistent(*w);
    // Each imported plan gets its own "UnSpecified" section.
    QCOMPARE(count("Select Count(*) From PlanSection Where Description = 'UnSpecified'"), 2);
}

void tst_PlanWindow::extractedPagesNamedSkippedOrStopped_data()
{
    QTest::addColumn<int>("pages");
    // Each answer is "button:text"; skip (-1) and stop (2) carry no text.
    QTest::addColumn<QStringList>("answers"); // button:text (0 OK, 1 all remaining, 2 stop, -1 skip)
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QStringList>("plans"); // as stored, in page order
    QTest::addColumn<QStringList>("listed"); // the plan list
    QTest::newRow("each page named") << 2 << QStringList{"0:One", "0:Two"} << 2 << QStringList{"One", "Two"}
                                     << QStringList{"One", "Two"};
    // Three pages: page 1 skipped, page 2 named B, page 3 skipped; three boxes shown and only B
    // stored.
    QTest::newRow("skip goes on with the next page")
        << 3 << QStringList{"-1:", "0:B", "-1:"} << 3 << QStringList{"B"} << QStringList{"B"};
    // Four pages: A named, then Stop at page 2; only two boxes appear and pages 3 and 4 are never
    // asked about.
    QTest::newRow("stop ends the import") << 4 << QStringList{"0:A", "2:"} << 2 << QStringList{"A"}
                                          << QStringList{"A"};
    // One box answered with "all remaining" stores all twelve pages under their proposed names,
    // and the plan list orders them by number so drawing_2 comes before drawing_10.
    QTest::newRow("all remaining with their names, listed 2 before 10")
        << 12 << QStringList{"1:drawing_1"} << 1
        << QStringList{"drawing_1", "drawing_2", "drawing_3", "drawing_4", "drawing_5", "drawing_6",
                       "drawing_7", "drawing_8", "drawing_9", "drawing_10", "drawing_11", "drawing_12"}
        << QStringList{"drawing_1", "drawing_2", "drawing_3", "drawing_4", "drawing_5", "drawing_6",
                       "drawing_7", "drawing_8", "drawing_9", "drawing_10", "drawing_11", "drawing_12"};
    // Page 1 named Cover, page 2 named Level 1 with "all remaining", so page 3 takes its proposal
    // drawing_3; the list is alphabetical, putting drawing_3 before Level 1.
    QTest::newRow("all remaining after an edited name")
        << 3 << QStringList{"0:Cover", "1:Level 1"} << 2 << QStringList{"Cover", "Level 1", "drawing_3"}
        << QStringList{"Cover", "drawing_3", "Level 1"};
}

// The extractor's pages: each name box says which page it is and offers to name the remaining
// pages as proposed, to stop, or to skip this page; a skipped page is not stored.
void tst_PlanWindow::extractedPagesNamedSkippedOrStopped()
{
    QFETCH(int, pages);
    QFETCH(QStringList, answers);
    QFETCH(int, boxes);
    QFETCH(QStringList, plans);
    QFETCH(QStringList, listed);
    const QString base = m_files->path() + QStringLiteral("/drawing");
    for (int n = 1; n <= pages; ++n)
        QVERIFY(writeFile(base + QStringLiteral("_%1.jpg").arg(n), jpegOf(drawing(40 + n, 30), 100)));
    QVERIFY(extractedLast(base));
    auto w = openWindow();
    // Splits at the colon: "-1:" gives button -1 and an empty text, "0:One" gives 0 and "One".
    for (const QString &a : answers)
        m_prompts->choice(a.section(u':', 0, 0).toInt(), a.section(u':', 1));
    // Calls the page import directly, without running an extractor; it reads the settings file
    // written by extractedLast.
    w->planCommands()->ImportImages();

    QCOMPARE(m_prompts->messages(), QStringList());
    QCOMPARE(m_prompts->shown.size(), boxes);
    // Every box names its page out of the total, e.g. " of 3", and offers the same two extra
    // choices.
    for (int i = 0; i < boxes; ++i) {
        const ScriptedPrompts::Shown &box = m_prompts->shown.at(i);
        QVERIFY2(box.caption.startsWith(QStringLiteral("Plan Description - Page ")), qPrintable(box.caption));
        QVERIFY2(box.caption.endsWith(QStringLiteral(" of %1").arg(pages)), qPrintable(box.caption));
        QCOMPARE(box.choices, (QStringList{"All Remaining Pages", "Stop"}));
    }
    QSqlQuery q = Db::exec("Select Description From Plans Order By ID");
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString();
    QCOMPARE(stored, plans);
    QStringList shown;
    for (int i = 0; i < w->controls().dbluPlan->count(); ++i)
        shown << w->controls().dbluPlan->itemText(i);
    QCOMPARE(shown, listed);
    // One section per stored plan; skipped pages make no section.
    QCOMPARE(count("Select Count(*) From PlanSection"), plans.size());
    checkConsistent(*w);
}

void tst_PlanWindow::pdfPageGivesSizeAndDpi_data()
{
    // A3 at 30 dpi: 297 x 420 mm is 11.69 x 16.54 in, 350.8 x 496.1 pixels, rounded up to 351 x
    // 497. Arch D, 36 x 24 in at 25 dpi, is exactly 900 x 600.
    QTest::addColumn<QSize>("page");  // pixels, as the extractor renders the page box
    QTest::addColumn<int>("dpi");     // its JFIF density
    // 1, 3 and 8 are the rows' positions in the Size list; a square 500 x 500 page matches no
    // sheet.
    QTest::addColumn<int>("size");    // the Size list position the plan gets, -1 none
    QTest::addColumn<QString>("indicator"); // once 1:50 is chosen
    // 2384 x 1684 points at 20 dpi, rounded up.
    QTest::newRow("ISO A1 landscape") << QSize(663, 468) << 20 << 1 << "Calibrated\nISO A1 at 1:50";
    QTest::newRow("ISO A3 upright") << QSize(351, 497) << 30 << 3 << "Calibrated\nISO A3 at 1:50";
    QTest::newRow("Arch D") << QSize(900, 600) << 25 << 8 << "Calibrated\nArch D at 1:50";
    QTest::newRow("no sheet of the list") << QSize(500, 500) << 20 << -1 << "Un-Calibrated\nchoose a Size";
}

// A PDF page arrives with its sheet size and the extraction's resolution, so choosing the
// drawing's scale is all it needs; both are stored with the plan.
void tst_PlanWindow::pdfPageGivesSizeAndDpi()
{
    QFETCH(QSize, page);
    QFETCH(int, dpi);
    QFETCH(int, size);
    QFETCH(QString, indicator);
    const QString base = m_files->path() + QStringLiteral("/drawing");
    // The page is encoded with the row's density, which the import must carry into the Dpi box.
    QVERIFY(writeFile(base + QStringLiteral("_1.jpg"), jpegOf(drawing(page.width(), page.height()), dpi)));
    QVERIFY(extractedLast(base));
    auto w = openWindow();
    const TfrmMain::TControls &c = w->controls();
    m_prompts->choice(0, QStringLiteral("Sheet"));
    QVERIFY(w->planCommands()->ImportImages());
    // The page matches its sheet, so no size warning is shown either.
    QCOMPARE(m_prompts->messages(), QStringList()); // no size warning either
    QCOMPARE(c.edDrawingSize->currentIndex(), size);
    QCOMPARE(c.sbDpi->value(), dpi);
    QCOMPARE(c.edDrawingSize->isEnabled(), true);

    c.edDrawingScale->setCurrentIndex(4); // 1:50
    QCOMPARE(c.lblCalibration->text(), indicator);
    // An automatic factor exists exactly when a sheet size was recognised.
    QCOMPARE(w->FCalibration.FCalibrationFactorAuto != 0, size >= 0);
    QCOMPARE(m_prompts->messages(), QStringList());
    // Closing saves the plan; a null DrawingSize is read as -1 to compare with the row.
    w->CloseAllFiles();
    QSqlQuery q = Db::exec("Select DrawingSize, DrawingScale, Dpi From Plans");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).isNull() ? -1 : q.value(0).toInt(), size);
    QCOMPARE(q.value(1).toInt(), 4);
    QCOMPARE(q.value(2).toInt(), dpi);
}

void tst_PlanWindow::extractorLookup_data()
{
    QTest::addColumn<QString>("setting"); // "missing", "other name", "" (none set, none installed)
    QTest::newRow("set but missing") << "missing";
    QTest::newRow("another program") << "other name";
    QTest::newRow("none set, none beside the program") << "";
}

// Without the extractor the import says where it looked; a program of another name is not
// started.
void tst_PlanWindow::extractorLookup()
{
    QFETCH(QString, setting);
    QString path;
    // "missing" names a file that does not exist.
    if (setting == QLatin1String("missing")) {
        path = m_files->filePath("bin/PDFExtractor");
    } else if (setting == QLatin1String("other name")) {
        // A lower-case program name; if started it would create the file "ran".
        path = m_files->filePath("pdfextractor");
        QVERIFY(writeFile(path, "#!/bin/sh\ntouch '" + m_files->filePath("ran").toUtf8() + "'\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    auto w = openWindow();
    w->FPdfImgExtractor = path;
    // ProgDir is a folder with nothing in it, so no extractor can be found beside the program.
    w->FFolders.ProgDir = m_files->filePath("empty");
    w->actions().acImportPdf->trigger();
    if (setting == QLatin1String("other name")) {
        QCOMPARE(m_prompts->messages(), QStringList());
        // Waits 100 ms so a started program would have had time to create the file.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(m_files->filePath("ran")));
    } else {
        // In the empty-setting row the path is empty, so the text runs straight from "Program not
        // found. " into the instructions.
        const QString expected =
            QStringLiteral("Program not found. ") + path +
            QStringLiteral("\r\rYou need to install a PDF Extractor and set the path in the [Default Settings] to "
                           "use this option.\r");
        QCOMPARE(m_prompts->messages().size(), 1);
        QVERIFY2(m_prompts->messages().at(0).startsWith(expected), qPrintable(m_prompts->messages().at(0)));
        QCOMPARE(m_prompts->shown.at(0).kind, Prompts::Kind::Information);
    }
    QCOMPARE(count("Select Count(*) From Plans"), 0);
}

// --- Rotation, opening and saving --------------------------------------------------------------------

// Turning the plan 90, 90 and 180 degrees brings it back as imported, with rotation 0; each save
// stores the turned image and its rotation.
void tst_PlanWindow::rotateAndStore()
{
    // Large enough to be stored: a compressed image of 500 bytes or less is never written.
    const QImage original = drawing(370, 230);
    // 370 x 230 drawn lines give a compressed image well above the 500 bytes named above.
    const int plan = addPlan("Plan", original);
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    TPlanCommands &plans = *w->planCommands();
    QComboBox *rotate = w->controls().cbRotate;
    // A programmatic setCurrentText does not emit activated, so the signal is emitted by hand as a
    // user's pick would emit it.
    auto turn = [&](int angle) {
        rotate->setCurrentText(QString::number(angle));
        emit rotate->activated(rotate->currentIndex());
    };
    turn(90);
    // FRotation holds the total turn since import, not the last choice.
    QCOMPARE(plans.FRotation, 90);
    QCOMPARE(w->pages().planView->image(), rotatedByHand(original, 90));
    w->CloseDetailSavePlan();
    QCOMPARE(count("Select Rotation From Plans Where ID = :ID", {{"ID", plan}}), 90);
    QCOMPARE(storedPixels(Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray()),
             rotatedByHand(original, 90));

    // Reopened: the stored turn, the list back at "0".
    w->controls().dbluPlan->setKeyValue(plan);
    // closeUp is what the selector emits when a user's pick is made; emitting it reloads the plan.
    emit w->controls().dbluPlan->closeUp();
    QCOMPARE(plans.FRotation, 90);
    // The list returns to "0" while FRotation keeps the stored 90.
    QCOMPARE(rotate->currentText(), QStringLiteral("0"));
    turn(90);
    turn(180);
    // 90 stored plus 90 plus 180 is 360, which wraps back to 0.
    QCOMPARE(plans.FRotation, 0);
    QCOMPARE(w->pages().planView->image(), original);
    w->CloseAllFiles();
    QCOMPARE(count("Select Rotation From Plans Where ID = :ID", {{"ID", plan}}), 0);
    // Rotation 0 brings back the original pixels, and that is what is stored.
    QCOMPARE(storedPixels(Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray()), original);
}

void tst_PlanWindow::reopenedCalibratedPlan_data()
{
    // 1 marks a plan reduced at import, whose Size and Scale are not used.
    QTest::addColumn<int>("resized");
    QTest::newRow("sheet size and scale set") << 0;
    QTest::newRow("reduced at import") << 1;
}

// A plan stored as calibrated opens calibrated even though its sheet size and scale are chosen
// again on the way (which cancels calibration), and stays so through a save.
void tst_PlanWindow::reopenedCalibratedPlan()
{
    QFETCH(int, resized);
    // ISO A4 at 200 dpi: 11.69 x 8.27 in.
    const int plan = addPlan("Calibrated", drawing(2338, 1654),
                             {{"SCREENSCALE", 150},
                              {"CALIBRATED", 1},
                              {"CALIBRATIONFACTORX", Db::decimalParam("2500")},
                              {"CALIBRATIONFACTORY", Db::decimalParam("2400")},
                              {"CALIBRATIONFACTORXY", Db::decimalParam("2450")},
                              {"DRAWINGSIZE", 4},
                              {"DRAWINGSCALE", 4},
                              {"DPI", 200},
                              {"RESIZED", resized},
                              {"NEXTMULTILINEID", 7}});
    addSection(plan, "UnSpecified");
    // Two rounds, so the second opening checks what the first round's save wrote.
    for (int round = 0; round < 2; ++round) {
        auto w = openWindow();
        const TPlanCalibration &cal = w->FCalibration;
        QVERIFY(cal.FUseCalibration);
        QCOMPARE(cal.FCalibrationFactorX, 2500.0);
        QCOMPARE(cal.FCalibrationFactorY, 2400.0);
        QCOMPARE(cal.FCalibrationFactorXY, 2450.0);
        QCOMPARE(w->controls().lblCalibration->text(), QStringLiteral("Calibrated\nby measured runs"));
        // SCREENSCALE 150 becomes the zoom box's value.
        QCOMPARE(w->controls().sbScale->value(), 150);
        QCOMPARE(w->controls().sbDpi->value(), 200);
        // Paths and areas are numbered by the database as they are stored, not from the plan row.
        QCOMPARE(w->FMultiLineObjCount, 0);
        // A reduced plan shows no Size or Scale and keeps the Size box disabled.
        QCOMPARE(w->controls().edDrawingSize->currentIndex(), resized ? -1 : 4);
        QCOMPARE(w->controls().edDrawingScale->currentIndex(), resized ? -1 : 4);
        QCOMPARE(w->controls().edDrawingSize->isEnabled(), !resized);
        w->CloseAllFiles();
        // Still calibrated in the row after each save.
        QCOMPARE(count("Select Calibrated From Plans Where ID = :ID", {{"ID", plan}}), 1);
    }
    // No messages in either round, not even a size warning.
    QCOMPARE(m_prompts->messages(), QStringList());
}

// A plan stored with its sheet size, scale and Dpi (and never measured by hand) opens saying
// it is calibrated by them.
void tst_PlanWindow::reopenedSizedPlanSaysItsScale()
{
    // ISO A4 at 200 dpi: 11.69 x 8.27 in.
    const int plan =
        addPlan("Sized", drawing(2338, 1654), {{"DRAWINGSIZE", 4}, {"DRAWINGSCALE", 4}, {"DPI", 200}, {"CALIBRATED", 0}});
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    // 2338 x 1654 at 200 dpi matches ISO A4, so the label reports the sheet and the 1:50 scale.
    QCOMPARE(w->controls().lblCalibration->text(), QStringLiteral("Calibrated\nISO A4 at 1:50"));
    QVERIFY(!w->controls().lblCalibration->isHidden());
    // Not measured by hand, yet an automatic factor exists from size, scale and Dpi.
    QVERIFY(!w->FCalibration.FUseCalibration);
    QVERIFY(w->FCalibration.FCalibrationFactorAuto > 0);
    QCOMPARE(m_prompts->messages(), QStringList());
}

// Closing a plan whose image did not change writes its settings but leaves the stored image as
// it was (here a stream another program wrote); a rotated one is stored again.
void tst_PlanWindow::closingUnchangedKeepsTheStoredImage()
{
    const QImage picture = drawing(200, 150);
    // A stream compressed at level 9 from a BMP: any rewrite would change the bytes, so
    // byte-for-byte equality proves the blob was left alone.
    const QByteArray foreign = zlibCompress(bmpOf(picture), 9);
    const int plan = addPlan("Plan", QImage());
    Db::exec("Update Plans Set IMG = :IMG Where ID = :ID", {{"IMG", foreign}, {"ID", plan}});
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    // The view decodes the stored stream to the original picture.
    QCOMPARE(w->pages().planView->image(), picture);
    QVERIFY(w->planCommands()->imageUnchanged());
    w->CloseDetailSavePlan();
    // Settings were written at close, but the blob is byte-identical.
    QCOMPARE(Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray(), foreign);

    w->controls().dbluPlan->setKeyValue(plan);
    emit w->controls().dbluPlan->closeUp();
    // The test expects index 2 of the rotate list to turn the plan 180 degrees.
    w->controls().cbRotate->setCurrentIndex(2);
    emit w->controls().cbRotate->activated(2);
    QVERIFY(!w->planCommands()->imageUnchanged());
    w->CloseDetailSavePlan();
    const QByteArray after = Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray();
    QVERIFY(after != foreign);
    // After the turn the blob is rewritten, and it decodes to the turned picture.
    QCOMPARE(storedPixels(after), rotatedByHand(picture, 180));
}

void tst_PlanWindow::seatsKeepEachOthersPlanSettings_data()
{
    // Two seats have the plan open; each may change something, then both close, A last.
    // "calibrate": factors 2500/2400/2450 by hand; "zoom": 150 %; "dpi": 300; "rotate": 180 degrees.
    QTest::addColumn<QString>("seatA");
    QTest::addColumn<QString>("seatB");
    QTest::addColumn<QString>("stored"); // CALIBRATED|X|Y|XY|SCREENSCALE|DPI|ROTATION after both closed
    // Only B changes anything, and B's calibration survives A's later close; zoom 100.00 and Dpi
    // 96 stay as seeded.
    QTest::newRow("B calibrates, A only looks") << "" << "calibrate" << "1|2500.0000|2400.0000|2450.0000|100.00|96|0.00";
    QTest::newRow("B zooms, A only looks") << "" << "zoom" << "0|0.0000|0.0000|0.0000|150.00|96|0.00";
    QTest::newRow("B sets the resolution, A only looks") << "" << "dpi" << "0|0.0000|0.0000|0.0000|100.00|300|0.00";
    QTest::newRow("B rotates, A only looks") << "" << "rotate" << "0|0.0000|0.0000|0.0000|100.00|96|180.00";
    // Each seat's change survives: A's zoom alongside B's calibration.
    QTest::newRow("A zooms, B calibrates") << "zoom" << "calibrate" << "1|2500.0000|2400.0000|2450.0000|150.00|96|0.00";
    QTest::newRow("A calibrates, B zooms") << "calibrate" << "zoom" << "1|2500.0000|2400.0000|2450.0000|150.00|96|0.00";
    QTest::newRow("A rotates, B sets the resolution") << "rotate" << "dpi" << "0|0.0000|0.0000|0.0000|100.00|300|180.00";
}

// A seat that closes a plan writes only the settings it changed: it never puts back, from what it
// read when it opened the plan, what another seat stored meanwhile (a calibration, the zoom, the
// resolution, a turn with its image).
void tst_PlanWindow::seatsKeepEachOthersPlanSettings()
{
    QFETCH(QString, seatA);
    QFETCH(QString, seatB);
    QFETCH(QString, stored);
    const QImage original = drawing(370, 230);
    // Seeded at zoom 100, Dpi 96 and uncalibrated, so every value stored afterwards can be traced
    // to one seat.
    const int plan = addPlan("Shared", original, {{"SCREENSCALE", 100}, {"DPI", 96}, {"CALIBRATED", 0}});
    addSection(plan, "UnSpecified");
    auto a = openWindow();
    auto b = openWindow();
    // Applies one seat's change straight to its window's state or controls.
    const auto change = [](TfrmMain &w, const QString &what) {
        const TfrmMain::TControls &c = w.controls();
        if (what == QLatin1String("calibrate")) {
            TPlanCalibration &cal = w.FCalibration;
            cal.FCalibrationFactorX = 2500;
            cal.FCalibrationFactorY = 2400;
            cal.FCalibrationFactorXY = 2450;
            // A hand calibration is set directly in the calibration state, without any measuring.
            cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
        } else if (what == QLatin1String("zoom")) {
            c.sbScale->setValue(150);
        } else if (what == QLatin1String("dpi")) {
            c.sbDpi->setValue(300);
            // Setting the Dpi box updates the calibration's Dpi at once.
            QCOMPARE(w.FCalibration.FDpi, 300);
        } else if (what == QLatin1String("rotate")) {
            c.cbRotate->setCurrentText(QStringLiteral("180"));
            emit c.cbRotate->activated(c.cbRotate->currentIndex());
        }
    };
    change(*a, seatA);
    change(*b, seatB);
    // B closes first, then A; if A wrote back what it read at opening, it would undo B's change.
    b->CloseAllFiles();
    a->CloseAllFiles();
    // Coalesce turns missing factors and a missing rotation into 0, so uncalibrated rows compare
    // as in the data.
    QCOMPARE(Db::scalar("Select Calibrated || '|' || Coalesce(CalibrationFactorX, 0) || '|' || "
                        "Coalesce(CalibrationFactorY, 0) || '|' || Coalesce(CalibrationFactorXY, 0) || '|' || "
                        "ScreenScale || '|' || Dpi || '|' || Coalesce(Rotation, 0) From Plans Where ID = :ID",
                        {{"ID", plan}})
                 .toString(),
             stored);
    // The image matches the stored turn, whoever turned it.
    const bool turned = seatA == QLatin1String("rotate") || seatB == QLatin1String("rotate");
    // Whichever seat turned the plan, the stored pixels and the stored rotation agree.
    QCOMPARE(storedPixels(Db::scalar("Select IMG From Plans Where ID = :ID", {{"ID", plan}}).toByteArray()),
             turned ? rotatedByHand(original, 180) : original);
    QCOMPARE(m_prompts->messages(), QStringList());
}

// --- Plans and sections ------------------------------------------------------------------------------

void tst_PlanWindow::planAndSectionCommands_data()
{
    QTest::addColumn<QString>("command");
    // The plan that should be current afterwards; sectionsOfPlan lists its sections in name order.
    QTest::addColumn<QString>("plan");    // the plan current afterwards (by name); empty: none
    QTest::addColumn<QString>("section"); // the section current afterwards
    QTest::addColumn<QStringList>("sectionsOfPlan");
    QTest::newRow("choose the second plan") << "choose B"
                                            << "B plan"
                                            << "B first" << QStringList{"B first"};
    QTest::newRow("rename plan") << "rename plan"
                                 << "A renamed"
                                 << "A first" << QStringList{"A first", "A second"};
    QTest::newRow("delete plan opens the other") << "delete plan"
                                                 << "B plan"
                                                 << "B first" << QStringList{"B first"};
    QTest::newRow("add section") << "add section"
                                 << "A plan"
                                 << "New one" << QStringList{"A first", "A second", "New one"};
    QTest::newRow("choose the second section") << "choose second section"
                                               << "A plan"
                                               << "A second" << QStringList{"A first", "A second"};
    QTest::newRow("rename the second section") << "rename second section"
                                               << "A plan"
                                               << "Z last" << QStringList{"A first", "Z last"};
    // Deleting "A first" leaves "A second" current, and the items of "A first" go with it.
    QTest::newRow("delete a section") << "delete first section"
                                      << "A plan"
                                      << "A second" << QStringList{"A second"};
    // Plan B has only one section; deleting it leaves an "UnSpecified" section in its place.
    QTest::newRow("delete the only section") << "delete only section"
                                             << "B plan"
                                             << "UnSpecified" << QStringList{"UnSpecified"};
}

// After each command the context, the selectors, the datasets and the shapes show the same plan
// and section; what was deleted is gone with everything that hung on it.
void tst_PlanWindow::planAndSectionCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, plan);
    QFETCH(QString, section);
    QFETCH(QStringList, sectionsOfPlan);
    // Plan A has two sections holding two items and one item; plan B has one section with two
    // count items.
    const int a = addPlan("A plan", pattern(200, 150));
    const int b = addPlan("B plan", pattern(120, 90));
    const int a1 = addSection(a, "A first");
    const int a2 = addSection(a, "A second");
    const int b1 = addSection(b, "B first");
    addItem(a, a1, 0, 1, 0, QRect(10, 10, 40, 3), {0, 1}, {40, 1});
    addItem(a, a1, 3, 2, 0, QRect(60, 60, 10, 10));
    addItem(a, a2, 0, 1, 0, QRect(5, 50, 3, 40), {1, 0}, {1, 40});
    addItem(b, b1, 3, 1, 0, QRect(20, 20, 10, 10));
    addItem(b, b1, 3, 2, 0, QRect(40, 20, 10, 10));
    auto w = openWindow();
    TdmPlan &dm = *w->dmPlan();
    TPlanCommands &plans = *w->planCommands();
    const TfrmMain::TControls &c = w->controls();
    // The project opens on the first plan and its first section.
    QCOMPARE(dm.FPlanID, a);
    QCOMPARE(dm.FPlanSectionID, a1);
    checkConsistent(*w);

    // Picks a section as a user would: sets the key, then emits closeUp.
    auto chooseSection = [&](int id) {
        c.dbluSection->setKeyValue(id);
        emit c.dbluSection->closeUp();
    };
    if (command == QLatin1String("choose B")) {
        c.dbluPlan->setKeyValue(b);
        emit c.dbluPlan->closeUp();
        // Plan B's own 120 x 90 image is now in the view.
        QCOMPARE(w->pages().planView->image(), pattern(120, 90));
    } else if (command == QLatin1String("rename plan")) {
        m_prompts->input(QStringLiteral("A renamed"));
        w->actions().acRenamePlan->trigger();
        QCOMPARE(m_prompts->shown.at(0).caption, QStringLiteral("Re-Name Plan"));
        QCOMPARE(m_prompts->shown.at(0).text, QStringLiteral("Enter Replacement Plan Description:"));
    } else if (command == QLatin1String("delete plan")) {
        // Yes is queued before the delete question appears.
        m_prompts->answer(Prompts::Answer::Yes);
        w->actions().acDeletePlan->trigger();
        QCOMPARE(m_prompts->messages(), QStringList{"Are you sure you wish to Delete this Plan ?"});
        // Every table loses plan A's rows; Plans is keyed on ID, the others on PlanID.
        for (const char *t : {"Plans", "PlanSection", "PlanItem", "PlanItemGroup", "PlanAss"})
            QCOMPARE(count(QStringLiteral("Select Count(*) From %1 Where %2 = :P")
                               .arg(QLatin1String(t), QLatin1String(qstrcmp(t, "Plans") ? "PlanID" : "ID")),
                           {{"P", a}}),
                     0);
    } else if (command == QLatin1String("add section")) {
        m_prompts->input(QStringLiteral("New one"));
        w->actions().acAddSection->trigger();
        QCOMPARE(m_prompts->shown.at(0).caption, QStringLiteral("New Section"));
        QCOMPARE(m_prompts->shown.at(0).text, QStringLiteral("Enter New Section Description:"));
    } else if (command == QLatin1String("choose second section")) {
        chooseSection(a2);
    } else if (command == QLatin1String("rename second section")) {
        chooseSection(a2);
        m_prompts->input(QStringLiteral("Z last"));
        w->actions().acRenameSection->trigger();
        QCOMPARE(m_prompts->shown.at(0).caption, QStringLiteral("Re-Name Section"));
        QCOMPARE(m_prompts->shown.at(0).text, QStringLiteral("Enter Replacement Section Description:"));
        QCOMPARE(dm.FPlanSectionID, a2);
    } else if (command == QLatin1String("delete first section")) {
        m_prompts->answer(Prompts::Answer::Yes);
        w->actions().acDeleteSection->trigger();
        QCOMPARE(m_prompts->messages(), QStringList{"Are you sure you wish to Delete this Section ?"});
        // Nothing of the deleted section is left in the item tables.
        for (const char *t : {"PlanItem", "PlanItemGroup", "PlanAss"})
            QCOMPARE(count(QStringLiteral("Select Count(*) From %1 Where SectionID = :S").arg(QLatin1String(t)),
                           {{"S", a1}}),
                     0);
        // The other section's one item is untouched.
        QCOMPARE(count("Select Count(*) From PlanItem Where SectionID = :S", {{"S", a2}}), 1);
    } else if (command == QLatin1String("delete only section")) {
        // Plan B is chosen first because it has only one section.
        c.dbluPlan->setKeyValue(b);
        emit c.dbluPlan->closeUp();
        m_prompts->answer(Prompts::Answer::Yes);
        w->actions().acDeleteSection->trigger();
        QCOMPARE(count("Select Count(*) From PlanItem Where PlanID = :P", {{"P", b}}), 0);
    }

    checkConsistent(*w);
    QCOMPARE(c.dbluPlan->currentText(), plan);
    QCOMPARE(c.dbluSection->currentText(), section);
    QStringList names;
    // The plan's sections in name order, to compare with the expected list.
    QSqlQuery q =
        Db::exec("Select Description From PlanSection Where PlanID = :P Order By Description", {{"P", dm.FPlanID}});
    while (q.next())
        names << q.value(0).toString();
    QCOMPARE(names, sectionsOfPlan);

    // Items drawn next go to the current section.
    const int sectionNow = dm.FPlanSectionID;
    // Adds a group row for a new item ID 999 to check where freshly drawn items are stored.
    dm.AddPlanItemGroup(0, "Next", "", 999, 0, 0, 3, Decimal::fromInt(1), Decimal(), Decimal(), 0, 0, "Each");
    // Its SectionID must be the section current after the command.
    QCOMPARE(count("Select SectionID From PlanItemGroup Where ItemID = 999"), sectionNow);
    // The plans reference is kept but not used further.
    Q_UNUSED(plans);
}

// Loading a section renumbers its items 1, 2, 3 in ItemNo order and puts each object where it
// was stored; a row without a shape code makes nothing and keeps its number.
void tst_PlanWindow::sectionLoadRenumbersItems()
{
    const int plan = addPlan("Plan", pattern(300, 200));
    const int s = addSection(plan, "UnSpecified");
    // ItemNo values 9, 3 and 7 are renumbered in that order to 3, 1 and 2.
    const int i9 = addItem(plan, s, 3, 9, 0, QRect(100, 50, 10, 10));
    const int i3 = addItem(plan, s, 0, 3, 0, QRect(10, 20, 30, 40), {0, 0}, {30, 40});
    const int i7 = addItem(plan, s, 1, 7, 4, QRect(50, 60, 20, 3), {0, 1}, {20, 1});
    // Created without group rows, then its shape code is nulled; it must stay number 5 and draw
    // nothing.
    const int none = addItem(plan, s, 0, 5, 0, QRect(1, 1, 1, 1), {}, {}, false);
    Db::exec("Update PlanItem Set ShapeType = Null Where ID = :ID", {{"ID", none}});
    auto w = openWindow();
    QSqlQuery q = Db::exec("Select ID, ItemNo From PlanItem Order By ItemNo");
    QList<QPair<int, int>> numbers;
    while (q.next())
        numbers << qMakePair(q.value(0).toInt(), q.value(1).toInt());
    QCOMPARE(numbers, (QList<QPair<int, int>>{{i3, 1}, {i7, 2}, {i9, 3}, {none, 5}}));
    const TPlanObjects &o = w->pages().planView->objects();
    // Three objects: the two lines (shapes 0 and 1) and the one circle (shape 3).
    QCOMPARE(o.FObjCount, 3);
    QCOMPARE(o.FLines.Count(), 2);
    QCOMPARE(o.FCircles.Count(), 1);
    const TVexaLine *line = o.FindLineByItemID(i3);
    QVERIFY(line);
    QCOMPARE(line->BoundsRect(), QRect(10, 20, 30, 40));
    // The end point comes from the stored EndPointX and EndPointY.
    QCOMPARE(line->ep(), QPointF(30, 40));
    QCOMPARE(o.FindCircleByItemID(i9)->BoundsRect(), QRect(100, 50, 10, 10));
    // The dataset shows the new numbers too.
    TdmPlan &dm = *w->dmPlan();
    // The data module's query carries the renumbered value, not the seeded 9.
    QVERIFY(dm.qryDetail.locate("ID", i9));
    QCOMPARE(dm.qryDetail.asInt("ITEMNO"), 3);
}

void tst_PlanWindow::deleteItem_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("question");
    // Line, path and area name the kind of item in the question; count and drop use the plain
    // text.
    QTest::newRow("line") << 0 << "Are you sure you wish to delete this Line item ?";
    QTest::newRow("path") << 1 << "Are you sure you wish to delete this Path item ?";
    QTest::newRow("area") << 2 << "Are you sure you wish to delete this Area item ?";
    QTest::newRow("count") << 3 << "Are you sure you wish to delete this item ?";
    QTest::newRow("drop") << 4 << "Are you sure you wish to delete this item ?";
}

// Delete Item asks with an OK-only box and removes the object's shapes (every segment of a path
// or area at once) and rows, and nothing of the other objects.
void tst_PlanWindow::deleteItem()
{
    QFETCH(int, shape);
    QFETCH(QString, question);
    const int plan = addPlan("Plan", pattern(300, 200));
    const int s = addSection(plan, "UnSpecified");
    // Path and area items are built from three segments sharing multi-line ID 2; the others from
    // one shape.
    const bool multi = shape == 1 || shape == 2;
    const bool marker = shape >= 3;
    // Two items that must survive: a line numbered 1 and a count marker numbered 2.
    const int keep = addItem(plan, s, 0, 1, 0, QRect(5, 5, 30, 3), {0, 1}, {30, 1});
    const int keepMarker = addItem(plan, s, 3, 2, 0, QRect(200, 100, 10, 10));
    int target = 0;
    if (multi) {
        target = addItem(plan, s, shape, 3, 2, QRect(50, 50, 40, 3), {0, 1}, {40, 1});
        // Later segments get no group rows, so the object still has one group row.
        addItem(plan, s, shape, 4, 2, QRect(90, 50, 3, 40), {1, 0}, {1, 40}, false);
        addItem(plan, s, shape, 5, 2, QRect(50, 90, 40, 3), {40, 1}, {0, 1}, false);
    } else {
        target =
            addItem(plan, s, shape, 3, 0, marker ? QRect(150, 150, 10, 10) : QRect(60, 60, 30, 3), {0, 1}, {30, 1});
    }
    auto w = openWindow();
    TdmPlan &dm = *w->dmPlan();
    const TPlanObjects &o = w->pages().planView->objects();
    // 5 shapes with a three-segment target, 3 with a single-shape target.
    QCOMPARE(o.FLines.Count() + o.FCircles.Count(), multi ? 5 : 3);
    // Makes the target the grid's current row, the row the delete acts on.
    QVERIFY(dm.qryItemGroup.locate("ITEMID", target));
    w->actions().miDeleteItem->trigger();

    QCOMPARE(m_prompts->messages(), QStringList{question});
    QCOMPARE(m_prompts->shown.at(0).kind, Prompts::Kind::Confirmation);
    QCOMPARE(m_prompts->shown.at(0).buttons, Prompts::Buttons::Ok);
    // After the delete only the kept line and marker remain, whatever the target's shape.
    QCOMPARE(o.FLines.Count(), 1);
    QCOMPARE(o.FCircles.Count(), 1);
    QCOMPARE(o.FLines[0]->Data.ID, keep);
    QCOMPARE(o.FCircles[0]->Data.ID, keepMarker);
    // Two rows left in each table, and the grid's dataset shows the same two.
    QCOMPARE(count("Select Count(*) From PlanItem"), 2);
    QCOMPARE(count("Select Count(*) From PlanItemGroup"), 2);
    QCOMPARE(count("Select Count(*) From PlanAss"), 2);
    QCOMPARE(dm.qryItemGroup.recordCount(), 2);
    checkConsistent(*w);
}

// Closing the OK-only question any other way than OK keeps the item (the real message box).
void tst_PlanWindow::closingTheDeleteQuestionKeepsTheItem()
{
    const int plan = addPlan("Plan", pattern(100, 100));
    const int s = addSection(plan, "UnSpecified");
    addItem(plan, s, 3, 1, 0, QRect(20, 20, 10, 10));
    auto w = openWindow();
    // The real message boxes replace the scripted prompts for this test.
    QtPrompts real;
    Prompts::install(&real);
    // Reinstates the scripted prompts on any exit, including a failed check, so cleanup still
    // inspects them.
    const auto back = qScopeGuard([this] { Prompts::install(m_prompts.get()); });
    // Escape and close run first and must leave the item; OK runs last because it deletes it.
    for (const char *how : {"escape", "close", "ok"}) {
        QString shown;
        // Armed before each trigger because the box runs modally inside it.
        whenModal<QMessageBox>([&shown, how](QMessageBox *box) {
            shown = box->text();
            if (qstrcmp(how, "escape") == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (qstrcmp(how, "close") == 0)
                box->close();
            else
                box->button(QMessageBox::Ok)->click();
            return true;
        });
        w->actions().acDeleteItem->trigger();
        QCOMPARE(shown, QStringLiteral("Are you sure you wish to delete this item ?"));
        // The row count drops only after OK.
        QCOMPARE(count("Select Count(*) From PlanItem"), qstrcmp(how, "ok") == 0 ? 0 : 1);
        QCOMPARE(w->pages().planView->objects().FCircles.Count(), qstrcmp(how, "ok") == 0 ? 0 : 1);
    }
}

void tst_PlanWindow::locateAndCutAreaFromTheGrid_data()
{
    QTest::addColumn<int>("shape");
    // At 200 % and scroll (0, 0) the marker sits at twice the box's top-left: the count box (150,
    // 80) gives (300, 160), the line at (50, 20) gives (100, 40).
    QTest::addColumn<QPoint>("marker"); // view position at 200 %
    QTest::addColumn<bool>("cutArea");
    QTest::newRow("count") << 3 << QPoint(300, 160) << false;
    QTest::newRow("line") << 0 << QPoint(100, 40) << false;
    // The area is given multi-line ID 1; line and count get 0.
    QTest::newRow("area") << 2 << QPoint(100, 40) << true;
}

// Clicking an item in the grid points the marker at its object; Cut Area is offered only while
// an area is the grid's current row.
void tst_PlanWindow::locateAndCutAreaFromTheGrid()
{
    QFETCH(int, shape);
    QFETCH(QPoint, marker);
    QFETCH(bool, cutArea);
    // SCREENSCALE 200 makes the plan open at 200 %.
    const int plan = addPlan("Plan", pattern(400, 300), {{"SCREENSCALE", 200}});
    const int s = addSection(plan, "UnSpecified");
    addItem(plan, s, 0, 1, 0, QRect(5, 5, 30, 3), {0, 1}, {30, 1});
    const int target = shape == 3
                           ? addItem(plan, s, 3, 2, 0, QRect(150, 80, 10, 10))
                           : addItem(plan, s, shape, 2, shape == 2 ? 1 : 0, QRect(50, 20, 40, 3), {0, 1}, {40, 1});
    auto w = openWindow();
    TdmPlan &dm = *w->dmPlan();
    PlanView *view = w->pages().planView;
    QCOMPARE(view->zoomPercent(), 200);
    // Scrolled to the origin so view positions are twice plan positions.
    view->setScrollPosition(QPoint(0, 0));
    QVERIFY(dm.qryItemGroup.locate("ITEMID", target));
    // Cut Area is enabled only while an area is the current grid row.
    QCOMPARE(w->actions().acCutArea->isEnabled(), cutArea);
    // A released grid row is what points the marker at its item.
    emit w->pages().GridPlan->rowReleased(dm.qryItemGroup.recNo());
    QVERIFY(view->isMarkerVisible());
    QCOMPARE(view->markerViewPos(), marker);
    // Moving to the first row, the line, disables Cut Area again.
    dm.qryItemGroup.first();
    QVERIFY(!w->actions().acCutArea->isEnabled());
}

// --- Export ------------------------------------------------------------------------------------------

// The BMP export proposes the project and plan names, and writes the same picture at 300 % scrolled as
// at 100 %: the image's resolution with the objects on it. A file that cannot be written says so.
void tst_PlanWindow::bmpExportIsTheSameAtAnyZoom()
{
    const int plan = addPlan("Plan", drawing(400, 300));
    const int s = addSection(plan, "UnSpecified");
    // A line, a path segment and a count marker, so the export has objects of each kind drawn on
    // it.
    addItem(plan, s, 0, 1, 0, QRect(10, 20, 100, 3), {0, 1}, {100, 1});
    addItem(plan, s, 1, 2, 3, QRect(120, 40, 60, 50), {0, 0}, {60, 50});
    addItem(plan, s, 3, 3, 0, QRect(300, 200, 10, 10));
    auto w = openWindow();
    const QString at100 = m_files->filePath("at100.bmp");
    const QString at300 = m_files->filePath("at300.bmp");
    m_prompts->file(at100);
    w->actions().acExportBmp->trigger();
    const Prompts::FileDialog &d = m_prompts->shown.at(0).file;
    // The proposed name is "project - plan.bmp".
    QCOMPARE(d.fileName, QStringLiteral("P1 - Plan.bmp"));
    QCOMPARE(d.filter, QStringLiteral("Bitmaps (*.bmp)"));
    QCOMPARE(d.defaultSuffix, QStringLiteral("bmp"));

    PlanView *view = w->pages().planView;
    view->setZoomPercent(300);
    // Zoom 300 and a scroll away from the origin, so the view's bitmap origin differs from the
    // first export.
    view->setScrollPosition(QPoint(317, 211));
    QVERIFY(view->bitmapOrigin() != QPoint());
    m_prompts->file(at300);
    w->actions().acExportBmp->trigger();
    const QByteArray first = fileBytes(at100);
    // The image's own resolution with 4 bytes a pixel: 54 + 400 x 300 x 4 = 480,054 bytes,
    // independent of zoom.
    QCOMPARE(first.size(), 54 + 400 * 300 * 4);
    // Both exports are byte-identical despite the different zoom and scroll.
    QCOMPARE(fileBytes(at300), first);
    const QImage picture = PlanImage::fromBmp(first);
    QVERIFY(picture != drawing(400, 300));          // the objects are on it
    // (305, 205) lies inside the marker seeded at (300, 200, 10, 10).
    QCOMPARE(picture.pixel(305, 205), 0xFFFF0000u); // inside the marker, in its colour
    // Each export says where its file went.
    QCOMPARE(m_prompts->messages(), (QStringList{"Exported to " + QDir::toNativeSeparators(at100),
                                                 "Exported to " + QDir::toNativeSeparators(at300)}));

    // A folder that does not exist makes the write fail.
    m_prompts->file(m_files->filePath("no/such/folder/x.bmp"));
    w->actions().acExportBmp->trigger();
    QCOMPARE(m_prompts->messages().size(), 3);
    // The third message reports the failed export.
    QVERIFY(m_prompts->messages().at(2).startsWith(QStringLiteral("Error Exporting Plan. \r")));
}

void tst_PlanWindow::exportPageFollowsThePlan_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QVariantMap>("settings");
    // PDF sizes are in points, JPEG sizes in pixels.
    QTest::addColumn<QSizeF>("page"); // PDF: points; JPEG: pixels
    // ISO A1 at 20 dpi: 841 x 594 mm is 2384 x 1684 points.
    const QVariantMap a1{{"DRAWINGSIZE", 1}, {"DRAWINGSCALE", 4}, {"DPI", 20}};
    QTest::newRow("A1 plan on an A1 page") << "pdf" << QSize(663, 468) << a1 << QSizeF(2384, 1684);
    // Upright ISO A3, 297 x 420 mm, is 842 x 1191 points.
    QTest::newRow("upright A3 plan on an upright A3 page")
        << "pdf" << QSize(351, 497) << QVariantMap{{"DRAWINGSIZE", 3}, {"DPI", 30}} << QSizeF(842, 1191);
    // A JPEG is the plan pixel for pixel, with the margins (8 mm about) and the title (6 mm).
    QTest::newRow("A1 plan as JPEG at its own resolution")
        << "jpeg" << QSize(1656, 1170) << QVariantMap{{"DRAWINGSIZE", 1}, {"DPI", 50}}
        << QSizeF(1656 + 16 / 25.4 * 50, 1170 + 22 / 25.4 * 50);
    QTest::newRow("plan without a size at its Dpi")
        << "pdf" << QSize(1000, 600) << QVariantMap{{"DPI", 100}}
        << QSizeF((1000 / 100.0 * 25.4 + 16) / 25.4 * 72, (600 / 100.0 * 25.4 + 22) / 25.4 * 72);
    QTest::newRow("plan without a size or Dpi: 150 dpi")
        << "jpeg" << QSize(1500, 1000) << QVariantMap{} << QSizeF(1500 + 16 / 25.4 * 150, 1000 + 22 / 25.4 * 150);
    QTest::newRow("reduced plan: its Dpi, not the sheet")
        << "pdf" << QSize(1000, 600) << QVariantMap{{"DRAWINGSIZE", 1}, {"DPI", 100}, {"RESIZED", 1}}
        << QSizeF((1000 / 100.0 * 25.4 + 16) / 25.4 * 72, (600 / 100.0 * 25.4 + 22) / 25.4 * 72);
}

// Export Plan To Pdf puts the plan on its own sheet, Export Plan To Jpeg at its own resolution.
void tst_PlanWindow::exportPageFollowsThePlan()
{
    QFETCH(QString, format);
    QFETCH(QSize, image);
    QFETCH(QVariantMap, settings);
    QFETCH(QSizeF, page);
    const int plan = addPlan("Ground", drawing(image.width(), image.height()), settings);
    addSection(plan, "UnSpecified");
    auto w = openWindow();
    // Connects the report commands, including the PDF and JPEG export actions, to this window.
    WireReportCommands(*w);
    w->FFolders.ExportDir = m_files->path();
    // Report layouts are read from the source tree named by QVX_SOURCE_DIR.
    w->FFolders.ReportDir = qEnvironmentVariable("QVX_SOURCE_DIR") + QStringLiteral("/resources/Reports");
    // Accepts the export dialog with its defaults as soon as it shows.
    whenModal<ReportExportDialog>([](ReportExportDialog *d) {
        d->accept();
        return true;
    });
    const bool pdf = format == QLatin1String("pdf");
    (pdf ? w->actions().acExportPdf : w->actions().acExportJpeg)->trigger();
    // Files go to ExportDir, named after the project and plan.
    const QString file = m_files->filePath(pdf ? "P1 - Ground.pdf" : "P1 - Ground.jpg");
    QCOMPARE(m_prompts->messages(), QStringList{"Exported to " + QDir::toNativeSeparators(file)});
    if (pdf) {
        const QByteArray bytes = fileBytes(file);
        // Reads the page size from the first MediaBox entry in the PDF bytes.
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(bytes));
        QVERIFY2(box.hasMatch(), bytes.left(400).constData());
        const QSizeF points(box.captured(1).toDouble(), box.captured(2).toDouble());
        // Rounding of the page to whole units is allowed for with a margin of 2.
        QVERIFY2(qAbs(points.width() - page.width()) < 2 && qAbs(points.height() - page.height()) < 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(points.width()).arg(points.height())));
    } else {
        const QImage jpeg(file);
        QVERIFY(!jpeg.isNull());
        // The JPEG's pixel size must match the expected page within 2 pixels.
        QVERIFY2(qAbs(jpeg.width() - page.width()) <= 2 && qAbs(jpeg.height() - page.height()) <= 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(jpeg.width()).arg(jpeg.height())));
    }
}

// --- The plan's mouse ------------------------------------------------------------------------------

void tst_PlanWindow::rightPressOnEmptyPlanAsksNothing_data()
{
    QTest::addColumn<QString>("tool");
    // rbOff and rbPath are the object names of the tool radio buttons.
    QTest::newRow("Off") << "rbOff";
    QTest::newRow("Path") << "rbPath";
}

// A right press on a drawn line asks whether to delete it. The real box takes the release, so
// the view never sees it: a right press on empty plan afterwards must not ask about that line
// again (Yes would delete an item the user is not pointing at).
void tst_PlanWindow::rightPressOnEmptyPlanAsksNothing()
{
    QFETCH(QString, tool);
    const int plan = addPlan("Plan", pattern(400, 300));
    const int s = addSection(plan, "UnSpecified");
    const int line = addItem(plan, s, 0, 1, 0, QRect(60, 60, 100, 3), {0, 1}, {100, 1});
    auto w = openWindow();
    // Shown and exposed so mouse events reach the viewport as they would for a user.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->findChild<QRadioButton *>(tool)->click();
    PlanView *view = w->pages().planView;
    view->setScrollPosition(QPoint(0, 0));
    // Exactly the seeded line is drawn, and its centre is the point pressed on.
    QCOMPARE(view->objects().FLines.Count(), 1);
    const QPoint onLine = view->objects().FLines[0]->BoundsRect().center();
    const QPoint empty(300, 250);
    // (300, 250) lies off every shape.
    QVERIFY(!view->shapeAt(empty));

    // No is queued so the line survives the first question.
    m_prompts->answer(Prompts::Answer::No);
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, onLine);
    QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("Delete Item %1 ?").arg(line)});
    // No release: the box had it.
    for (int i = 0; i < 3; ++i) {
        // Three full press-release pairs on empty plan must ask nothing further.
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
    }
    // Still the single question from the first press.
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(count("Select Count(*) From PlanItem"), 1);
    QCOMPARE(view->objects().FLines.Count(), 1);
}

void tst_PlanWindow::markerGoesWithItsItem_data()
{
    QTest::addColumn<bool>("fromGrid"); // the grid's Delete Item, else a right press on the plan
    QTest::addColumn<int>("shape");
    QTest::newRow("line, grid") << true << 0;
    QTest::newRow("count, grid") << true << 3;
    QTest::newRow("path, plan") << false << 1;
    QTest::newRow("count, plan") << false << 3;
}

// The red marker that points at an item from the grid goes when that item is deleted, and
// stays when another one is.
void tst_PlanWindow::markerGoesWithItsItem()
{
    QFETCH(bool, fromGrid);
    QFETCH(int, shape);
    const int plan = addPlan("Plan", pattern(400, 300));
    const int s = addSection(plan, "UnSpecified");
    // The other item is a count marker away from the target.
    const int other = addItem(plan, s, 3, 1, 0, QRect(300, 200, 10, 10));
    const int target = shape == 3 ? addItem(plan, s, 3, 2, 0, QRect(150, 80, 10, 10))
                                   : addItem(plan, s, shape, 2, shape == 1 ? 7 : 0, QRect(50, 20, 40, 3), {0, 1}, {40, 1});
    if (shape == 1)
        addItem(plan, s, shape, 3, 7, QRect(90, 20, 3, 40), {1, 0}, {1, 40}, false);
    auto w = openWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TdmPlan &dm = *w->dmPlan();
    PlanView *view = w->pages().planView;
    view->setScrollPosition(QPoint(0, 0));
    // Points the marker at an item the way a grid click does.
    const auto point = [&](int item) {
        QVERIFY(dm.qryItemGroup.locate("ITEMID", item));
        emit w->pages().GridPlan->rowReleased(dm.qryItemGroup.recNo());
        QVERIFY(view->isMarkerVisible());
    };
    // Deletes either through the grid's Delete Item on the current row or with a right press and
    // release on the plan, answered Yes.
    const auto remove = [&](int item, const QRect &box) {
        if (fromGrid) {
            QVERIFY(dm.qryItemGroup.locate("ITEMID", item));
            w->actions().miDeleteItem->trigger();
        } else {
            m_prompts->answer(Prompts::Answer::Yes);
            // Markers are pressed at their box centre, line segments at a point on them: for the
            // box (50, 20, 40, 3) that is (70, 21).
            const QPoint at = shape == 3 || item == other ? box.center() : QPoint(box.left() + 20, box.top() + 1);
            QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        }
    };
    // Another item deleted: the marker still points at its own.
    point(target);
    // The marker's place is recorded before the other item goes.
    const QPoint shown = view->markerViewPos();
    remove(other, QRect(300, 200, 10, 10));
    QCOMPARE(count("Select Count(*) From PlanItem Where ID = :ID", {{"ID", other}}), 0);
    QVERIFY(view->isMarkerVisible());
    // The marker has not moved.
    QCOMPARE(view->markerViewPos(), shown);
    // Its own item deleted: it goes.
    remove(target, shape == 3 ? QRect(150, 80, 10, 10) : QRect(50, 20, 40, 3));
    // Both items are gone, and the marker with its own item.
    QCOMPARE(count("Select Count(*) From PlanItem"), 0);
    QVERIFY(!view->isMarkerVisible());
}

// The drawing-size warning comes when the plan is opened with a Size its image does not fit,
// not again at the next openings, and again once the Size changes.
void tst_PlanWindow::sizeWarningOnlyWhenSomethingChanged()
{
    // ISO A4 at 30 dpi is about 351 x 248: 400 x 300 is off by more than 1 %; so is ISO A3's 496 x 351.
    const int plan = addPlan("Plan", pattern(400, 300), {{"DRAWINGSIZE", 4}, {"DPI", 30}});
    addSection(plan, "UnSpecified");
    // Counts only the size warnings among all messages shown so far.
    const auto warnings = [this] {
        int n = 0;
        for (const QString &m : m_prompts->messages())
            n += m.startsWith(QStringLiteral("The size of this drawing differs by up to ")) ? 1 : 0;
        return n;
    };
    // Three openings in a row: the warning of the first one is all there is.
    for (int opening = 0; opening < 3; ++opening) {
        auto w = openWindow();
        QCOMPARE(w->dmPlan()->FPlanID, plan);
        QCOMPARE(warnings(), 1);
    }
    // Another Size: warned at once and, stored, not again at the next opening.
    {
        auto w = openWindow();
        // Index 3, ISO A3, also does not fit 400 x 300 at 30 dpi, so the warning comes at once.
        w->controls().edDrawingSize->setCurrentIndex(3);
        QCOMPARE(warnings(), 2);
        w->CloseDetailSavePlan();
    }
    // The new Size was saved at close.
    QCOMPARE(count("Select DrawingSize From Plans Where ID = :ID", {{"ID", plan}}), 3);
    auto w = openWindow();
    // Opening with the stored Size brings no new warning.
    QCOMPARE(warnings(), 2);
}

// Builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(tst_PlanWindow)
#include "tst_planwindow.moc"
