/*
 * Checks, against a test database, that the main window's range and supplier actions, once wired
 * by WireRangeCommands, open their windows modally for maintenance, and that the catalogue pickers
 * open the same windows for choosing. The trigger and pick calls block until the modal closes, so
 * each test queues a zero-delay timer that inspects the active modal from inside its event loop
 * and then closes it. initTestCase builds the environment, database, connection, scripted prompts
 * and main window in that order.
 */
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "RangeCommands.h"
#include "ScriptedPrompts.h"
#include "TDataModuleMan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"
#include "TfrmProductRange.h"
#include "TfrmSupplierSearch.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The main window's "Ranges" and "Suppliers" commands open their windows for maintenance, and
// the same windows answer the catalogue's pickers.
class TestRangeCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandsOpenForMaintenance_data();
    void commandsOpenForMaintenance();
    void pickersAreRegistered();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TfrmMain> m_w;
};

void TestRangeCommands::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_w = std::make_unique<TfrmMain>();
    WireRangeCommands(*m_w);
}

void TestRangeCommands::cleanupTestCase()
{
    // The window goes first, so anything it shows while closing is included in the prompt check
    // below.
    m_w.reset();
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    m_prompts.reset();
    m_conn.reset();
    m_db.reset();
}

void TestRangeCommands::commandsOpenForMaintenance_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("Ranges") << "acRanges" << "Product Ranges";
    QTest::newRow("Suppliers") << "acSuppliers" << "Suppliers";
}

void TestRangeCommands::commandsOpenForMaintenance()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    // Only two data rows exist, so any command other than "acRanges" selects the suppliers action.
    QAction *action = command == "acRanges" ? m_w->actions().acRanges : m_w->actions().acSuppliers;
    bool seen = false;
    // Runs inside the modal loop started by trigger, so the by-reference captures are still alive.
    // A failing check returns from the lambda only and leaves seen false, which the check after
    // trigger reports.
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        QCOMPARE(modal->windowTitle(), title);
        QCOMPARE(modal->parentWidget(), m_w.get());
        auto *ranges = qobject_cast<TfrmProductRange *>(modal);
        auto *suppliers = qobject_cast<TfrmSupplierSearch *>(modal);
        QVERIFY(ranges || suppliers);
        // For maintenance there is nothing to hand back.
        QVERIFY(ranges ? ranges->btnInsert->isHidden() : suppliers->btnOk->isHidden());
        seen = true;
        modal->close();
    });
    action->trigger();
    QVERIFY(seen);
}

void TestRangeCommands::pickersAreRegistered()
{
    QTimer::singleShot(0, this, [] {
        auto *f = qobject_cast<TfrmProductRange *>(QApplication::activeModalWidget());
        QVERIFY(f);
        QVERIFY(!f->btnInsert->isHidden());
        // Makes group 9000 current, so Insert hands back ID 9000 with sub-range 0.
        QVERIFY(f->dmMan->qryManWide.locate("CODE", 9000));
        f->btnInsert->click();
    });
    const CataloguePickers::TRangeChoice range = CataloguePickers::pickRange(nullptr);
    QCOMPARE(range.ID, 9000);
    QCOMPARE(range.SubId, 0);

    QTimer::singleShot(0, this, [] {
        auto *f = qobject_cast<TfrmSupplierSearch *>(QApplication::activeModalWidget());
        QVERIFY(f);
        QVERIFY(!f->btnOk->isHidden());
        f->btnOk->click();
    });
    // OK is clicked without moving the record, so the expected 1 is the supplier the window opens
    // on.
    QCOMPARE(CataloguePickers::pickSupplier(nullptr), 1);
}

QTEST_MAIN(TestRangeCommands)
#include "tst_rangecommands.moc"
