#include "ColourBox.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "HelpWindow.h"
#include "IniFile.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "TakeoffFixture.h"
#include "TdmPlan.h"
#include "TfrmMain.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The main window on a real database: creation from the take-off defaults, opening and closing
// projects, the project-dependent commands, the recent projects, the guard, help, videos and
// the item panel's width.
class tst_MainWindow : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void projectDependentCommands();
    void closingStampsAndOrdersRecentProjects();
    void guardedAndUnbuiltCommands_data();
    void guardedAndUnbuiltCommands();
    void commandWorkComesFromOutside();
    void snapFromDefaults_data();
    void snapFromDefaults();
    void defaultsReloadAfterTheDefaultsWindow_data();
    void defaultsReloadAfterTheDefaultsWindow();
    void unknownProjectOpensNothing();
    void newAndOpenProject_data();
    void newAndOpenProject();
    void openingPlans_data();
    void openingPlans();
    void closingThePlan();
    void helpPerTab_data();
    void helpPerTab();
    void videosAndSupport_data();
    void videosAndSupport();
    void itemPanelWidth_data();
    void itemPanelWidth();
    void itemPanelFollowsTheWindow();
    void databasePageSearches();

private:
    std::unique_ptr<TfrmMain> makeWindow();
    void setDefaults(int snap, const QString &maxImgSize);
    QString programIni() const;
};

const QString kGuard = QStringLiteral("[Open] or start a [New] project first");

void tst_MainWindow::initTestCase()
{
    startDatabase(false);
}

void tst_MainWindow::init()
{
    TakeoffFixture::emptyTakeoffTables();
    for (const char *p : {"P1", "P2", "P3"})
        Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client) Values (:P, 'Client')"),
                 {{QStringLiteral("P"), QString::fromLatin1(p)}});
    setDefaults(15, QStringLiteral("3"));
    QFile::remove(programIni());
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_MainWindow::cleanup()
{
    endCase();
}

void tst_MainWindow::cleanupTestCase()
{
    stopDatabase();
}

std::unique_ptr<TfrmMain> tst_MainWindow::makeWindow()
{
    auto w = std::make_unique<TfrmMain>();
    return w;
}

QString tst_MainWindow::programIni() const
{
    return m_env->documents() + QStringLiteral("/Tavrino/iSettings.ini");
}

void tst_MainWindow::setDefaults(int snap, const QString &maxImgSize)
{
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = :S, MAX_IMG_SIZE = :M, TOLERANCE = 2"),
             {{QStringLiteral("S"), snap}, {QStringLiteral("M"), Db::decimalParam(maxImgSize)}});
}

// Opening a project enables exactly the project-dependent commands and controls; closing it
// disables exactly those again. Everything else stays usable throughout.
void tst_MainWindow::projectDependentCommands()
{
    const QStringList dependent{"acReports",      "acExportBmp",  "acExportJpeg",    "acExportPdf",     "acImportPdf",
                                "acImportNonPdf", "acAddSection", "acDeleteSection", "acRenameSection", "acCalibrate",
                                "acDeletePlan",   "acCutArea",    "acRenamePlan",    "acDeleteItem",    "acNewDbItem",
                                "acSaveTime",     "acSaveCost",   "edDrawingSize",   "edDrawingScale",  "cbColour",
                                "sbScale",        "cbRotate",     "cbSnap",          "sbDpi",           "dbluSection",
                                "dbluPlan",       "acCountSimilar"};
    auto w = makeWindow();
    QList<QObject *> all;
    // Undo and Redo follow what there is to take back, not only the project; checked below.
    const QStringList undoActions{QStringLiteral("acUndo"), QStringLiteral("acRedo")};
    for (QAction *a : w->findChildren<QAction *>()) {
        if (!a->objectName().isEmpty() && !undoActions.contains(a->objectName()))
            all << a;
    }
    auto undoEnabled = [&w, &undoActions] {
        for (const QString &name : undoActions) {
            auto *a = w->findChild<QAction *>(name);
            if (a && a->isEnabled())
                return true;
        }
        return false;
    };
    const TfrmMain::TControls &c = w->controls();
    all << c.edDrawingSize << c.edDrawingScale << c.cbColour << c.sbScale << c.cbRotate << c.cbSnap << c.sbDpi
        << c.dbluSection << c.dbluPlan << c.edDbItem << c.edCost << c.edFit << c.edUOM << c.rblinear << c.rbOff
        << c.edDrop << c.edLineFill << c.cbDbItem;
    auto enabledNames = [&all] {
        QStringList on;
        for (QObject *o : all) {
            const bool enabled = qobject_cast<QAction *>(o) ? static_cast<QAction *>(o)->isEnabled()
                                                            : static_cast<QWidget *>(o)->isEnabled();
            if (enabled)
                on << o->objectName();
        }
        on.sort();
        return on;
    };
    QStringList everything;
    for (QObject *o : all)
        everything << o->objectName();
    everything.sort();
    QStringList independent = everything;
    for (const QString &d : dependent)
        QVERIFY2(independent.removeOne(d), qPrintable(d));

    QCOMPARE(enabledNames(), independent);
    QVERIFY(!undoEnabled());
    QCOMPARE(w->ribbon()->currentIndex(), int(TfrmMain::tabFile));
    QVERIFY(!w->pages().planView->wheelZoomEnabled());

    w->OpenRecentProject(QStringLiteral("P1"));
    // Cut Area waits for an area in the item grid, and P1 has none; Count Similar for the Count or
    // Drop tool.
    QStringList openWithoutAreas = everything;
    openWithoutAreas.removeOne(QStringLiteral("acCutArea"));
    openWithoutAreas.removeOne(QStringLiteral("acCountSimilar"));
    QCOMPARE(enabledNames(), openWithoutAreas);
    QVERIFY2(!undoEnabled(), "nothing measured yet, nothing to undo or redo");
    QCOMPARE(w->ribbon()->currentIndex(), int(TfrmMain::tabPlan));
    QCOMPARE(w->ribbon()->caption(), QStringLiteral("Project: P1"));
    QVERIFY(w->pages().planView->wheelZoomEnabled());

    w->CloseAllFiles();
    QCOMPARE(enabledNames(), independent);
    QCOMPARE(w->ribbon()->caption(), QString());
    QVERIFY(w->dmPlan()->FProject.isEmpty());
    QCOMPARE(w->dmPlan()->FPlanID, -1);
    QCOMPARE(w->dmPlan()->FPlanSectionID, 0);
    QVERIFY(m_prompts->messages().isEmpty());
}

// Closing stamps LASTOPENED, and the recent list puts the most recently closed project first;
// choosing the open project in the list closes and reopens it; closing the window closes the
// project too.
void tst_MainWindow::closingStampsAndOrdersRecentProjects()
{
    auto w = makeWindow();
    QCOMPARE(w->recentProjects().size(), 3);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    for (const char *p : {"P2", "P1", "P3"}) {
        w->OpenRecentProject(QString::fromLatin1(p));
        QCOMPARE(w->dmPlan()->FProject, QString::fromLatin1(p));
        QTest::qWait(20); // distinct stamps
        w->CloseAllFiles();
    }
    QCOMPARE(w->recentProjects(), (QStringList{"P3", "P1", "P2"}));
    const QDateTime stamped =
        Db::scalar(QStringLiteral("Select LASTOPENED From PlanHeader Where Project = 'P2'")).toDateTime();
    QVERIFY(stamped >= before);
    QVERIFY(stamped <= QDateTime::currentDateTime());

    // The menu lists the same names; choosing P1 opens it.
    QMenu *recent = w->pages().miRecent;
    QStringList entries;
    for (QAction *a : recent->actions())
        entries << a->text();
    QCOMPARE(entries, w->recentProjects());
    recent->actions().at(1)->trigger();
    QCOMPARE(w->dmPlan()->FProject, QStringLiteral("P1"));
    QCOMPARE(w->ribbon()->caption(), QStringLiteral("Project: P1"));

    // Choosing the open project again closes it (stamping it) and opens it again.
    QTest::qWait(20);
    recent->actions().at(1)->trigger();
    QCOMPARE(w->dmPlan()->FProject, QStringLiteral("P1"));
    QCOMPARE(w->recentProjects().constFirst(), QStringLiteral("P1"));

    // Closing the window closes the project.
    QTest::qWait(20);
    const QDateTime p1Before =
        Db::scalar(QStringLiteral("Select LASTOPENED From PlanHeader Where Project = 'P1'")).toDateTime();
    w->close();
    QVERIFY(Db::scalar(QStringLiteral("Select LASTOPENED From PlanHeader Where Project = 'P1'")).toDateTime() >
            p1Before);
    QVERIFY(w->dmPlan()->FProject.isEmpty());
    QVERIFY(m_prompts->messages().isEmpty());
}

void tst_MainWindow::guardedAndUnbuiltCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("guarded");
    for (const char *a :
         {"acImportPdf", "acImportNonPdf", "acExportBmp", "acExportJpeg", "acExportPdf", "acDeletePlan",
          "acAddSection", "acDeleteSection", "acRenameSection", "acDeleteItem", "acNewDbItem"})
        QTest::newRow(a) << QString::fromLatin1(a) << true;
    // Calibrate Plan and Cut Area belong to the measuring (its own tests).
    // Save Cost and Save Time belong to the catalogue (its own tests).
    for (const char *a : {"acReports", "acRenamePlan", "acClients", "acSuppliers", "acItems", "acSites", "acRanges"})
        QTest::newRow(a) << QString::fromLatin1(a) << false;
}

// Without a project the guarded commands say so and nothing else; with one (or for commands
// without the guard) a command whose feature is missing says it is not available yet.
void tst_MainWindow::guardedAndUnbuiltCommands()
{
    QFETCH(QString, action);
    QFETCH(bool, guarded);
    auto w = makeWindow();
    auto *a = w->findChild<QAction *>(action);
    QVERIFY(a);
    QCOMPARE(w->isGuarded(a), guarded);
    QString caption = a->text();
    caption.remove(QLatin1Char('&'));
    const QString notYet = caption + QStringLiteral(" is not available yet.");

    // The plan, section and item commands have their work (their own tests); Rename Plan,
    // which has no guard, finds no plan to rename.
    const QStringList planCommands{"acImportPdf",  "acImportNonPdf",  "acExportBmp",     "acDeletePlan",
                                   "acAddSection", "acDeleteSection", "acRenameSection", "acDeleteItem",
                                   "acRenamePlan"};
    const bool hasWork = planCommands.contains(action);
    w->runCommand(a);
    if (!guarded && hasWork) {
        QVERIFY(m_prompts->shown.isEmpty());
        return;
    }
    QCOMPARE(m_prompts->messages(), QStringList{guarded ? kGuard : notYet});
    QCOMPARE(m_prompts->shown.constLast().kind, Prompts::Kind::Information);

    m_prompts->clear();
    if (!hasWork) {
        w->OpenRecentProject(QStringLiteral("P1"));
        w->runCommand(a);
        QCOMPARE(m_prompts->messages(), QStringList{notYet});
    }
    // The pop-up menu of the item grid runs the same commands.
    if (action == QLatin1String("acDeleteItem") || action == QLatin1String("acCutArea")) {
        m_prompts->clear();
        w->CloseAllFiles();
        w->runCommand(action == QLatin1String("acDeleteItem") ? w->actions().miDeleteItem : w->actions().miRemoveArea);
        QCOMPARE(m_prompts->messages(), QStringList{guarded ? kGuard : notYet});
    }
}

// A command given its work from outside runs that work, behind the guard when it has one; a
// failure of the work is shown as an error.
void tst_MainWindow::commandWorkComesFromOutside()
{
    auto w = makeWindow();
    int calibrations = 0;
    w->setCommand(w->actions().acCalibrate, [&calibrations] { ++calibrations; });
    w->runCommand(w->actions().acCalibrate);
    QCOMPARE(calibrations, 0);
    QCOMPARE(m_prompts->messages(), QStringList{kGuard});
    w->OpenRecentProject(QStringLiteral("P1"));
    w->actions().acCalibrate->trigger();
    QCOMPARE(calibrations, 1);

    m_prompts->clear();
    w->setCommand(w->actions().acReports, [] { throw AppError(QStringLiteral("Report failed")); });
    w->actions().acReports->trigger();
    QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("Report failed")});
    QCOMPARE(m_prompts->shown.constLast().kind, Prompts::Kind::Error);
}

void tst_MainWindow::snapFromDefaults_data()
{
    QTest::addColumn<int>("snap");
    QTest::addColumn<bool>("checked");
    QTest::newRow("0 off") << 0 << false;
    QTest::newRow("negative off") << -5 << false;
    QTest::newRow("1 on") << 1 << true;
    QTest::newRow("15 on") << 15 << true;
}

void tst_MainWindow::snapFromDefaults()
{
    QFETCH(int, snap);
    QFETCH(bool, checked);
    setDefaults(snap, QStringLiteral("2.5"));
    auto w = makeWindow();
    QCOMPARE(w->controls().cbSnap->isChecked(), checked);
    QCOMPARE(w->FWasSnapped, checked);
    QCOMPARE(w->FSnap, snap);
    QCOMPARE(w->FTolerance, 2.0);
    QCOMPARE(w->FMaxImgSize, 2);
}

void tst_MainWindow::defaultsReloadAfterTheDefaultsWindow_data()
{
    QTest::addColumn<QString>("maxImgSize");
    QTest::addColumn<int>("atStart");
    QTest::addColumn<int>("afterDefaults");
    QTest::newRow("0: none at start, 5 after") << "0" << 0 << 5;
    QTest::newRow("negative: 5 after") << "-2" << -2 << 5;
    QTest::newRow("whole part kept") << "7.60" << 7 << 7;
}

// The Defaults window closing re-reads the defaults: the import threshold gets its 5 Mb floor,
// and a snap angle changed there switches Snap.
void tst_MainWindow::defaultsReloadAfterTheDefaultsWindow()
{
    QFETCH(QString, maxImgSize);
    QFETCH(int, atStart);
    QFETCH(int, afterDefaults);
    setDefaults(15, maxImgSize);
    auto w = makeWindow();
    QCOMPARE(w->FMaxImgSize, atStart);
    QVERIFY(w->controls().cbSnap->isChecked());

    // Without the window the command says so and changes nothing.
    w->runCommand(w->actions().acDefaultSettings);
    QCOMPARE(m_prompts->messages(), QStringList{QStringLiteral("Default Settings is not available yet.")});
    QCOMPARE(w->FMaxImgSize, atStart);

    QWidget *parentSeen = nullptr;
    w->defaultsDialog = [&parentSeen](QWidget *parent) {
        parentSeen = parent;
        Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = 0, TOLERANCE = 3.5, PDF_IMG_EXTRACTOR = '/x/pdf'"));
    };
    w->actions().acDefaultSettings->trigger();
    QCOMPARE(parentSeen, w.get());
    QCOMPARE(w->FMaxImgSize, afterDefaults);
    QCOMPARE(w->FSnap, 0);
    QVERIFY(!w->controls().cbSnap->isChecked());
    QCOMPARE(w->FTolerance, 3.5);
    QCOMPARE(w->FPdfImgExtractor, QStringLiteral("/x/pdf"));
    QVERIFY(!w->dmPlan()->qryDefault.isOpen());
}

void tst_MainWindow::newAndOpenProject_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("hooked");
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::newRow("new") << "acNewProject" << true << "P2";
    QTest::newRow("new cancelled") << "acNewProject" << true << QString();
    QTest::newRow("open") << "acOpenProject" << true << "P3";
    QTest::newRow("open cancelled") << "acOpenProject" << true << QString();
    QTest::newRow("no new project window") << "acNewProject" << false << QString();
    QTest::newRow("no open project window") << "acOpenProject" << false << QString();
}

// New and Open close the open project, show their window and open what it chose.
void tst_MainWindow::newAndOpenProject()
{
    QFETCH(QString, command);
    QFETCH(bool, hooked);
    QFETCH(QString, chosen);
    const int plan = TakeoffFixture::addPlan(QStringLiteral("P2"), QStringLiteral("Ground floor"));
    TakeoffFixture::addPlan(QStringLiteral("P3"), QStringLiteral("Roof"));
    auto w = makeWindow();
    QList<int> opened;
    w->openPlanHook = [&opened](int id) { opened << id; };
    w->OpenRecentProject(QStringLiteral("P1"));
    QTest::qWait(20);
    const QDateTime p1Before =
        Db::scalar(QStringLiteral("Select LASTOPENED From PlanHeader Where Project = 'P1'")).toDateTime();

    QString openWhileAsked = QStringLiteral("unset");
    auto dialog = [&](QWidget *) -> std::optional<QString> {
        openWhileAsked = w->dmPlan()->FProject;
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    if (hooked) {
        if (command == QLatin1String("acNewProject"))
            w->newProjectDialog = dialog;
        else
            w->openProjectDialog = dialog;
    }
    auto *a = w->findChild<QAction *>(command);
    a->trigger();

    if (!hooked) {
        // Nothing to ask with: the open project stays open.
        QCOMPARE(m_prompts->messages(), QStringList{a->text() + QStringLiteral(" is not available yet.")});
        QCOMPARE(w->dmPlan()->FProject, QStringLiteral("P1"));
        return;
    }
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(openWhileAsked, QString()); // closed before the window showed
    QVERIFY(Db::scalar(QStringLiteral("Select LASTOPENED From PlanHeader Where Project = 'P1'")).toDateTime() >
            p1Before);
    QCOMPARE(w->dmPlan()->FProject, chosen);
    QCOMPARE(w->ribbon()->caption(), chosen.isEmpty() ? QString() : QStringLiteral("Project: ") + chosen);
    QCOMPARE(w->actions().acReports->isEnabled(), !chosen.isEmpty());
    if (chosen == QLatin1String("P2"))
        QCOMPARE(opened, QList<int>{plan});
    if (chosen.isEmpty()) {
        QCOMPARE(w->dmPlan()->FPlanID, -1);
        QVERIFY(!w->dmPlan()->qryHeader.isOpen());
    }
}

// A project that is not (or no longer) there leaves the window with no project: File tab, no
// caption, project commands off, nothing left open.
void tst_MainWindow::unknownProjectOpensNothing()
{
    auto w = makeWindow();
    w->OpenRecentProject(QStringLiteral("GONE"));
    TdmPlan &dm = *w->dmPlan();
    QVERIFY(dm.FProject.isEmpty());
    QCOMPARE(dm.FPlanID, -1);
    QCOMPARE(dm.FPlanSectionID, 0);
    QCOMPARE(w->ribbon()->currentIndex(), int(TfrmMain::tabFile));
    QCOMPARE(w->ribbon()->caption(), QString());
    QVERIFY(!w->actions().acReports->isEnabled());
    QVERIFY(!w->controls().dbluPlan->isEnabled());
    QVERIFY(!dm.qryHeader.isOpen() && !dm.qryPlan.isOpen());
    QVERIFY(m_prompts->messages().isEmpty());
}

void tst_MainWindow::openingPlans_data()
{
    QTest::addColumn<QStringList>("plans"); // plan names, in the order added
    QTest::addColumn<int>("asked");         // index of the plan asked for; -1: none
    QTest::addColumn<bool>("openPlan");     // the open-plan flag
    QTest::addColumn<QString>("current");   // the plan made current; empty: none
    QTest::newRow("no plans opens no plan") << QStringList() << -1 << true << QString();
    QTest::newRow("first by name") << QStringList{"Roof", "Basement"} << -1 << true << "Basement";
    QTest::newRow("the plan asked for") << QStringList{"Roof", "Basement"} << 0 << true << "Roof";
    QTest::newRow("without the flag nothing opens") << QStringList{"Roof"} << -1 << false << "Roof";
}

// Opening a project selects its plans and sections, points the selectors at the current ones
// and opens the current plan; a project without plans opens none and leaves the view empty.
void tst_MainWindow::openingPlans()
{
    QFETCH(QStringList, plans);
    QFETCH(int, asked);
    QFETCH(bool, openPlan);
    QFETCH(QString, current);
    QHash<QString, int> ids;
    QHash<QString, int> sections;
    for (const QString &p : plans) {
        ids[p] = TakeoffFixture::addPlan(QStringLiteral("P1"), p);
        TakeoffFixture::addSection(QStringLiteral("P1"), ids[p], QStringLiteral("Z section"));
        sections[p] = TakeoffFixture::addSection(QStringLiteral("P1"), ids[p], QStringLiteral("A section"));
    }
    if (!current.isEmpty()) {
        Db::exec(QStringLiteral("Insert Into PlanItemGroup (Project, PlanID, SectionID, ItemID, ObjID, ShapeType, "
                                "Description, Qty, Cost, Fit, UOM) Values ('P1', :PL, :S, 1, 0, 0, 'Cable', "
                                "12.5, 1.25, 0.1, 'Metre')"),
                 {{QStringLiteral("PL"), ids[current]}, {QStringLiteral("S"), sections[current]}});
    }
    auto w = makeWindow();
    QList<int> opened;
    w->openPlanHook = [&opened](int id) { opened << id; };
    TdmPlan &dm = *w->dmPlan();
    dm.FProject = QStringLiteral("P1");
    w->OpenFiles(asked >= 0 ? ids[plans.at(asked)] : -1, openPlan);

    QCOMPARE(w->ribbon()->caption(), QStringLiteral("Project: P1"));
    QVERIFY(dm.qryHeader.isOpen() && dm.qryItemGroup.isOpen() && dm.qryDetail.isOpen() && dm.qryDetailAss.isOpen());
    if (current.isEmpty()) {
        QCOMPARE(dm.FPlanID, 0);
        QCOMPARE(dm.FPlanSectionID, 0);
        QVERIFY(opened.isEmpty());
        QCOMPARE(w->controls().dbluPlan->currentIndex(), -1);
        QCOMPARE(w->controls().dbluSection->count(), 0);
        QVERIFY(w->pages().planView->image().isNull());
        return;
    }
    QCOMPARE(dm.FPlanID, ids[current]);
    QCOMPARE(dm.FPlanSectionID, sections[current]);
    QCOMPARE(opened, openPlan ? QList<int>{ids[current]} : QList<int>());
    QCOMPARE(w->controls().dbluPlan->currentText(), current);
    QCOMPARE(w->controls().dbluPlan->count(), plans.size());
    QCOMPARE(w->controls().dbluSection->currentText(), QStringLiteral("A section"));

    // The item grid shows the section's objects with its columns.
    const DbGrid *grid = w->pages().GridPlan;
    QAbstractItemModel *m = grid->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"QTY", "DESCRIPTION", "COST", "Fit", "Uom"}));
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("Cable"));
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("12.500"));
}

// Closing the current plan saves it (through the plans' own work), clears the view and the
// plan settings and leaves no plan current; the project stays open.
void tst_MainWindow::closingThePlan()
{
    const int plan = TakeoffFixture::addPlan(QStringLiteral("P1"), QStringLiteral("Ground"));
    TakeoffFixture::addSection(QStringLiteral("P1"), plan, QStringLiteral("UnSpecified"));
    auto w = makeWindow();
    int saved = 0;
    int reset = 0;
    w->savePlanHook = [&saved] { ++saved; };
    w->OpenRecentProject(QStringLiteral("P1"));
    w->initialisePlanSettingHook = [&reset] { ++reset; };
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    w->pages().planView->setImage(img);
    w->controls().sbScale->setValue(250);
    w->controls().edDrawingSize->setCurrentIndex(1);
    m_prompts->answer(Prompts::Answer::Yes); // choosing the Area tool gives its advice
    w->controls().rbArea->setChecked(true);

    w->CloseDetailSavePlan();
    QCOMPARE(saved, 1);
    QCOMPARE(reset, 1);
    TdmPlan &dm = *w->dmPlan();
    QCOMPARE(dm.FPlanID, -1);
    QCOMPARE(dm.FPlanSectionID, 0);
    QCOMPARE(dm.FProject, QStringLiteral("P1"));
    QVERIFY(!dm.qrySection.isOpen() && !dm.qryDetail.isOpen() && !dm.qryDetailAss.isOpen());
    QVERIFY(dm.qryPlan.isOpen());
    QVERIFY(w->pages().planView->image().isNull());
    QVERIFY(w->controls().rbOff->isChecked());
    QCOMPARE(w->controls().sbScale->value(), 100);
    QCOMPARE(w->controls().edDrawingSize->currentIndex(), -1);

    // Closing the project saves the plan too, once.
    w->CloseAllFiles();
    QCOMPARE(saved, 2);
}

void tst_MainWindow::helpPerTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("topic");
    QTest::newRow("File") << 0 << 803;
    QTest::newRow("Plan") << 1 << 812;
    QTest::newRow("Plan Sections") << 2 << 816;
    QTest::newRow("Plan Take-off") << 3 << 813;
}

// Help shows the current tab's topic: the ribbon's help button at once, the Help commands after
// 250 ms. The topic's page is shipped with the program.
void tst_MainWindow::helpPerTab()
{
    QFETCH(int, tab);
    QFETCH(int, topic);
    auto w = makeWindow();
    QList<int> shown;
    w->helpHook = [&shown](int t) { shown << t; };
    w->ribbon()->setCurrentIndex(tab);
    QCOMPARE(w->ribbon()->tabText(tab), w->ribbon()->tab(tab)->title());

    w->ribbon()->helpButton()->click();
    QCOMPARE(shown, QList<int>{topic});

    shown.clear();
    w->actions().acHelp->trigger();
    QVERIFY(shown.isEmpty());
    QVERIFY(w->helpTimer()->isActive());
    QVERIFY(w->helpTimer()->isSingleShot());
    QCOMPARE(w->helpTimer()->interval(), 250);
    QTRY_COMPARE(shown, QList<int>{topic});
    QVERIFY(!w->helpTimer()->isActive());
    QTest::qWait(300);
    QCOMPARE(shown.size(), 1); // one-shot

    QCOMPARE(TfrmMain::HelpTopicOfTab(7), 809);
    // F1 shows the window's general topic.
    shown.clear();
    auto *f1 = w->findChild<QShortcut *>(QStringLiteral("scHelp"));
    QVERIFY(f1);
    QCOMPARE(f1->key(), QKeySequence(QKeySequence::HelpContents));
    emit f1->activated();
    QCOMPARE(shown, QList<int>{809});
    const QString helpDir = qEnvironmentVariable("QVX_PROG_DIR") + QStringLiteral("/Help");
    QVERIFY2(!HelpWindow::topicPage(helpDir, topic).isEmpty(), qPrintable(helpDir));
    QVERIFY(!HelpWindow::topicPage(helpDir, 809).isEmpty());
}

void tst_MainWindow::videosAndSupport_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("base");    // [WebPages] QvxVideos
    QTest::addColumn<QString>("support"); // [WebPages] Support
    QTest::addColumn<bool>("opens");      // what the desktop answers
    QTest::addColumn<QString>("url");     // asked to open; empty: nothing asked
    QTest::addColumn<QString>("message");
    const QString empty = QStringLiteral("Resource identifier is empty, unable to load resource");
    const QString failed = QStringLiteral(
        "Unable to access resource\rIf resource is on the internet make sure your internet access is working.");
    const QString base = QStringLiteral("https://videos.example/qvx/");
    QTest::newRow("overview") << "acVideoOverview" << base << "" << true << base + "Overview.mp4"
                              << "";
    QTest::newRow("tutorial videos") << "acTutorialVideos" << base << "" << true << base + "Overview.mp4"
                                     << "";
    QTest::newRow("take-off") << "acVideoTakeoff" << base << "" << true << base + "Quantities.mp4"
                              << "";
    QTest::newRow("sections") << "acVideoSections" << base << "" << true << base + "Sections.mp4"
                              << "";
    QTest::newRow("no base address") << "acVideoOverview"
                                     << ""
                                     << "https://help.example" << true << "" << empty;
    QTest::newRow("video fails") << "acVideoPdfImport" << base << "" << false << base + "Pdf.mp4" << failed;
    QTest::newRow("support") << "acSupport" << base << "https://help.example/desk" << true
                             << "https://help.example/desk"
                             << "";
    QTest::newRow("no support address") << "acSupport" << base << "" << true << "" << empty;
    QTest::newRow("support fails") << "acSupport"
                                   << ""
                                   << "https://help.example/desk" << false << "https://help.example/desk" << failed;
}

// Videos and support open their addresses from the settings file, or say why they cannot.
void tst_MainWindow::videosAndSupport()
{
    QFETCH(QString, command);
    QFETCH(QString, base);
    QFETCH(QString, support);
    QFETCH(bool, opens);
    QFETCH(QString, url);
    QFETCH(QString, message);
    QDir().mkpath(QFileInfo(programIni()).path());
    IniFile ini(programIni());
    ini.writeString(QStringLiteral("WebPages"), QStringLiteral("QvxVideos"), base);
    ini.writeString(QStringLiteral("WebPages"), QStringLiteral("Support"), support);
    ini.writeString(QStringLiteral("QvxVideos"), QStringLiteral("QuorvexOverview"), QStringLiteral("Overview.mp4"));
    ini.writeString(QStringLiteral("QvxVideos"), QStringLiteral("Quantities"), QStringLiteral("Quantities.mp4"));
    ini.writeString(QStringLiteral("QvxVideos"), QStringLiteral("SectionOverlays"), QStringLiteral("Sections.mp4"));
    ini.writeString(QStringLiteral("QvxVideos"), QStringLiteral("PdfImport"), QStringLiteral("Pdf.mp4"));
    auto w = makeWindow();
    QStringList asked;
    w->urlOpener = [&asked, opens](const QUrl &u) {
        asked << u.toString();
        return opens;
    };
    w->findChild<QAction *>(command)->trigger();
    QCOMPARE(asked, url.isEmpty() ? QStringList() : QStringList{url});
    QCOMPARE(m_prompts->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(m_prompts->shown.constLast().kind, opens ? Prompts::Kind::Information : Prompts::Kind::Error);
}

void tst_MainWindow::itemPanelWidth_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("expected");
    QTest::newRow("900 narrow panel") << 900 << 250 << 312;
    QTest::newRow("900 wide panel kept") << 900 << 400 << 400;
    QTest::newRow("1000 narrow panel") << 1000 << 250 << 332;
    QTest::newRow("1000 wide panel kept") << 1000 << 500 << 500;
    QTest::newRow("800 small window") << 800 << 500 << 212;
    QTest::newRow("920 small window") << 920 << 300 << 212;
    QTest::newRow("1395 narrow panel") << 1395 << 250 << 388;
    QTest::newRow("1600 wide panel kept") << 1600 << 450 << 450;
}

void tst_MainWindow::itemPanelWidth()
{
    QFETCH(int, window);
    QFETCH(int, panel);
    QFETCH(int, expected);
    QCOMPARE(TfrmMain::ItemPanelWidth(window, panel), expected);
}

// The rule runs whenever the window is resized. (The panel shows with a project; the start
// screen takes its place without one.)
void tst_MainWindow::itemPanelFollowsTheWindow()
{
    auto w = makeWindow();
    w->resize(1200, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->OpenRecentProject(QStringLiteral("P1"));
    QVERIFY(w->pages().pnlItems->isVisible());
    for (const auto &[width, expected] : {std::pair{900, 312}, std::pair{1000, 332}}) {
        w->setItemPanelWidth(250);
        w->resize(width, 700);
        QTRY_COMPARE(w->width(), width);
        QCOMPARE(w->itemPanelWidth(), expected);
        QCOMPARE(w->pages().pnlItems->width(), expected);
    }
}

// Showing the "Database" page runs the search of its inner page.
void tst_MainWindow::databasePageSearches()
{
    auto w = makeWindow();
    QStringList searches;
    w->partsSearchHook = [&searches] { searches << "parts"; };
    w->assemblySearchHook = [&searches] { searches << "assemblies"; };
    const TfrmMain::TPages &p = w->pages();
    QCOMPARE(p.pcMain->currentWidget(), p.tsPlan);
    QCOMPARE(p.pcDatabase->currentWidget(), p.tsPartsDatabase);
    p.pcMain->setCurrentWidget(p.tsDatabase);
    p.pcDatabase->setCurrentWidget(p.tsAssemblyDatabase);
    p.pcDatabase->setCurrentWidget(p.tsPartsDatabase);
    p.pcMain->setCurrentWidget(p.tsPlan);
    QCOMPARE(searches, (QStringList{"parts", "assemblies", "parts"}));
    QCOMPARE(p.pcMain->tabText(0), QStringLiteral("Plan"));
    QCOMPARE(p.pcMain->tabText(1), QStringLiteral("Database"));
    QCOMPARE(p.pcDatabase->tabText(0), QStringLiteral("Parts Database"));
    QCOMPARE(p.pcDatabase->tabText(1), QStringLiteral("Assembly Database"));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
