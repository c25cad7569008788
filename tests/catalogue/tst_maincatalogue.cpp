/*
 * Checks the main window's catalogue against a test database seeded once with project P1, two
 * parts and one assembly built from both. Each test gets a fresh main window and fresh scripted
 * prompts. Cleanup fails the test if a prompt appeared that the script did not expect. The tests
 * switch tabs, type into the catalogue's search fields and pick rows with Enter or a double click.
 * They then check the Plan page fields, the ribbon actions, the status bar and the stored part
 * values.
 */
#include "CatalogueItemPicker.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "ScriptedPrompts.h"
#include "TAssemblyDatabasePage.h"
#include "TDataModuleData.h"
#include "TPartsDatabasePage.h"
#include "TTakeoffCatalogue.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

// The catalogue in the main window: its pages in the "Database" page, the searches when the
// pages are shown, a pick showing the "Plan" page, Save Cost and Save Time, and New db Item.
class TestMainCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pagesSearchWhenShown();
    void pickAndSaveThroughTheRibbon();
    void saveCostStaysUnavailableAfterAnAssembly();
    void newDbItemIsGuarded();
    void pickHintInTheStatusBar_data();
    void pickHintInTheStatusBar();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TfrmMain> m_w;
};

void TestMainCatalogue::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // Gives the tests' OpenRecentProject("P1") calls a project row with that name.
    Db::exec("INSERT INTO PlanHeader (Project, Client) VALUES ('P1', 'Client')");
    // A1's NET2 3.10 and FIT1 0.5 are the values the assembly test totals; A2's 9s would show up
    // in those totals if its zero quantity were not honoured.
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, TOM, MANUFACTURER, MAINTAINED) "
             "VALUES ('A1', 'AB-1', 'ACME', 'Wall anchor', 3.10, 0.5, 'Each', 9000, 0)");
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, TOM, MANUFACTURER, MAINTAINED) "
             "VALUES ('A2', 'AB-2', 'ACME', 'Wall plug', 9, 9, 'Pack', 9000, 0)");
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Fixing kit', 'Metre')");
    // Only one assembly has been inserted, so this single row's ID is the kit's.
    const int kit = Db::scalar("SELECT ID FROM ASS").toInt();
    // Kit lines: 2 of A1 at fit 0.5 and 0 of A2 at fit 9, giving cost 2 × 3.10 + 0 × 9 = 6.2 and
    // fit 2 × 0.5 + 0 × 9 = 1.0.
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) VALUES (:A, 'A1', 2, 0.5, 1)", {{"A", kit}});
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) VALUES (:A, 'A2', 0, 9, 1)", {{"A", kit}});
}

void TestMainCatalogue::cleanupTestCase()
{
    // The connection module is released before the database it was opened on, the reverse of the
    // order of creation.
    m_conn.reset();
    m_db.reset();
}

void TestMainCatalogue::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_w = std::make_unique<TfrmMain>();
    QVERIFY(m_w->catalogue());
}

void TestMainCatalogue::cleanup()
{
    // The window is destroyed before the prompt check, so prompts raised while it closes are
    // counted too.
    m_w.reset();
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_prompts.reset();
}

void TestMainCatalogue::pagesSearchWhenShown()
{
    const TfrmMain::TPages &p = m_w->pages();
    TTakeoffCatalogue *cat = m_w->catalogue();
    QCOMPARE(cat->partsPage()->parentWidget(), p.tsPartsDatabase);
    QCOMPARE(cat->assemblyPage()->parentWidget(), p.tsAssemblyDatabase);
    QVERIFY(cat->dmData().qryManWide.isOpen());
    // Before the Database page is shown, the parts query is either not open or holds no rows; the
    // search runs only when the page appears.
    QVERIFY(!cat->dmData().qryPart.isOpen() || cat->dmData().qryPart.recordCount() == 0);
    p.pcMain->setCurrentWidget(p.tsDatabase);
    // 2 is both seeded parts, found once the Database page becomes current.
    QCOMPARE(cat->dmData().qryPart.recordCount(), 2);
    p.pcDatabase->setCurrentWidget(p.tsAssemblyDatabase);
    // 1 is the single seeded kit, searched when its page is shown.
    QCOMPARE(cat->dmData().qryAss.recordCount(), 1);
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestMainCatalogue::pickAndSaveThroughTheRibbon()
{
    const TfrmMain::TPages &p = m_w->pages();
    TTakeoffCatalogue *cat = m_w->catalogue();
    m_w->OpenRecentProject("P1");
    p.pcMain->setCurrentWidget(p.tsDatabase);
    cat->partsPage()->edItemCode()->setText("AB-2");
    // Enter on the parts grid picks the row that the AB-2 search leaves.
    QTest::keyClick(cat->partsPage()->grid(), Qt::Key_Return);
    QCOMPARE(p.pcMain->currentWidget(), p.tsPlan);
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::Part);
    // The picked text joins MANDESC, CATALOGUE and DESCRIPTION of A2.
    QCOMPARE(m_w->controls().edDbItem->text(), QStringLiteral("ACME AB-2 Wall plug"));
    m_w->controls().edCost->setText("4.25");
    m_w->controls().edFit->setText("1.5");
    // Two Yes answers are queued, one for each confirmation that Save Cost and Save Time show, in
    // that order.
    m_prompts->answer(Prompts::Answer::Yes).answer(Prompts::Answer::Yes);
    m_w->actions().acSaveCost->trigger();
    m_w->actions().acSaveTime->trigger();
    QCOMPARE(m_prompts->messages(), (QStringList{"Edit the default Cost for this item in the Database?",
                                                 "Edit the default Time for this item in the Database?"}));
    // The 4.25 typed into the cost field reads back from NET2 with four decimal places.
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT NET2 FROM PART WHERE UN = 'A2'")).toString(),
             QStringLiteral("4.2500"));
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT FIT1 FROM PART WHERE UN = 'A2'")).toString(),
             QStringLiteral("1.5000"));
    // Puts back A2's seeded values so tests that run after this one see the same data.
    Db::exec("UPDATE PART SET NET2 = 9, FIT1 = 9 WHERE UN = 'A2'");
}

void TestMainCatalogue::saveCostStaysUnavailableAfterAnAssembly()
{
    const TfrmMain::TPages &p = m_w->pages();
    TTakeoffCatalogue *cat = m_w->catalogue();
    p.pcMain->setCurrentWidget(p.tsDatabase);
    p.pcDatabase->setCurrentWidget(p.tsAssemblyDatabase);
    // The signal is emitted directly on row 0, the only assembly, so no visible window or mouse
    // geometry is needed.
    emit cat->assemblyPage()->gridAssemblies()->doubleClicked(
        cat->assemblyPage()->gridAssemblies()->model()->index(0, 0));
    QCOMPARE(p.pcMain->currentWidget(), p.tsPlan);
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::Assembly);
    QCOMPARE(m_w->controls().edFit->Value(), 1.0);
    QCOMPARE(m_w->controls().edCost->Value(), 6.2);
    // An assembly's cost is not edited here, so the field stays disabled after the pick.
    QVERIFY(!m_w->controls().edCost->isEnabled());
    // Opening a project enables the project's commands, but not this one.
    m_w->OpenRecentProject("P1");
    QVERIFY(m_w->actions().acSaveTime->isEnabled());
    QVERIFY(!m_w->actions().acSaveCost->isEnabled());
    // Running a disabled action shows nothing, as the empty prompt list below confirms.
    m_w->runCommand(m_w->actions().acSaveCost);
    QVERIFY(m_prompts->shown.isEmpty());
    // Clearing Use db Item ends the item: Save Cost is there again while the project is open.
    m_w->controls().cbDbItem->click();
    QVERIFY(m_w->actions().acSaveCost->isEnabled());
    m_w->CloseAllFiles();
    QVERIFY(!m_w->actions().acSaveCost->isEnabled());
}

void TestMainCatalogue::newDbItemIsGuarded()
{
    QAction *a = m_w->actions().acNewDbItem;
    m_w->runCommand(a);
    // With no project open, the command only shows this guard message.
    QCOMPARE(m_prompts->messages(), QStringList{"[Open] or start a [New] project first"});
    // Clears the recorded messages so the next comparison sees only the second run.
    m_prompts->clear();
    m_w->OpenRecentProject("P1");
    m_w->runCommand(a);
    QCOMPARE(m_prompts->messages(), QStringList{"New db Item is not available yet."});
}

void TestMainCatalogue::pickHintInTheStatusBar_data()
{
    QTest::addColumn<bool>("assemblies");
    QTest::addColumn<QString>("picked");
    QTest::newRow("parts") << false << "ACME AB-2 Wall plug";
    QTest::newRow("assemblies") << true << "Fixing kit";
}

// A row selected in a catalogue grid says in the status bar how to use it; Enter picks it (the
// assembly grid too) and the words go with the page; a search that finds nothing says nothing.
void TestMainCatalogue::pickHintInTheStatusBar()
{
    QFETCH(bool, assemblies);
    QFETCH(QString, picked);
    const QString hint = QStringLiteral("Double-click or Enter to use this item");
    const TfrmMain::TPages &p = m_w->pages();
    TTakeoffCatalogue *cat = m_w->catalogue();
    // A shown, exposed window gives the grid real geometry, so visualRect and the mouse click land
    // on the row.
    m_w->resize(1200, 800);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->OpenRecentProject("P1");
    QStatusBar *bar = m_w->statusBar();
    // Opening the project leaves the status bar empty, so any later message comes from the grid.
    QCOMPARE(bar->currentMessage(), QString());

    p.pcMain->setCurrentWidget(p.tsDatabase);
    if (assemblies)
        p.pcDatabase->setCurrentWidget(p.tsAssemblyDatabase);
    DbGrid *grid = assemblies ? cat->assemblyPage()->gridAssemblies() : cat->partsPage()->grid();
    // The last row is row 1 of the two parts, or row 0 of the single kit.
    const int row = grid->model()->rowCount() - 1;
    QVERIFY(row >= 0);
    // Clears the bar so that the hint checked next can only come from the click's selection.
    bar->clearMessage();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(row, 0)).center());
    QCOMPARE(grid->currentIndex().row(), row);
    QCOMPARE(bar->currentMessage(), hint);

    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(p.pcMain->currentWidget(), p.tsPlan);
    QCOMPARE(m_w->controls().edDbItem->text(), picked);
    QCOMPARE(bar->currentMessage(), QString());

    // Back on the page the row is still selected and says so; nothing found, nothing said.
    p.pcMain->setCurrentWidget(p.tsDatabase);
    QCOMPARE(bar->currentMessage(), hint);
    if (assemblies)
        cat->assemblyPage()->edAssembly()->setText("No such kit");
    else
        cat->partsPage()->edItemCode()->setText("ZZ-none");
    // The search for a name that matches nothing empties the grid, and with no row selected there
    // is no hint.
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(bar->currentMessage(), QString());
    QVERIFY(m_prompts->shown.isEmpty());
    // Closes the project so the window is destroyed in cleanup with nothing open.
    m_w->CloseAllFiles();
}

QTEST_MAIN(TestMainCatalogue)
#include "tst_maincatalogue.moc"
